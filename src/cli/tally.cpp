// `corvelle --tally [--school-year YYYY] [--school 小学校|中学校] [--grade N] [--csv OUT|-]`: the
// lesson-hour table of data.xls in the diary's folder (--data-dir, or the folder the program
// would use), or with --school-year of that year's diary (data.xls when it holds that year, else
// data-YYYY.xls beside it, without switching years), with no window and no display. The diary is read once and never written; the folder and data.xls are
// not made when missing, and the program's one-per-diary lock is not taken, so it runs beside
// an open Corvelle.
//
// Output: with --csv, the CSV file the window saves (UTF-8 with a byte-order mark), to OUT or,
// with "-", to standard output; without it, the same rows separated by tabs on standard output.
// The first line (and the CSV's first line) says which year, school and grade were counted, on
// which day, and where done ends. School and grade default to the year's class kept in the
// diary (core/tally/settings.h), else to the window's last choice. 休業日 holding typed subjects are
// listed after the table (beside a CSV, on standard error). When data.xls holds the year's plan (a
// timetable or a school calendar), the table looks ahead: 授業日数 per month, and 実施 and 見込み
// each with its difference to the standard (core/tally/table.h).

#include "cli/command.h"
#include "cli/tallyinput.h"
#include "core/diary/datafolder.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/sheets.h"
#include "core/store/diarybook.h"
#include "core/tally/lessons.h"
#include "core/tally/settings.h"
#include "core/tally/standard.h"
#include "core/tally/table.h"

#include <QDir>

#include <algorithm>

namespace corvelle::cli {

namespace {

const QString kCsv = QStringLiteral("csv");

int run(const Invocation& invocation)
{
    const bool toFile = invocation.isSet(kCsv) && invocation.value(kCsv) != QStringLiteral("-");
    std::variant<TallyInput, int> read = readTallyInput(invocation, [&](const store::DiaryStore& store) {
        return toFile ? checkOutput(QStringLiteral("CSV ファイル"), invocation.value(kCsv), store.folder()) : 0;
    });
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const TallyInput& input = std::get<TallyInput>(read);
    const store::DiaryStore& store = input.store;
    const diary::SchoolYear& year = input.year;
    const QList<diary::DaySubjects>& days = input.days;
    const std::optional<plan::YearPlan>& yearPlan = input.plan;
    const tally::SchoolType school = input.school;
    const int grade = input.grade;
    const tally::AliasTable& aliases = input.aliases;
    const QDate today = QDate::currentDate();
    const tally::LessonCount count = tally::countLessons(year, days, aliases, today);
    const tally::StandardChoice standard = tally::standardFor(school, grade, year.startYear());
    tally::TallyTable table = yearPlan && tally::hasPlan(*yearPlan)
                                  ? tally::makeTable(count, standard, tally::makeOutlook(year, days, *yearPlan, aliases, today))
                                  : tally::makeTable(count, standard);
    table.heading = tally::tallyHeading(count, school, grade, today);
    if (!standard.standard)
        writeError(standard.reason);

    // The 休業日 holding typed subjects, for the teacher to clear: after the table, or beside the
    // CSV on standard error.
    QString closedDays;
    if (!table.closedDays.isEmpty()) {
        closedDays = QStringLiteral("休業日に教科が入っている日（実施にも見込みにも数えていません。日記から消してください）:\n");
        for (const tally::ClosedDay& day : std::as_const(table.closedDays))
            closedDays += tally::closedDayText(day) + QLatin1Char('\n');
    }

    if (!invocation.isSet(kCsv)) {
        QString text = table.heading + QLatin1Char('\n');
        text += tally::columnCaptions(table.looksAhead).join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const tally::TallyRow& row : table.rows) {
            QStringList fields = tally::rowTexts(row, table.looksAhead);
            fields.front() = fields.front().simplified(); // a line break or tab in a name stays in its field
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        if (!closedDays.isEmpty())
            text += QLatin1Char('\n') + closedDays;
        return writeOut(text.toUtf8()) ? 0 : outputFailed();
    }
    if (!closedDays.isEmpty())
        writeError(closedDays.chopped(1));
    const QByteArray csv = tally::toCsv(table);
    if (!toFile)
        return writeOut(csv) ? 0 : outputFailed();
    return writeOutputFile(QStringLiteral("CSV ファイル"), invocation.value(kCsv), csv, store.folder());
}

QString refusal(const Command& command, const ParseFailure& failure)
{
    const QString option = failure.argument.section(QLatin1Char('='), 0, 0);
    QString reason;
    switch (failure.kind) {
    case ParseFailure::Kind::MissingOptionValue:
        reason = QStringLiteral("%1 の後に値がありません").arg(failure.argument);
        break;
    case ParseFailure::Kind::MissingValues:
    case ParseFailure::Kind::Repeated:
    case ParseFailure::Kind::Unknown:
        reason = failure.argument.startsWith(QLatin1Char('-'))
                     ? QStringLiteral("%1 という指定は --tally にはありません").arg(option)
                     : QStringLiteral("「%1」は何の値かわかりません").arg(failure.argument);
        break;
    }
    return QStringLiteral("授業時数を数えられません。オプションが正しくありません（%1）。\n使えるのは %2 です。")
        .arg(reason, optionsOf(command).join(QStringLiteral("、")));
}

} // namespace

Command tallyCommand()
{
    Command command;
    command.name = QStringLiteral("tally");
    command.summary = QStringLiteral("Print the lesson hours (授業時数) of each subject per month, with the "
                                     "standard hours and the difference, for data.xls; no window.");
    command.options = schoolAndGradeOptions();
    command.options << QCommandLineOption(kCsv, QStringLiteral("With --tally: write CSV (UTF-8 with BOM) to OUT, or - for standard output."),
                           QStringLiteral("OUT"));
    command.takesDataDir = true;
    command.takesSchoolYear = true;
    command.helpFirst = true;
    command.refusal = refusal;
    command.run = run;
    return command;
}

} // namespace corvelle::cli
