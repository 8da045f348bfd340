// `corvelle --find TEXT [--all-years] [--data-dir DIR]`: every place of the school year's diary
// that holds TEXT, one a line: the date (YYYY-MM-DD), the field (予定, 時間1 … 時間7, 内容1 …
// 内容7, 感想, 出欠; the week's めあて, 反省, 連絡, dated by its Monday) and the text around it,
// separated by tabs. Full-width and half-width forms and the case of Latin letters do not count
// (core/diary/search.h). With --all-years, the year files
// data-YYYY.xls beside data.xls are searched too, after data.xls.
//
// Each workbook is read once and never written; the folder and data.xls are not made when
// missing, and the program's one-per-diary lock is not taken, so it runs beside an open Corvelle.
// Exit status 0 when something matched and every workbook read, 1 when nothing matched or a
// workbook could not be read, 2 for a command line it cannot use.

#include "cli/command.h"
#include "core/diary/datafolder.h"
#include "core/diary/search.h"
#include "core/store/diarybook.h"

#include <QDir>

namespace corvelle::cli {

namespace {

const QString kAllYears = QStringLiteral("all-years");

QString refusal()
{
    return QStringLiteral("検索できません。--find の後に探す言葉を書いてください（例: --find 遠足）。"
                          "ほかに使えるのは --all-years と --data-dir だけです。");
}

QString lineOf(const diary::Match& match)
{
    return match.date.toString(Qt::ISODate) + QLatin1Char('\t') + diary::fieldLabel(match.field) + QLatin1Char('\t')
           + match.snippet.text + QLatin1Char('\n');
}

int run(const Invocation& invocation)
{
    const diary::SearchText search(invocation.values.value(0));
    if (search.isEmpty())
        return fail(refusal(), 2);

    const QString folder = diary::chooseDataFolder(invocation.dataDir, invocation.programFolder, invocation.documentsFolder);
    const store::DiaryStore store(folder);
    if (folder.isEmpty() || !store.exists())
        return fail(QStringLiteral("日記（data.xls）が見つかりません（%1）。\n"
                                   "--data-dir で data.xls のあるフォルダーを指定してください。")
                        .arg(QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral("data.xls") : store.path())),
                    1);

    diary::AllYearsFindings findings;
    if (invocation.isSet(kAllYears)) {
        findings = diary::findInAllYears(store, search);
    } else {
        try {
            findings.matches = diary::findInYear(store, search);
        } catch (const store::StoreError& error) {
            return fail(QStringLiteral("日記（data.xls）を検索できませんでした。\n\n") + error.message(), 1);
        }
    }

    QString lines;
    for (const diary::Match& match : findings.matches)
        lines += lineOf(match);
    if (!writeOut(lines.toUtf8()))
        return outputFailed();
    // What could not be searched is said, and the status tells a script the list is not whole.
    for (const diary::YearFailure& failure : findings.failures)
        writeError(QStringLiteral("%1 は読めないので検索していません。\n%2").arg(failure.fileName, failure.message));
    if (findings.matches.isEmpty())
        writeError(QStringLiteral("「%1」は見つかりませんでした。").arg(search.typed()));
    return findings.matches.isEmpty() || !findings.failures.isEmpty() ? 1 : 0;
}

} // namespace

Command findCommand()
{
    Command command;
    command.name = QStringLiteral("find");
    command.values = {{QStringLiteral("TEXT"), QString()}};
    command.summary = QStringLiteral("Print every place of data.xls that holds TEXT (date, field, the text around it), "
                                     "full- and half-width alike; never writes.");
    command.options = {
        QCommandLineOption(kAllYears, QStringLiteral("With --find: search the year files data-YYYY.xls beside data.xls too.")),
    };
    command.takesDataDir = true;
    command.helpFirst = true;
    command.refusal = [](const Command&, const ParseFailure&) { return refusal(); };
    command.run = run;
    return command;
}

} // namespace corvelle::cli
