#include "store/diarybook.h"

#include "store/atomicfile.h"
#include "store/xls/bufferpool.h"
#include "store/xls/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

namespace corvelle::store {

namespace {

const QString kFileName = QStringLiteral("data.xls");
const QString kSheetName = QStringLiteral("sheet1");
// The largest worksheet of the .xls format.
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
// A diary workbook is some hundred kilobytes; this is far beyond any real one.
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

QString quoted(const QString& path) { return QStringLiteral("「") + path + QStringLiteral("」"); }

StoreError saveError(const QString& path, const SaveFailure& failure)
{
    const int error = failure.error();
    const QString where = quoted(path);
    if (error == ENOSPC || error == EDQUOT)
        return StoreError(StoreError::Kind::DiskFull,
                          QStringLiteral("ディスクに空きがないため、%1 を保存できませんでした。\n"
                                         "元のファイルはそのまま残っています。不要なファイルを削除して空きを作ってください。")
                              .arg(where),
                          failure.what());
    if (error == EACCES || error == EPERM || error == EROFS)
        return StoreError(StoreError::Kind::NotWritable,
                          QStringLiteral("%1 またはそのフォルダーに書き込めません（読み取り専用か、書き込みの権限がありません）。\n"
                                         "元のファイルはそのまま残っています。ファイルとフォルダーの読み取り専用を解除してください。")
                              .arg(where),
                          failure.what());
    if (failure.step() == SaveStep::SyncFolder)
        return StoreError(StoreError::Kind::WriteFailed,
                          QStringLiteral("%1 は保存しましたが、ディスクへの書き込みを確認できませんでした（%2）。\n"
                                         "念のため、もう一度保存してください。")
                              .arg(where, QString::fromLocal8Bit(std::strerror(error))),
                          failure.what());
    return StoreError(StoreError::Kind::WriteFailed,
                      QStringLiteral("%1 の保存中にエラーが起きました（%2）。\n"
                                     "元のファイルはそのまま残っています。ディスクの状態を確認してください。")
                          .arg(where, QString::fromLocal8Bit(std::strerror(error))),
                      failure.what());
}

StoreError formatError(const QString& path, const xls::FormatError& error)
{
    using Kind = xls::FormatError::Kind;
    QString fault;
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
    return StoreError(StoreError::Kind::NotWorkbook,
                      QStringLiteral("%1 を読み取れません：%2。\n"
                                     "このファイルには何も書き込んでいません。バックアップから元に戻すか、表計算ソフトで開いて"
                                     "「Excel 97-2003 ブック（.xls）」形式で保存し直してください。")
                          .arg(quoted(path), fault),
                      error.what());
}

void checkAddress(int row, int column)
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw std::out_of_range("cell address outside the worksheet");
}

} // namespace

StoreError::StoreError(Kind kind, QString message, const std::string& detail)
    : std::runtime_error(detail.empty() ? message.toStdString() : detail), m_kind(kind), m_message(std::move(message))
{
}

struct DiaryStore::Shared {
    QString folder;
    bool inMemory = false;
    QHash<std::pair<int, int>, QString> memoryCells;
    AccessObserver observer;

    void notify(const AccessEvent& event) const
    {
        if (observer)
            observer(event);
    }
};

DiaryStore::DiaryStore(QString folder) : d(std::make_shared<Shared>())
{
    d->folder = std::move(folder);
}

DiaryStore DiaryStore::inMemory()
{
    DiaryStore store{QString()};
    store.d->inMemory = true;
    return store;
}

QString DiaryStore::folder() const { return d->folder; }

QString DiaryStore::path() const
{
    if (d->inMemory)
        return kFileName;
    // QDir joins with exactly one separator, also for the root folder.
    return QDir::cleanPath(QDir(d->folder).filePath(kFileName));
}

void DiaryStore::setObserver(AccessObserver observer) { d->observer = std::move(observer); }

void DiaryStore::createIfMissing() const
{
    if (d->inMemory || QFileInfo::exists(path()))
        return;
    QFile blank(QStringLiteral(":/corvelle/blank-diary.xls"));
    if (!blank.open(QIODevice::ReadOnly))
        throw StoreError(StoreError::Kind::WriteFailed, QStringLiteral("新しい %1 のひな形が見つかりません。").arg(quoted(path())),
                         "blank workbook resource missing");
    try {
        replaceFileAtomically(path(), blank.readAll());
    } catch (const SaveFailure& failure) {
        throw saveError(path(), failure);
    }
}

struct DiaryBook::Impl {
    std::shared_ptr<DiaryStore::Shared> store;
    QString path;
    bool open = true;
    // A file-backed access holds the whole workbook; an in-memory one its pending writes.
    std::optional<xls::Workbook> workbook;
    int sheet = 0;
    QHash<std::pair<int, int>, QString> pending;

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
    store.d->notify({AccessEvent::Op::Open, 0, 0, {}});
    if (store.d->inMemory)
        return DiaryBook(std::move(impl));

    const QString& path = impl->path;
    QFile file(path);
    if (!file.exists())
        throw StoreError(StoreError::Kind::Missing,
                         QStringLiteral("%1 が見つかりません。\n"
                                        "ファイルを移動したり名前を変えたりしていないか確かめ、元の場所に戻してください。")
                             .arg(quoted(path)),
                         "data.xls missing");
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("%1 を開けません（%2）。\nファイルの読み取りの権限を確かめてください。")
                             .arg(quoted(path), file.errorString()),
                         file.errorString().toStdString());
    if (file.size() > kMaxFileSize)
        throw formatError(path, xls::FormatError(xls::FormatError::Kind::TooLarge, "file too large"));
    const QByteArray bytes = xls::readWholeFile(file); // into memory an earlier access left
    if (file.error() != QFileDevice::NoError)
        throw StoreError(StoreError::Kind::Unreadable,
                         QStringLiteral("%1 を読み込めません（%2）。\nディスクの状態を確かめてください。")
                             .arg(quoted(path), file.errorString()),
                         file.errorString().toStdString());
    try {
        impl->workbook.emplace(xls::Workbook::parse(bytes));
    } catch (const xls::FormatError& error) {
        throw formatError(path, error);
    }
    const auto sheet = impl->workbook->findSheet(kSheetName);
    if (!sheet)
        throw StoreError(StoreError::Kind::NoSheet,
                         QStringLiteral("%1 にワークシート「sheet1」がありません。\n"
                                        "このファイルには何も書き込んでいません。表計算ソフトで日記のシートの名前を「sheet1」に戻してください。")
                             .arg(quoted(path)),
                         "no worksheet sheet1");
    impl->sheet = *sheet;
    return DiaryBook(std::move(impl));
}

QString DiaryBook::read_cell(int row, int column)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Read, row, column, {}});
    if (d->workbook)
        return d->workbook->cellText(d->sheet, row - 1, column - 1);
    const auto key = std::make_pair(row, column);
    if (const auto it = d->pending.constFind(key); it != d->pending.constEnd())
        return *it;
    return d->store->memoryCells.value(key);
}

void DiaryBook::write_cell(int row, int column, const QString& text)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Write, row, column, text});
    if (text.size() > xls::kMaxCellChars)
        throw StoreError(StoreError::Kind::TextTooLong,
                         QStringLiteral("入力した文章が長すぎて保存できません（%1 文字）。1つの欄に入るのは %2 文字までです。\n"
                                        "%3 には何も書き込んでいません。文章を短くするか、いくつかの日に分けてください。")
                             .arg(text.size())
                             .arg(xls::kMaxCellChars)
                             .arg(quoted(d->path)),
                         "text too long for a cell");
    if (d->workbook)
        d->workbook->setCellText(d->sheet, row - 1, column - 1, text);
    else
        d->pending.insert(std::make_pair(row, column), text);
}

void DiaryBook::save_diary_book()
{
    d->requireOpen();
    d->store->notify({AccessEvent::Op::Save, 0, 0, {}});
    if (!d->workbook) {
        for (auto it = d->pending.cbegin(); it != d->pending.cend(); ++it) {
            if (it->isEmpty())
                d->store->memoryCells.remove(it.key());
            else
                d->store->memoryCells.insert(it.key(), *it);
        }
        d->pending.clear();
        return;
    }
    if (!d->workbook->isModified())
        return; // nothing changed: data.xls stays the very file it was (bytes, time, inode)
    try {
        replaceFileAtomically(d->path, d->workbook->serialize());
    } catch (const SaveFailure& failure) {
        throw saveError(d->path, failure);
    }
}

void DiaryBook::close_diary_book()
{
    if (!d || !d->open)
        return;
    d->open = false;
    d->workbook.reset();
    d->pending.clear();
    d->store->notify({AccessEvent::Op::Close, 0, 0, {}});
}

} // namespace corvelle::store
