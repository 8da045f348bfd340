// `corvelle --handover FROM WEEKS OUT.pdf [--data-dir DIR]`: the hand-over pack (引き継ぎ,
// core/print/handover.h) of the WEEKS weeks from the day FROM, as one PDF file on the week plan's
// paper, with no window and no display. data.xls is read and never written nor made, and the
// program's lock is not taken, so it runs beside an open Corvelle; the PDF is written as every
// file for a person is (a refusal for one of the diary's own files exits 2, any other 1).

#include "cli/command.h"
#include "core/diary/datafolder.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/sheets.h"
#include "core/print/handover.h"
#include "core/print/paper.h"
#include "core/print/plans.h"
#include "core/print/render.h"
#include "core/store/diarybook.h"

#include <QDir>
#include <QRegularExpression>

#include <memory>

namespace corvelle::cli {

namespace {

// WEEKS above this is refused. Only one or two digits pass the form check, so "60" reaches this
// bound and fails here.
constexpr int kMostWeeks = 53;

// Added to every refusal about the three values, so each message ends with their order and an
// example.
QString usage()
{
    return QStringLiteral("使い方: corvelle --handover 開始日 週数 出力.pdf（例: --handover 2026-09-14 4 引き継ぎ.pdf）\n"
                          "日記のフォルダーは --data-dir で指定できます。");
}

QString refusal(const Command&, const ParseFailure& failure)
{
    // A repeated or unknown argument leaves the switch and falls to the last message, which names
    // the argument.
    switch (failure.kind) {
    case ParseFailure::Kind::MissingValues:
        return QStringLiteral("--handover の後に、開始日、週数、出力する PDF ファイルの名前を書いてください。\n") + usage();
    case ParseFailure::Kind::MissingOptionValue:
        return QStringLiteral("--data-dir の後に、日記（data.xls）のあるフォルダーを書いてください。");
    case ParseFailure::Kind::Repeated:
    case ParseFailure::Kind::Unknown:
        break;
    }
    return QStringLiteral("「%1」は、--handover といっしょには使えません。\n").arg(failure.argument) + usage();
}

int run(const Invocation& invocation)
{
    const QString& fromText = invocation.values[0];
    const QString& weeksText = invocation.values[1];
    const QString& output = invocation.values[2];
    // The pattern checks the shape and QDate checks that the day exists: "2026-02-30" matches but
    // gives an invalid date, so it exits 2; "2026/9/14" fails the pattern.
    static const QRegularExpression dayForm(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate from = dayForm.match(fromText).hasMatch() ? QDate::fromString(fromText, Qt::ISODate) : QDate();
    if (!from.isValid())
        return fail(QStringLiteral("「%1」は日付として読めません。開始日は 2026-09-14 の形で書いてください。\n").arg(fromText) + usage(), 2);
    static const QRegularExpression numberForm(QStringLiteral("^[0-9]{1,2}$"));
    // Anything but one or two digits reads as 0, so "+4", " 4" and "004" are refused, and so is
    // "00".
    const int weeks = numberForm.match(weeksText).hasMatch() ? weeksText.toInt() : 0;
    if (weeks < 1 || weeks > kMostWeeks)
        return fail(QStringLiteral("週数「%1」は使えません。1 から %2 までの数を書いてください。\n").arg(weeksText).arg(kMostWeeks) + usage(), 2);
    if (output.isEmpty())
        return fail(QStringLiteral("出力する PDF ファイルの名前を書いてください。\n") + usage(), 2);

    const QString folder = diary::chooseDataFolder(invocation.dataDir, invocation.programFolder, invocation.documentsFolder);
    // An empty folder still builds a store from ".", so the message below has a path to show. A
    // missing diary exits 1, not 2.
    const store::DiaryStore store(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (folder.isEmpty() || !store.exists())
        return fail(QStringLiteral("日記（data.xls）が見つかりません: %1\n日記のあるフォルダーを --data-dir で指定してください。")
                        .arg(QDir::toNativeSeparators(store.path())),
                    1);
    // checkOutput gives 0 when the target may be written; otherwise its status is returned at
    // once, before the diary is read.
    if (const int refused = checkOutput(QStringLiteral("PDF ファイル"), output, store.folder()))
        return refused;
    try {
        const diary::SchoolYear year = diary::readYear(store);
        // Unlike the values above, a FROM outside the diary's year exits 1.
        if (!year.contains(from))
            return fail(QStringLiteral("%1 は、この日記の年度 %2（%3～%4）の日ではありません。年度の中の日付を指定してください。")
                            .arg(from.toString(Qt::ISODate), year.caption(), diary::dayCaption(year.first()),
                                 diary::dayCaption(year.last())),
                        1);
        const diary::Diary diary(store, year);
        // The hours choice comes from the diary itself, and the pack goes to handoverDocuments
        // through a shared pointer to const.
        auto handover = std::make_shared<const print::Handover>(print::readHandover(diary, from, weeks, print::yearHoursChoice(diary)));
        // The pack can hold fewer weeks than asked, ending at the year's last day. The note goes
        // to standard error, and the PDF is still written with status 0.
        if (handover->weeks < weeks)
            writeError(QStringLiteral("年度の終わり（%1）までの %2 週分にしました。").arg(diary::dayCaption(year.last())).arg(handover->weeks));
        // The paper is the default PaperChoice and the week layout is the remembered one. The
        // diary folder is passed to the PDF writer along with the title.
        print::writePdfOfDocuments(print::handoverDocuments(handover, print::rememberedWeekOptions()), output,
                                   print::pageLayout(print::PaperChoice{}), print::handoverTitle(*handover), store.folder());
    } catch (const store::StoreError& error) {
        // A store failure gets a prefix saying what could not be made; a print failure's message
        // stands alone.
        return fail(QStringLiteral("日記を読めなかったので、引き継ぎの PDF を作れませんでした。\n") + error.message(), 1);
    } catch (const print::PrintError& error) {
        return fail(error.message(), 1);
    }
    return 0;
}

} // namespace

Command handoverCommand()
{
    Command command;
    command.name = QStringLiteral("handover");
    // run reads these by index 0, 1, 2, so their order is the order on the command line. The
    // second string of each names the value in Japanese.
    command.values = {Value{QStringLiteral("FROM"), QStringLiteral("開始日")}, Value{QStringLiteral("WEEKS"), QStringLiteral("週数")},
                      Value{QStringLiteral("OUT.pdf"), QStringLiteral("出力.pdf")}};
    command.example = QStringLiteral("2026-09-14 4 引き継ぎ.pdf");
    command.summary = QStringLiteral("Write the hand-over pack (引き継ぎ) of WEEKS weeks from the day FROM (YYYY-MM-DD) to a "
                                     "PDF file (arguments: FROM WEEKS OUT.pdf): a cover with the 連絡, the timetables, the "
                                     "school calendar, each week plan and the lesson hours; then exit.");
    command.takesDataDir = true;
    command.drawsPages = true;
    command.refusal = refusal;
    command.run = run;
    return command;
}

} // namespace corvelle::cli
