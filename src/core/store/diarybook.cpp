/*
 * Gives the rest of the program the diary workbook as cells addressed from 1. DiaryStore names the
 * file or makes an in-memory store. open_diary_book and create_diary_book hand out a DiaryBook,
 * which holds either the parsed xls::Workbook or, in memory, pending writes that save_diary_book
 * merges into hashes shared by the store. Every access is reported to the store's observer before
 * it acts. A file save checks that the file may be replaced, keeps the day's backup and then
 * replaces the file atomically. Each failure becomes a StoreError with a Japanese message for the
 * teacher, and any use after close_diary_book throws logic_error.
 */
#include "core/store/diarybook.h"

#include "core/platform/platform.h"
#include "core/store/atomicfile.h"
#include "core/store/backup.h"
#include "core/store/lock.h"
#include "core/store/safefile.h"
#include "core/xls/compoundfile.h"
#include "core/xls/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace corvelle::store {

namespace {

// The diary's own worksheet; write_sheet refuses this name in any letter case.
const QString kSheetName = QStringLiteral("sheet1");
// The largest worksheet of the .xls format.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;

QString quoted(const QString& path) { return QStringLiteral("「") + path + QStringLiteral("」"); }

// A path on a line of its own: a long one inside a sentence would be broken in the middle of a
// word by the message box. The sentence before it ends in "：".
QString pathLine(const QString& path) { return QStringLiteral("\n") + quoted(path) + QStringLiteral("\n"); }

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }

// The flag picks between the folder message and the special-file message; both say that nothing
// was written.
StoreError notAFileError(const QString& path, bool folder)
{
    if (folder)
        return StoreError(StoreError::Kind::NotAFile,
                          QStringLiteral("日記のファイルの名前になっているのは、ファイルではなくフォルダーです：%1"
                                         "このフォルダーには何も書き込んでいません。フォルダーの名前を変えるか別の場所へ移してから、"
                                         "日記のファイル data.xls をそこに置いてください。")
                              .arg(pathLine(path)),
                          "a folder has the workbook's name");
    return StoreError(StoreError::Kind::NotAFile,
                      QStringLiteral("日記のファイルの名前になっているのは、普通のファイルではありません（特殊なファイルか、装置へのリンクです）：%1"
                                     "これには何も書き込んでいません。これを削除するか名前を変えてから、日記のファイル data.xls を置いてください。")
                          .arg(pathLine(path)),
                      "not a regular file");
}

StoreError linkMissingError(const QString& path)
{
    // The link's target is shown on a line of its own, beside the link.
    return StoreError(StoreError::Kind::LinkMissing,
                      QStringLiteral("日記のファイルはリンクですが、その先のファイルが見つかりません：%1"
                                     "リンクの先：%2"
                                     "新しい日記は作っていません。USB メモリーやネットワークのフォルダーがつながっているか確かめてから、"
                                     "Corvelle をもう一度起動してください。")
                          .arg(pathLine(path), pathLine(linkTarget(path))),
                      "the link's target is missing");
}

} // namespace

// The checks run in order, and that order matters. Disk full and held-by-another-program are
// recognised at any step. The CheckTarget cases come next, mirroring the error numbers
// checkedTarget raises, and then a missing folder. Only after these does a permission error count
// as the folder's, since EACCES at CheckTarget already meant a read-only file. SyncFolder, where
// the rename has already happened, is handled last before the general message.
StoreError saveError(const QString& path, const SaveFailure& failure)
{
    const int error = failure.error();
    const QString where = pathLine(path);
    // A first store that failed has made no file: nothing "stays as it was".
    const bool existed = pathState(path) == PathState::Present;
    const auto kept = [existed](const QString& text) {
        return existed ? text : QStringLiteral("日記のファイルはまだ作られていません（何も保存していません）。");
    };
    if (error == ENOSPC || error == platform::kQuotaExceeded)
        return StoreError(StoreError::Kind::DiskFull,
                          QStringLiteral("ディスクに空きがないため、日記のファイルを保存できませんでした：%1%2"
                                         "不要なファイルを削除して空きを作ってください。")
                              .arg(where, kept(QStringLiteral("元のファイルはそのまま残っています。"))),
                          failure.what());
    if (error == platform::kHeldByAnotherProgram)
        return StoreError(StoreError::Kind::InUse,
                          QStringLiteral("日記のファイルをほかのプログラムが開いたままにしているため、保存できませんでした：%1"
                                         "元のファイルはそのまま残っています。Excel などの表計算ソフトで %2 を開いているときは、"
                                         "それを閉じてから、もう一度保存してください。ウイルス対策ソフトの検査中や、"
                                         "ほかのコンピューターが共有フォルダーの日記を開いているときは、少し待ってから保存し直してください。")
                              .arg(where, QFileInfo(path).fileName()),
                          failure.what());
    if (failure.step() == SaveStep::CheckTarget && error == EISDIR)
        return notAFileError(path, true);
    if (failure.step() == SaveStep::CheckTarget && error == EINVAL)
        return notAFileError(path, false);
    if (failure.step() == SaveStep::CheckTarget && error == ENOENT)
        return linkMissingError(path);
    if (failure.step() == SaveStep::CheckTarget && (error == EACCES || error == EPERM))
        return StoreError(StoreError::Kind::NotWritable,
                          QStringLiteral("日記のファイルに書き込めません（読み取り専用か、ほかの利用者のファイルです）：%1"
                                         "元のファイルはそのまま残っています。ファイルマネージャーでこのファイルのプロパティを開き、"
                                         "「アクセス権」で自分に書き込み（読み書き）を許可してください。"
                                         "ほかの利用者のファイルなら、その持ち主に書き込みを許可してもらってください。")
                              .arg(where),
                          failure.what());
    // checkReplaceable reports a missing folder at CreateTemporary as ENOENT, and this case turns
    // that into the folder message.
    if (failure.step() == SaveStep::CreateTemporary && (error == ENOENT || error == ENOTDIR))
        return StoreError(StoreError::Kind::NotWritable,
                          QStringLiteral("日記のフォルダーが見つからないため、日記のファイルを保存できません：%2"
                                         "フォルダー：%1"
                                         "USB メモリーやネットワークのフォルダーがつながっているか、フォルダーを移動したり名前を変えたりしていないか確かめてください。")
                              .arg(pathLine(folderOf(path)), where),
                          failure.what());
    // EROFS, a read-only file system, is taken at any step and shares the folder-permission
    // message.
    if (error == EACCES || error == EPERM || error == EROFS)
        return StoreError(StoreError::Kind::NotWritable,
                          QStringLiteral("日記のフォルダーに書き込めません（読み取り専用か、書き込みの権限がありません）：%1%2"
                                         "ファイルマネージャーでこのフォルダーのプロパティを開き、"
                                         "「アクセス権」で自分にファイルの作成と削除を許可するか、書き込めるフォルダーに日記を移してください。")
                              .arg(pathLine(folderOf(path)), kept(QStringLiteral("日記のファイルはそのまま残っています。"))),
                          failure.what());
    // The rename succeeded, so the new file is in place; the message only asks for another save to
    // be sure it reached the disk.
    if (failure.step() == SaveStep::SyncFolder)
        return StoreError(StoreError::Kind::WriteFailed,
                          QStringLiteral("日記のファイルは保存しましたが、ディスクへの書き込みを確認できませんでした（%2）：%1"
                                         "念のため、もう一度保存してください。")
                              .arg(where, QString::fromLocal8Bit(std::strerror(error))),
                          failure.what());
    return StoreError(StoreError::Kind::WriteFailed,
                      QStringLiteral("日記のファイルの保存中にエラーが起きました（%2）：%1%3"
                                     "ディスクの状態を確認してください。")
                          .arg(where, QString::fromLocal8Bit(std::strerror(error)), kept(QStringLiteral("元のファイルはそのまま残っています。"))),
                      failure.what());
}

namespace {

StoreError formatError(const QString& path, const xls::FormatError& error)
{
    using Kind = xls::FormatError::Kind;
    QString fault;
    // Every kind except OldFormat only picks the fault text that goes inside the common message
    // below; OldFormat returns a message of its own.
    switch (error.kind()) {
    case Kind::NotCompoundFile:
        fault = QStringLiteral("Excel のブック（.xls）ではないか、ファイルが壊れています");
        break;
    case Kind::NoWorkbookStream:
        fault = QStringLiteral("ファイルの中にブックのデータがありません");
        break;
    case Kind::OldFormat:
        // Excel 5/95 workbooks and the bare files of Excel 4 and older: nothing is wrong with
        // the file, it only has to be saved again in the format this program reads.
        return StoreError(StoreError::Kind::NotWorkbook,
                          QStringLiteral("%1 は古い形式（Excel 95 以前）のブックなので読み取れません。\n"
                                         "このファイルには何も書き込んでいません。表計算ソフトで開いて"
                                         "「Excel 97-2003 ブック（.xls）」形式で保存し直してから、もう一度開いてください。")
                              .arg(quoted(path)),
                          error.what());
    case Kind::Encrypted:
        fault = QStringLiteral("パスワードが設定されています");
        break;
    case Kind::Damaged:
        fault = QStringLiteral("ブックの中身が壊れています");
        break;
    case Kind::TooLarge:
        fault = QStringLiteral("ファイルが大きすぎます");
        break;
    }
    // The message also shows the backup folder and how a copy is named, so the teacher can restore
    // from it.
    return StoreError(StoreError::Kind::NotWorkbook,
                      QStringLiteral("日記のファイルを読み取れません（%2）：%1"
                                     "このファイルには何も書き込んでいません。表計算ソフトで開いて"
                                     "「Excel 97-2003 ブック（.xls）」形式で保存し直すか、バックアップから元に戻してください。\n"
                                     "バックアップは次のフォルダーに、年度と日付の名前（2026年度の12月10日なら data-2026-20261210.xls）で"
                                     "あります：%3"
                                     "元に戻すには、Corvelle を終了してから、同じ年度のいちばん新しいバックアップをこのファイルの上にコピーしてください。")
                          .arg(pathLine(path), fault, pathLine(backupFolder(path))),
                      error.what());
}

// A date the workbook's date system cannot hold: the spreadsheet programs' days run from 1900
// (1904 in the other date system) to 9999.
StoreError dateRangeError(QDate date, const std::out_of_range& error)
{
    // setCellDate throws out_of_range for such a date, and the teacher is told the range and asked
    // to fix the date.
    return StoreError(StoreError::Kind::WriteFailed,
                      QStringLiteral("日付 %1 は日記のファイルに書けません。表計算ソフトのファイルに入るのは"
                                     "1904年1月1日から9999年12月31日までの日付です。\n"
                                     "日記のファイルには何も書き込んでいません。日付を直してから、もう一度保存してください。")
                          .arg(date.toString(QStringLiteral("yyyy/MM/dd"))),
                      error.what());
}

StoreError formatsFullError(const QString& path, const xls::CellFormatsFull& error)
{
    // The workbook has no room for another cell format, which a date cell needs.
    return StoreError(StoreError::Kind::WriteFailed,
                      QStringLiteral("日記のファイルにはセルの書式が多すぎて、日付の書式を足せません：%1"
                                     "日記のファイルには何も書き込んでいません。表計算ソフトでこのファイルを開き、"
                                     "使っていないセルの書式を減らしてから、もう一度保存してください。")
                          .arg(pathLine(path)),
                      error.what());
}

// Writes a date cell, the workbook's failures told to the teacher.
void writeDateCell(xls::Workbook& wb, const QString& path, int sheet, int row, int column, QDate date)
{
    // The catches are tried in order, so CellFormatsFull is matched before the more general
    // FormatError.
    try {
        wb.setCellDate(sheet, row, column, date);
    } catch (const std::out_of_range& error) {
        throw dateRangeError(date, error);
    } catch (const xls::CellFormatsFull& error) {
        throw formatsFullError(path, error);
    } catch (const xls::FormatError& error) {
        throw formatError(path, error);
    }
}

// The address is checked from 1, before the conversion to the workbook's indices from 0.
void checkAddress(int row, int column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw std::out_of_range("cell address outside the worksheet");
}

} // namespace

// what() gives the English detail when there is one and the message otherwise; message() always
// keeps the Japanese text.
StoreError::StoreError(Kind kind, QString message, const std::string& detail)
    : std::runtime_error(detail.empty() ? message.toStdString() : detail), m_kind(kind), m_message(std::move(message))
{
}

// A single Shared is held by the DiaryStore, by every copy of it and by each DiaryBook it hands
// out, so all of them see the same observer, clock and in-memory contents.
struct DiaryStore::Shared {
    QString folder;
    QString fileName;
    bool inMemory = false;
    QHash<std::pair<int, int>, QString> memoryCells;
    QHash<std::pair<int, int>, QDate> memoryDates;
    // Keys are lower case, so a sheet read or written under any letter case finds the same rows.
    QHash<QString, SheetRows> memorySheets; // other worksheets, by name in lower case
    AccessObserver observer;
    std::function<void(const QString&)> warn;
    std::function<QDate()> today;
    // This is set after a failed backup has been reported, so repeated saves warn only once.
    bool backupFailureTold = false;

    // Before data.xls is replaced: nobody else may hold it, and the day's first store keeps a
    // copy. A copy that cannot be made is told once (until one is made again); the store goes on.
    void beforeReplacing(const QString& path, int year)
    {
        // This is called before the backup, so a file held by another program gets no copy either.
        refuseIfHeldByAnother(path);
        try {
            // The clock from setClock, when one was set, decides which day's copy is made.
            backUpForDay(path, year, today ? today() : QDate::currentDate());
            // A copy that succeeds clears the flag, so the next failure is reported again.
            backupFailureTold = false;
        } catch (const BackupFailure& failure) {
            if (!backupFailureTold && warn)
                warn(QStringLiteral("日記のバックアップを作れませんでした（%2）：%1"
                                    "日記の保存はこのまま続けます。次のフォルダーに書き込めるか、ディスクに空きがあるか確かめてください：%3")
                         .arg(pathLine(backupFolder(path)), QString::fromLocal8Bit(std::strerror(failure.error())),
                              pathLine(folderOf(path))));
            backupFailureTold = true;
        }
    }

    void notify(const AccessEvent& event) const
    {
        if (observer)
            observer(event);
    }
};

DiaryStore::DiaryStore(QString folder, QString fileName) : d(std::make_shared<Shared>())
{
    d->folder = std::move(folder);
    d->fileName = std::move(fileName);
}

DiaryStore DiaryStore::inMemory()
{
    // An in-memory store has an empty folder, and path() gives only its fileName.
    DiaryStore store{QString()};
    store.d->inMemory = true;
    return store;
}

QString DiaryStore::folder() const { return d->folder; }
QString DiaryStore::fileName() const { return d->fileName; }

QString DiaryStore::path() const
{
    if (d->inMemory)
        return d->fileName;
    // QDir joins with exactly one separator, also for the root folder.
    return QDir::cleanPath(QDir(d->folder).filePath(d->fileName));
}

// An in-memory store always counts as existing.
bool DiaryStore::exists() const { return d->inMemory || QFileInfo::exists(path()); }

void DiaryStore::setObserver(AccessObserver observer) { d->observer = std::move(observer); }

void DiaryStore::setWarningHandler(std::function<void(const QString&)> handler) { d->warn = std::move(handler); }

void DiaryStore::setClock(std::function<QDate()> today) { d->today = std::move(today); }

void DiaryStore::createIfMissing(const std::function<void(DiaryBook&)>& layOut) const
{
    // An in-memory store never has a file to make.
    if (d->inMemory)
        return;
    // Only an absent path gets a new workbook. A present file is left untouched, and a link to
    // nothing throws instead of hiding the real diary behind a new one.
    switch (pathState(path())) {
    case PathState::Present:
        return;
    case PathState::DanglingLink:
        // The teacher would type into a new, empty diary while the real one waits elsewhere.
        throw linkMissingError(path());
    case PathState::Absent:
        break;
    }
    // create_diary_book marks the book as created, so the save that follows writes the file even
    // when layOut wrote no cell.
    DiaryBook book = create_diary_book(*this);
    if (layOut)
        layOut(book);
    book.save_diary_book();
    book.close_diary_book();
}

struct DiaryBook::Impl {
    std::shared_ptr<DiaryStore::Shared> store;
    QString path;
    bool open = true;
    // A file-backed access holds the whole workbook; an in-memory one its pending writes.
    std::optional<xls::Workbook> workbook;
    // The index of sheet1 in the workbook, from 0.
    int sheet = 0;
    // A workbook made by this access: its save writes it whether or not a cell changed.
    bool created = false;
    QHash<std::pair<int, int>, QString> pending;
    QHash<std::pair<int, int>, QDate> pendingDates;
    QHash<QString, SheetRows> pendingSheets;

    void requireOpen() const
    {
        if (!open)
            throw std::logic_error("diary workbook access used after close");
    }
};

DiaryBook::DiaryBook(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
DiaryBook::DiaryBook(DiaryBook&&) noexcept = default;
DiaryBook& DiaryBook::operator=(DiaryBook&&) noexcept = default;

DiaryBook::~DiaryBook()
{
    // d is null in a book that was moved from, and such a book has nothing to close.
    if (d && d->open) {
        try {
            close_diary_book();
        } catch (...) {
            // An observer that throws on close must not end the program here.
        }
    }
}

DiaryBook open_diary_book(const DiaryStore& store)
{
    auto impl = std::make_unique<DiaryBook::Impl>();
    impl->store = store.d;
    impl->path = store.path();
    // Open is reported before anything is read, so the observer sees it even when the read or
    // parse throws.
    store.d->notify({AccessEvent::Op::Open, 0, 0, {}});
    if (store.d->inMemory)
        return DiaryBook(std::move(impl));

    const QString& path = impl->path;
    QByteArray bytes;
    try {
        // The read is bounded by the largest file the compound-file reader accepts; a larger file
        // gives TooLarge.
        bytes = readRegularFile(path, xls::kMaxFileBytes);
    } catch (const FileReadError& error) {
        // The system's text for the error number, used by the Denied message and the general one.
        const QString reason = QString::fromLocal8Bit(std::strerror(error.error()));
        switch (error.kind()) {
        case FileReadError::Kind::Missing:
            throw StoreError(StoreError::Kind::Missing,
                             QStringLiteral("日記のファイルが見つかりません：%1"
                                            "ファイルを移動したり名前を変えたりしていないか確かめ、元の場所に戻してください。")
                                 .arg(pathLine(path)),
                             error.what());
        case FileReadError::Kind::LinkTargetMissing:
            throw linkMissingError(path);
        case FileReadError::Kind::Folder:
            throw notAFileError(path, true);
        case FileReadError::Kind::NotRegular:
            throw notAFileError(path, false);
        case FileReadError::Kind::TooLarge:
            // A file too large to read gets the same message as a workbook the parser finds too
            // large.
            throw formatError(path, xls::FormatError(xls::FormatError::Kind::TooLarge, "file too large"));
        case FileReadError::Kind::Denied:
            throw StoreError(StoreError::Kind::Unreadable,
                             QStringLiteral("日記のファイルを開けません（%2）：%1ファイルマネージャーでこのファイルのプロパティを開き、「アクセス権」で自分に読み取りが許可されているか確かめてください。").arg(pathLine(path), reason),
                             error.what());
        case FileReadError::Kind::Failed:
            break;
        }
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("日記のファイルを読み込めません（%2）：%1ディスクの状態を確かめてください。").arg(pathLine(path), reason),
                         error.what());
    }
    try {
        impl->workbook.emplace(xls::Workbook::parse(bytes));
    } catch (const xls::FormatError& error) {
        throw formatError(path, error);
    }
    // A workbook without sheet1 is refused at open, so every cell access afterwards has a sheet.
    const auto sheet = impl->workbook->findSheet(kSheetName);
    if (!sheet)
        throw StoreError(StoreError::Kind::NoSheet,
                         QStringLiteral("日記のファイルにワークシート「sheet1」がありません：%1"
                                        "このファイルには何も書き込んでいません。表計算ソフトで日記のシートの名前を「sheet1」に戻してください。")
                             .arg(pathLine(path)),
                         "no worksheet sheet1");
    impl->sheet = *sheet;
    return DiaryBook(std::move(impl));
}

DiaryBook create_diary_book(const DiaryStore& store)
{
    auto impl = std::make_unique<DiaryBook::Impl>();
    impl->store = store.d;
    impl->path = store.path();
    impl->created = true;
    store.d->notify({AccessEvent::Op::Open, 0, 0, {}});
    // A new in-memory book starts with empty cells and dates; memorySheets stay as they were.
    if (store.d->inMemory) {
        store.d->memoryCells.clear();
        store.d->memoryDates.clear();
        return DiaryBook(std::move(impl));
    }
    impl->workbook.emplace(xls::Workbook::createBlank(kSheetName));
    impl->sheet = 0;
    return DiaryBook(std::move(impl));
}

QString DiaryBook::read_cell(int row, int column)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Read, row, column, {}});
    // Addresses from 1 become the workbook's indices from 0.
    if (d->workbook)
        return d->workbook->cellText(d->sheet, row - 1, column - 1);
    const auto key = std::make_pair(row, column);
    // The book's own unsaved writes come first, then what earlier books saved to the store; a cell
    // in neither gives an empty string.
    if (const auto it = d->pending.constFind(key); it != d->pending.constEnd())
        return *it;
    return d->store->memoryCells.value(key);
}

void DiaryBook::write_cell(int row, int column, const QString& text)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Write, row, column, text});
    // The length is checked after the observer is told but before anything is written, so an
    // over-long text leaves the cell as it was.
    if (text.size() > xls::kMaxCellChars)
        throw StoreError(StoreError::Kind::TextTooLong,
                         QStringLiteral("入力した文章が長すぎて保存できません（%1 文字）。1つの欄に入るのは %2 文字までです。\n"
                                        "日記のファイルには何も書き込んでいません。文章を短くするか、いくつかの日に分けてください。")
                             .arg(text.size())
                             .arg(xls::kMaxCellChars),
                         "text too long for a cell");
    if (d->workbook)
        d->workbook->setCellText(d->sheet, row - 1, column - 1, text);
    else
        d->pending.insert(std::make_pair(row, column), text);
}

std::optional<QDate> DiaryBook::read_date(int row, int column)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Read, row, column, {}});
    if (d->workbook)
        return d->workbook->cellDate(d->sheet, row - 1, column - 1);
    const auto key = std::make_pair(row, column);
    if (const auto it = d->pendingDates.constFind(key); it != d->pendingDates.constEnd())
        return *it;
    if (const auto it = d->store->memoryDates.constFind(key); it != d->store->memoryDates.constEnd())
        return *it;
    return std::nullopt;
}

void DiaryBook::write_date(int row, int column, QDate date)
{
    d->requireOpen();
    checkAddress(row, column);
    // The observer gets the date as ISO text, for example "2026-04-01".
    d->store->notify({AccessEvent::Op::Write, row, column, date.toString(Qt::ISODate)});
    if (d->workbook)
        writeDateCell(*d->workbook, d->path, d->sheet, row - 1, column - 1, date);
    else
        d->pendingDates.insert(std::make_pair(row, column), date);
}

void DiaryBook::write_heading(int row, int column, const QString& text)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Write, row, column, text});
    if (text.size() > xls::kMaxCellChars)
        throw StoreError(StoreError::Kind::TextTooLong,
                         QStringLiteral("見出しが長すぎて保存できません（%1 文字）。1つの欄に入るのは %2 文字までです。")
                             .arg(text.size())
                             .arg(xls::kMaxCellChars),
                         "text too long for a cell");
    // setCellHeading throws logic_error when the workbook has no bold cell format, and the text is
    // then written plain.
    if (d->workbook) {
        try {
            d->workbook->setCellHeading(d->sheet, row - 1, column - 1, text);
        } catch (const std::logic_error&) {
            // A workbook without a bold cell format: the heading goes in as plain text.
            d->workbook->setCellText(d->sheet, row - 1, column - 1, text);
        }
    } else
        d->pending.insert(std::make_pair(row, column), text);
}

void DiaryBook::set_column_width(int column, int width)
{
    d->requireOpen();
    // Row 1 is only a placeholder, so that checkAddress tests the column alone. An in-memory book
    // ignores widths.
    checkAddress(1, column);
    if (d->workbook)
        d->workbook->setColumnWidth(d->sheet, column - 1, width);
}

std::optional<SheetRows> DiaryBook::read_sheet(const QString& name)
{
    d->requireOpen();
    d->store->notify({AccessEvent::Op::Read, 0, 0, name});
    // In memory, this book's unsaved sheet is read first, then the store's saved one, both by the
    // name in lower case.
    if (!d->workbook) {
        const QString key = name.toLower();
        if (const auto it = d->pendingSheets.constFind(key); it != d->pendingSheets.constEnd())
            return *it;
        if (const auto it = d->store->memorySheets.constFind(key); it != d->store->memorySheets.constEnd())
            return *it;
        return std::nullopt;
    }
    const std::optional<int> sheet = d->workbook->findSheet(name);
    // sheet1 is never read as a table, and a missing sheet gives nullopt.
    if (!sheet || *sheet == d->sheet)
        return std::nullopt;
    SheetRows rows;
    const int used = d->workbook->usedRows(*sheet);
    for (int r = 0; r < used; ++r) {
        QList<SheetValue> row;
        int width = 0;
        // Only the columns the row holds cells in: a sheet of 65,536 rows reads in a moment.
        const int columns = std::min(d->workbook->usedColumns(*sheet, r), kMaxColumns);
        for (int c = 0; c < columns; ++c) {
            SheetValue v;
            v.text = d->workbook->cellText(*sheet, r, c);
            v.date = d->workbook->cellDate(*sheet, r, c);
            // A number stays a number when the sheet is written back.
            if (!v.date)
                v.number = d->workbook->cellNumber(*sheet, r, c);
            row.append(v);
            if (!v.text.isEmpty())
                width = c + 1;
        }
        // Trailing cells with empty text are dropped. For example, a row with text only in columns
        // 0 and 2 of 5 gets a width of 3.
        row.resize(width);
        rows.append(row);
    }
    return rows;
}

QList<SheetArea> DiaryBook::merged_areas(const QString& name)
{
    d->requireOpen();
    QList<SheetArea> areas;
    // An in-memory book, a missing sheet and the diary's own sheet all give no areas.
    if (!d->workbook)
        return areas;
    const std::optional<int> sheet = d->workbook->findSheet(name);
    if (!sheet || *sheet == d->sheet)
        return areas;
    for (const xls::CellArea& a : d->workbook->mergedAreas(*sheet))
        areas.append({a.firstRow, a.lastRow, a.firstColumn, a.lastColumn});
    return areas;
}

void DiaryBook::write_sheet(const QString& name, const SheetRows& rows)
{
    d->requireOpen();
    if (name.compare(kSheetName, Qt::CaseInsensitive) == 0)
        throw std::invalid_argument("the diary's own sheet is not written whole");
    d->store->notify({AccessEvent::Op::Write, 0, 0, name});
    // Every check runs before the first cell is written, so a refused table leaves the workbook
    // unchanged.
    for (const QList<SheetValue>& row : rows)
        for (const SheetValue& v : row)
            if (v.text.size() > xls::kMaxCellChars)
                throw StoreError(StoreError::Kind::TextTooLong,
                                 QStringLiteral("表の文字が長すぎて保存できません（%1 文字）。1つの欄に入るのは %2 文字までです。")
                                     .arg(v.text.size())
                                     .arg(xls::kMaxCellChars),
                                 "text too long for a cell");
    if (rows.size() > kMaxRows
        || std::any_of(rows.cbegin(), rows.cend(), [](const QList<SheetValue>& row) { return row.size() > kMaxColumns; }))
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("表が大きすぎて保存できません（%1 行）。1つのシートに入るのは %2 行・%3 列までです。\n"
                                        "日記のファイルには何も書き込んでいません。")
                             .arg(rows.size())
                             .arg(kMaxRows)
                             .arg(kMaxColumns),
                         "table too large for a worksheet");
    if (!d->workbook) {
        // In memory the whole table replaces the one pending under the name in lower case.
        d->pendingSheets.insert(name.toLower(), rows);
        return;
    }
    xls::Workbook& wb = *d->workbook;
    std::optional<int> sheet = wb.findSheet(name);
    // The rows already held are read before a new sheet is added. This read_sheet call also
    // reports a Read to the observer.
    const std::optional<SheetRows> held = sheet ? read_sheet(name) : std::nullopt;
    // Cells count as the same when their text matches and both or neither hold a date, so a number
    // showing the same text is not rewritten.
    const auto same = [](const SheetValue& a, const SheetValue& b) {
        return a.text == b.text && a.date.has_value() == b.date.has_value();
    };
    if (!sheet) {
        try {
            sheet = wb.addSheet(name);
        } catch (const xls::FormatError& error) {
            throw formatError(d->path, error);
        }
    }
    // Cell by cell, and only where the sheet shows something else: a cell left as it was keeps
    // what it is (a formula a teacher wrote, its format), and a sheet that already holds these
    // rows is not changed at all. A cell emptied takes an empty text, as the diary's own do.
    const SheetRows none;
    const SheetRows& before = held ? *held : none;
    // The loop runs over the longer of the two tables. With 5 rows held and 3 given, rows 3 and 4
    // are compared with empty values, and their non-empty cells are set to an empty text.
    for (qsizetype r = 0; r < std::max(rows.size(), before.size()); ++r) {
        const QList<SheetValue> empty;
        const QList<SheetValue>& now = r < rows.size() ? rows[r] : empty;
        const QList<SheetValue>& was = r < before.size() ? before[r] : empty;
        for (qsizetype c = 0; c < std::max(now.size(), was.size()); ++c) {
            const SheetValue v = c < now.size() ? now[c] : SheetValue();
            if (same(v, c < was.size() ? was[c] : SheetValue()))
                continue;
            // Both values fit in int, because rows were checked against 65536 and columns against
            // 256, and held rows are already capped at 256 columns.
            const int row = int(r);
            const int column = int(c);
            if (v.date)
                writeDateCell(wb, d->path, *sheet, row, column, *v.date);
            else if (v.number)
                wb.setCellNumber(*sheet, row, column, *v.number);
            else
                wb.setCellText(*sheet, row, column, v.text);
        }
    }
}

void DiaryBook::save_diary_book()
{
    d->requireOpen();
    d->store->notify({AccessEvent::Op::Save, 0, 0, {}});
    if (!d->workbook) {
        // An empty text removes the cell from the store. Any text also removes a date saved at
        // that address.
        for (auto it = d->pending.cbegin(); it != d->pending.cend(); ++it) {
            if (it->isEmpty())
                d->store->memoryCells.remove(it.key());
            else
                d->store->memoryCells.insert(it.key(), *it);
            d->store->memoryDates.remove(it.key());
        }
        // Dates are merged after texts, so a date wins over a text written to the same cell in the
        // same book. Its "yyyy/MM/dd" text is also stored, so read_cell shows the date.
        for (auto it = d->pendingDates.cbegin(); it != d->pendingDates.cend(); ++it) {
            d->store->memoryDates.insert(it.key(), *it);
            d->store->memoryCells.insert(it.key(), it->toString(QStringLiteral("yyyy/MM/dd")));
        }
        for (auto it = d->pendingSheets.cbegin(); it != d->pendingSheets.cend(); ++it)
            d->store->memorySheets.insert(it.key(), *it);
        d->pending.clear();
        d->pendingDates.clear();
        d->pendingSheets.clear();
        return;
    }
    // A workbook that was opened and left unchanged is not written.
    if (!d->created && !d->workbook->isModified())
        return; // nothing changed: data.xls stays the very file it was (bytes, time, inode)
    // The copy of the file as it is on disk, named with the year it holds: the year of the
    // first day's row, which no store changes.
    // A store that will be refused for permission makes no copy and warns of none.
    try {
        // The permission check runs before the backup, so a store that will be refused makes no
        // copy and gives no backup warning.
        checkReplaceable(d->path);
    } catch (const SaveFailure& failure) {
        throw saveError(d->path, failure);
    }
    // The year comes from the date in row 2, column A (indices 1 and 0) of sheet1.
    d->store->beforeReplacing(d->path, backupYear(d->workbook->cellDate(d->sheet, 1, 0)));
    try {
        // Any failure here becomes a StoreError through saveError.
        replaceFileAtomically(d->path, d->workbook->serialize());
    } catch (const SaveFailure& failure) {
        throw saveError(d->path, failure);
    }
}

void DiaryBook::close_diary_book()
{
    // Closing twice, or closing a book that was moved from, does nothing.
    if (!d || !d->open)
        return;
    // The book is marked closed before the observer is told, so an observer that throws still
    // leaves it closed and its pending writes dropped.
    d->open = false;
    d->workbook.reset();
    d->pending.clear();
    d->pendingDates.clear();
    d->pendingSheets.clear();
    d->store->notify({AccessEvent::Op::Close, 0, 0, {}});
}

std::optional<QDate> dateOfCell(const SheetValue& cell)
{
    // A real date cell wins; otherwise the text is tried as a date.
    if (cell.date)
        return cell.date;
    // Four digits for the year, then month and day of one or two digits each. The backreference
    // forces both separators to match, so "2026/4/1" and "2026-04-01" are accepted but "2026/4-1"
    // is not.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(cell.text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    // Text that has the right form but is not a real day, such as 2026/2/30, gives nullopt.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace corvelle::store
