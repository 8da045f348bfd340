#include "store/diarybook.h"

#include "store/atomicfile.h"
#include "store/xls/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

namespace corvelle::store {

namespace {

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
        fault = QStringLiteral("古い形式（Excel 95 以前）のブックです");
        break;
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
    QString fileName;
    bool inMemory = false;
    QHash<std::pair<int, int>, QString> memoryCells;
    QHash<std::pair<int, int>, QDate> memoryDates;
    AccessObserver observer;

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

bool DiaryStore::exists() const { return d->inMemory || QFileInfo::exists(path()); }

void DiaryStore::setObserver(AccessObserver observer) { d->observer = std::move(observer); }

void DiaryStore::createIfMissing(const std::function<void(DiaryBook&)>& layOut) const
{
    if (d->inMemory || exists())
        return;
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
    int sheet = 0;
    // A workbook made by this access: its save writes it whether or not a cell changed.
    bool created = false;
    QHash<std::pair<int, int>, QString> pending;
    QHash<std::pair<int, int>, QDate> pendingDates;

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
    const QByteArray bytes = file.readAll();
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

DiaryBook create_diary_book(const DiaryStore& store)
{
    auto impl = std::make_unique<DiaryBook::Impl>();
    impl->store = store.d;
    impl->path = store.path();
    impl->created = true;
    store.d->notify({AccessEvent::Op::Open, 0, 0, {}});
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
    d->store->notify({AccessEvent::Op::Write, row, column, date.toString(Qt::ISODate)});
    if (d->workbook)
        d->workbook->setCellDate(d->sheet, row - 1, column - 1, date);
    else
        d->pendingDates.insert(std::make_pair(row, column), date);
}

void DiaryBook::write_heading(int row, int column, const QString& text)
{
    d->requireOpen();
    checkAddress(row, column);
    d->store->notify({AccessEvent::Op::Write, row, column, text});
    if (d->workbook)
        d->workbook->setCellHeading(d->sheet, row - 1, column - 1, text);
    else
        d->pending.insert(std::make_pair(row, column), text);
}

void DiaryBook::set_column_width(int column, int width)
{
    d->requireOpen();
    checkAddress(1, column);
    if (d->workbook)
        d->workbook->setColumnWidth(d->sheet, column - 1, width);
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
            d->store->memoryDates.remove(it.key());
        }
        for (auto it = d->pendingDates.cbegin(); it != d->pendingDates.cend(); ++it) {
            d->store->memoryDates.insert(it.key(), *it);
            d->store->memoryCells.insert(it.key(), it->toString(QStringLiteral("yyyy/MM/dd")));
        }
        d->pending.clear();
        d->pendingDates.clear();
        return;
    }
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
    d->pendingDates.clear();
    d->store->notify({AccessEvent::Op::Close, 0, 0, {}});
}

} // namespace corvelle::store
