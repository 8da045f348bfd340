/*
 * Holds the steps shared by the commands that move one sheet of data.xls to or from a file.
 * existingDiary finds the diary without creating it and writes its own message when it is missing.
 * importSheet reads the input file first, then takes the lock through holdDiary, opens the
 * workbook and lets the caller's reader turn the CSV into a StoreTable, which is applied to the
 * book and saved once. exportSheet opens the workbook without the lock, hands the sheet's rows to
 * the caller's writer, and sends the bytes to a file or standard output. Failures go to standard
 * error, mostly with status 1.
 */
#include "cli/planfiles.h"

#include "core/diary/datafolder.h"
#include "core/diary/yearfiles.h"
#include "core/plan/csv.h"
#include "core/plan/sheets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvelle::cli::planfiles {

// When no folder is chosen, "." only builds the store; the message then names plain data.xls,
// otherwise the full path. On nullopt the message is already written, so callers just return 1.
std::optional<store::DiaryStore> existingDiary(const Invocation& invocation)
{
    const QString folder = diary::chooseDataFolder(invocation.dataDir, invocation.programFolder, invocation.documentsFolder);
    const store::DiaryStore store(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (folder.isEmpty() || !store.exists()) {
        writeError(QStringLiteral("日記（data.xls）が見つかりません（%1）。\n"
                                  "--data-dir で data.xls のあるフォルダーを指定してください。")
                       .arg(QDir::toNativeSeparators(folder.isEmpty() ? QStringLiteral("data.xls") : store.path())));
        return std::nullopt;
    }
    return store;
}

// The lock is taken before the check, and the caller must keep the returned lock alive through the
// whole read, change and save. If the check throws, the local lock is released as the stack
// unwinds.
std::unique_ptr<store::DiaryLock> holdDiary(const store::DiaryStore& store)
{
    std::unique_ptr<store::DiaryLock> lock = store::DiaryLock::acquire(store.folder());
    // A spreadsheet program that has the diary open would write its copy over ours: refused
    // before anything is read, not only at the save.
    store::refuseIfHeldByAnother(store.path());
    return lock;
}

std::optional<QByteArray> readInput(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    // isFile is tested first so that a folder gets its own reason rather than an open error.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        writeError(QStringLiteral("ファイル「%1」を読めませんでした（%2）。ファイルの名前と場所を確かめてください。")
                       .arg(QDir::toNativeSeparators(path), info.exists() && !info.isFile() ? QStringLiteral("ファイルではありません")
                                                                                           : file.errorString()));
        return std::nullopt;
    }
    // A CSV file of a timetable or a calendar is a few kilobytes; the readers take up to 8 MiB.
    if (file.size() > plan::kMaxCsvBytes) {
        writeError(QStringLiteral("ファイル「%1」は大きすぎて（8 MiB まで）、時間割や行事予定の CSV ではないようです。").arg(QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll can stop early on a read error, so the error state is checked rather than trusting
    // the returned bytes.
    if (file.error() != QFileDevice::NoError) {
        writeError(QStringLiteral("ファイル「%1」を読めませんでした（%2）。").arg(QDir::toNativeSeparators(path), file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

int writeOutput(const QString& target, const QByteArray& bytes, const store::DiaryStore& store)
{
    // "-" means standard output; any other target is written as a file and checked against the
    // diary folder.
    if (target == QStringLiteral("-"))
        return writeOut(bytes) ? 0 : outputFailed();
    return writeOutputFile(QStringLiteral("ファイル"), target, bytes, store.folder());
}

QString refusal(const Command& command, const ParseFailure& failure)
{
    const QString usage = QStringLiteral("使い方: ") + usageLine(command);
    using Kind = ParseFailure::Kind;
    // Each kind has its own sentence; Unknown leaves the switch and falls to the general message
    // naming the argument. Every message ends with the command's usage line.
    switch (failure.kind) {
    case Kind::MissingValues:
        return QStringLiteral("%1 の後に必要なものが足りません。\n").arg(failure.argument) + usage;
    case Kind::MissingOptionValue:
        return QStringLiteral("%1 の後に、値を書いてください。\n").arg(failure.argument) + usage;
    case Kind::Repeated:
        return QStringLiteral("%1 は一度だけ指定してください。\n").arg(failure.argument) + usage;
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("「%1」は、このコマンドといっしょには使えません。\n").arg(failure.argument) + usage;
}

QString storeFailure(const QString& what, const store::StoreError& error)
{
    return what + QStringLiteral("\n\n") + error.message();
}

int importSheet(const Invocation& invocation, const QString& path, const QString& sheet,
                const std::function<StoreTable(const QByteArray& csv, const diary::SchoolYear& year, QString& done)>& read)
{
    // The input is read before the diary is looked up, so a bad path fails without opening
    // data.xls.
    const std::optional<QByteArray> bytes = readInput(path);
    if (!bytes)
        return 1;
    const std::optional<store::DiaryStore> store = existingDiary(invocation);
    if (!store)
        return 1;
    QString done;
    try {
        const std::unique_ptr<store::DiaryLock> lock = holdDiary(*store);
        store::DiaryBook book = store::open_diary_book(*store);
        // The file's dates are checked against the diary's year: read with the diary open.
        StoreTable storeTable;
        // A TableError from the reader returns before storeTable and the save run, so the workbook
        // is left unsaved and the lock is released as the scope ends.
        try {
            storeTable = read(*bytes, diary::yearOf(book), done);
        } catch (const plan::TableError& error) {
            return fail(QStringLiteral("「%1」を読み込めませんでした。日記は変わっていません。\n%2")
                            .arg(QDir::toNativeSeparators(path), error.message()),
                        1);
        }
        // The table is applied to the open book, then saved and closed once. `done` is the
        // reader's own summary and is printed only after the save succeeds.
        storeTable(book);
        book.save_diary_book();
        book.close_diary_book();
    } catch (const store::StoreError& error) {
        return fail(storeFailure(QStringLiteral("「%1」を日記に書き込めませんでした。日記は変わっていません。").arg(sheet), error), 1);
    }
    writeOut((done + QLatin1Char('\n')).toUtf8());
    return 0;
}

int exportSheet(const Invocation& invocation, const QString& target, const QString& sheet,
                const std::function<QByteArray(const std::optional<store::SheetRows>& rows)>& write)
{
    const std::optional<store::DiaryStore> store = existingDiary(invocation);
    if (!store)
        return 1;
    // Standard output needs no check; a file target is refused before the diary is opened.
    if (target != QStringLiteral("-")) {
        if (const int refused = checkOutput(QStringLiteral("ファイル"), target, store->folder()))
            return refused;
    }
    QByteArray bytes;
    try {
        store::DiaryBook book = store::open_diary_book(*store);
        // The book is closed before `write` runs, so the conversion works on rows already read.
        // The writer decides what an absent sheet becomes: ics-export turns it into an empty
        // calendar.
        const std::optional<store::SheetRows> rows = book.read_sheet(sheet);
        book.close_diary_book();
        bytes = write(rows);
    } catch (const store::StoreError& error) {
        return fail(storeFailure(QStringLiteral("日記を読めなかったので、「%1」を書き出せませんでした。").arg(sheet), error), 1);
    } catch (const plan::TableError& error) {
        return fail(QStringLiteral("日記の「%1」シートを読めないので、書き出せませんでした。\n%2").arg(sheet, error.message()), 1);
    }
    // The target receives nothing until every byte has been produced.
    return writeOutput(target, bytes, *store);
}

} // namespace corvelle::cli::planfiles
