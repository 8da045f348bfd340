// `corvelle --tally-pdf OUT.pdf [--school-year YYYY] [--school 小学校|中学校] [--grade N]`: the
// picture of the year's lesson hours (時数の進み具合, core/print/chart.h) as a PDF file on A4
// portrait, for the diary that --tally counts (cli/tallyinput.h), with no window and no display.
// The diary is read once and never written; the PDF is written as every file for a person is
// (a refusal for one of the diary's own files exits 2, any other 1).

#include "cli/command.h"
#include "cli/tallyinput.h"
#include "core/print/chart.h"
#include "core/print/paper.h"
#include "core/print/render.h"
#include "core/tally/progress.h"

#include <QTextDocument>

#include <memory>

namespace corvelle::cli {

namespace {

QString refusal(const Command&, const ParseFailure& failure)
{
    const QString option = failure.argument.section(QLatin1Char('='), 0, 0);
    QString reason;
    switch (failure.kind) {
    case ParseFailure::Kind::MissingValues:
        return QStringLiteral("--tally-pdf の後に、出力する PDF ファイルの名前を書いてください"
                              "（例: --tally-pdf 時数.pdf）。");
    case ParseFailure::Kind::MissingOptionValue:
        reason = QStringLiteral("%1 の後に値がありません").arg(failure.argument);
        break;
    case ParseFailure::Kind::Repeated:
    case ParseFailure::Kind::Unknown:
        reason = failure.argument.startsWith(QLatin1Char('-'))
                     ? QStringLiteral("%1 という指定は --tally-pdf にはありません").arg(option)
                     : QStringLiteral("「%1」は何の値かわかりません").arg(failure.argument);
        break;
    }
    return QStringLiteral("時数の進み具合の PDF を作れません。オプションが正しくありません（%1）。\n"
                          "使えるのは --data-dir、--school-year、--school、--grade です。")
        .arg(reason);
}

int run(const Invocation& invocation)
{
    const QString& output = invocation.values[0];
    if (output.isEmpty())
        return fail(QStringLiteral("出力する PDF ファイルの名前を書いてください（例: --tally-pdf 時数.pdf）。"), 2);
    std::variant<TallyInput, int> read = readTallyInput(invocation, [&](const store::DiaryStore& store) {
        return checkOutput(QStringLiteral("PDF ファイル"), output, store.folder());
    });
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const TallyInput& input = std::get<TallyInput>(read);
    auto progress = std::make_shared<const tally::YearProgress>(tally::makeProgress(
        input.year, input.days, input.plan.value_or(plan::YearPlan{}), input.aliases, input.school, input.grade,
        QDate::currentDate()));
    try {
        print::writePdf([progress](const print::Sheet& sheet) { return print::progressDocument(*progress, sheet); }, output,
                        print::PaperChoice{print::Paper::A4, QPageLayout::Portrait}, print::progressTitle(*progress),
                        input.store.folder());
    } catch (const print::PrintError& error) {
        return fail(error.message(), 1);
    }
    return 0;
}

} // namespace

Command tallyPdfCommand()
{
    Command command;
    command.name = QStringLiteral("tally-pdf");
    command.values = {Value{QStringLiteral("OUT.pdf"), QStringLiteral("出力.pdf")}};
    command.example = QStringLiteral("時数.pdf");
    command.summary = QStringLiteral("Write the picture of the year's lesson hours (時数の進み具合: each subject week by "
                                     "week, the forecast and the standard) to a PDF file on A4 and exit.");
    command.options = schoolAndGradeOptions();
    command.takesDataDir = true;
    command.takesSchoolYear = true;
    command.drawsPages = true;
    command.refusal = refusal;
    command.run = run;
    return command;
}

} // namespace corvelle::cli
