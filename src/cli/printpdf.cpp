// `corvelle --week-pdf YYYY-MM-DD OUT.pdf` and `corvelle --month-pdf YYYY-MM OUT.pdf`: the week
// plan of the week that holds the date, or the month, as a PDF file on the default paper, for
// scripts and tests. They show no window and need no display, read data.xls of --data-dir (or
// of the usual folder) without writing it or making it, and take no lock: a Corvelle that has
// the diary open is no obstacle, since its saves replace data.xls whole.

#include "cli/command.h"
#include "core/diary/datafolder.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/print/paper.h"
#include "core/print/plans.h"
#include "core/print/render.h"
#include "core/store/diarybook.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextDocument>

#include <memory>

namespace corvelle::cli {

// Declared ahead so that usage(), inside the anonymous namespace below, can build both usage lines
// from the commands before they are defined at the end of the file.
Command weekPdfCommand();
Command monthPdfCommand();

namespace {

// Compared with the argument of a repeated or unknown failure in refusal, to tell that both PDF
// commands (or one of them twice) were named.
const QString kWeekOption = QStringLiteral("--week-pdf");
const QString kMonthOption = QStringLiteral("--month-pdf");

// Both commands, and the folder option in words.
QString usage()
{
    // The second usage line is indented with spaces under the first; the folder option is added in
    // words.
    return QStringLiteral("使い方: %1\n　　　  %2\n日記のフォルダーは --data-dir で指定できます。")
        .arg(usageLine(weekPdfCommand(), UsageOptions::Left), usageLine(monthPdfCommand(), UsageOptions::Left));
}

QString yearSpan(const diary::SchoolYear& year)
{
    // Used in the messages that refuse a day or month outside the diary's year, e.g. the caption
    // followed by its first and last day written as yyyy年M月d日.
    return QStringLiteral("%1（%2～%3）")
        .arg(year.caption(), year.first().toString(QStringLiteral("yyyy年M月d日")),
             year.last().toString(QStringLiteral("yyyy年M月d日")));
}

std::optional<QDate> parseDay(const QString& text)
{
    // The pattern admits only the full YYYY-MM-DD shape; fromString then refuses days that do not
    // exist, so "2026-02-30" matches the pattern but gives nothing.
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

std::optional<QDate> parseMonth(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // A month is read as its first day: "2026-12" becomes 2026-12-01, while "2026-13" passes the
    // pattern but is not a valid date, so nothing comes back.
    const QDate date = QDate::fromString(text + QStringLiteral("-01"), Qt::ISODate);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString refusal(const Command&, const ParseFailure& failure)
{
    using Kind = ParseFailure::Kind;
    switch (failure.kind) {
    case Kind::MissingValues:
        // One value given means the date came but the file name did not, so the message asks for
        // the PDF name first.
        if (failure.valuesGiven == 1)
            return QStringLiteral("出力する PDF ファイルの名前がありません。%1 の後に、日付と出力する PDF ファイルの名前を書いてください。\n")
                       .arg(failure.argument)
                + usage();
        return QStringLiteral("%1 の後に、日付と出力する PDF ファイルの名前を書いてください。\n").arg(failure.argument) + usage();
    case Kind::MissingOptionValue:
        return QStringLiteral("--data-dir の後に、日記（data.xls）のあるフォルダーを書いてください。");
    // Repeated and Unknown fall through to the checks after the switch, which look at the argument
    // itself.
    case Kind::Repeated:
    case Kind::Unknown:
        break;
    }
    // A repeated or unknown argument that is itself one of the two PDF options means the line
    // names both commands, or one twice.
    if (failure.argument == kWeekOption || failure.argument == kMonthOption)
        return QStringLiteral("--week-pdf と --month-pdf は、一度にひとつだけ指定してください。\n") + usage();
    return QStringLiteral("「%1」は、PDF の出力といっしょには使えません。\n").arg(failure.argument) + usage();
}

// Checks run from the cheapest up: the date text and the output name (exit 2), then the diary's
// existence (exit 1), then the output target, and only then is the diary read; a failure to read
// or print exits 1.
int run(bool week, const Invocation& invocation)
{
    // The two values are those pdfCommand declares: the date or month first, then the output file.
    const QString& whenText = invocation.values[0];
    const QString& output = invocation.values[1];
    const std::optional<QDate> when = week ? parseDay(whenText) : parseMonth(whenText);
    if (!when) {
        writeError(week
                       ? QStringLiteral("「%1」は日付として読めません。--week-pdf の後には、日付を 2026-04-06 の形で書いてください。").arg(whenText)
                       : QStringLiteral("「%1」は月として読めません。--month-pdf の後には、月を 2026-12 の形で書いてください。").arg(whenText));
        return 2;
    }
    if (output.isEmpty()) {
        writeError(QStringLiteral("出力する PDF ファイルの名前を書いてください。\n") + usage());
        return 2;
    }

    const QString folder = diary::chooseDataFolder(invocation.dataDir, invocation.programFolder, invocation.documentsFolder);
    // With no folder chosen, the store is made on "." only so that its path can be named in the
    // message; both cases exit 1.
    const store::DiaryStore store(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (folder.isEmpty() || !store.exists()) {
        writeError(QStringLiteral("日記（data.xls）が見つかりません: %1\n"
                                  "日記のあるフォルダーを --data-dir で指定してください。")
                       .arg(QDir::toNativeSeparators(store.path())));
        return 1;
    }
    // A non-zero status from checkOutput ends the command with that status, before any reading of
    // data.xls.
    if (const int refused = checkOutput(QStringLiteral("PDF ファイル"), output, store.folder()))
        return refused;
    try {
        // Reading the year and making the Diary can throw StoreError, which is caught below with
        // its own message.
        const diary::SchoolYear year = diary::readYear(store);
        const diary::Diary diary(store, year);
        if (week) {
            if (!year.contains(*when)) {
                writeError(QStringLiteral("%1 は、この日記の年度 %2 の日ではありません。年度の中の日付を指定してください。")
                               .arg(when->toString(Qt::ISODate), yearSpan(year)));
                return 1;
            }
            // Counted with the year's class and the tally's kept choices, as --tally counts.
            auto plan = std::make_shared<const print::WeekPlan>(print::readWeekPlan(diary, *when, print::yearHoursChoice(diary)));
            const print::WeekOptions options = print::rememberedWeekOptions();
            // The plan sits in a shared pointer so that every copy of the lambda handed to
            // writePdf shares one plan.
            print::writePdf([plan, options](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet, options); }, output,
                            print::PaperChoice{}, print::weekTitle(*plan), store.folder());
        } else {
            // A month is checked with monthInYear on its first day, while a week is checked by
            // year.contains on the given date.
            if (!diary.monthInYear(*when)) {
                writeError(QStringLiteral("%1年%2月は、この日記の年度 %3 の月ではありません。年度の中の月を指定してください。")
                               .arg(when->year())
                               .arg(when->month())
                               .arg(yearSpan(year)));
                return 1;
            }
            auto plan = std::make_shared<const print::MonthPlan>(print::readMonthPlan(diary, *when));
            print::writePdf([plan](const print::Sheet& sheet) { return print::monthDocument(*plan, sheet); }, output,
                            print::PaperChoice{}, print::monthTitle(*plan), store.folder());
        }
    } catch (const store::StoreError& error) {
        // A store failure is prefixed with a line saying the PDF could not be made; a print
        // failure is written as it is.
        writeError(QStringLiteral("日記を読めなかったので、PDF を作れませんでした。\n") + error.message());
        return 1;
    } catch (const print::PrintError& error) {
        writeError(error.message());
        return 1;
    }
    return 0;
}

// One builder makes both commands; the flag chooses the name, the first value's placeholder, the
// example and the summary, and the run lambda keeps the flag for run.
Command pdfCommand(bool week)
{
    Command command;
    command.name = week ? QStringLiteral("week-pdf") : QStringLiteral("month-pdf");
    command.values = {week ? Value{QStringLiteral("YYYY-MM-DD"), QStringLiteral("年-月-日")}
                           : Value{QStringLiteral("YYYY-MM"), QStringLiteral("年-月")},
                      Value{QStringLiteral("OUT.pdf"), QStringLiteral("出力.pdf")}};
    command.example = week ? QStringLiteral("2026-04-06 週案.pdf") : QStringLiteral("2026-12 12月.pdf");
    command.summary = week ? QStringLiteral("Write the week plan of the week that holds the date to a PDF file (arguments: "
                                            "YYYY-MM-DD OUT.pdf) and exit.")
                           : QStringLiteral("Write the month's schedules to a PDF file (arguments: YYYY-MM OUT.pdf) and exit.");
    command.takesDataDir = true;
    command.drawsPages = true;
    command.refusal = refusal;
    command.run = [week](const Invocation& invocation) { return run(week, invocation); };
    return command;
}

} // namespace

Command weekPdfCommand() { return pdfCommand(true); }
Command monthPdfCommand() { return pdfCommand(false); }

} // namespace corvelle::cli
