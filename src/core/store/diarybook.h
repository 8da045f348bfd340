#pragma once

// Access to the diary workbook "data.xls". Every load and every store is one complete access:
//
//   load:            open_diary_book, read_cell…, close_diary_book
//   store:           open_diary_book, write_cell…, save_diary_book, close_diary_book
//   store then load: open_diary_book, write_cell…, save_diary_book, read_cell…, close_diary_book
//
// open_diary_book reads the whole file into memory; save_diary_book replaces the file
// atomically (a new file beside it, flushed and synced, renamed over it, the folder synced).
// Nothing is held between two accesses.

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvelle::store {

// A failed access. message() is Japanese, for the teacher: it names data.xls, says what went
// wrong and what to do.
class StoreError : public std::runtime_error {
public:
    enum class Kind {
        Missing,       // the file is not there (and could not be created)
        Unreadable,    // it could not be read (permissions, I/O error)
        NotWorkbook,   // not a workbook we can read, or damaged
        NoSheet,       // no worksheet "sheet1"
        TextTooLong,   // a text longer than a cell holds
        DiskFull,
        NotWritable,   // folder or file read-only, or no permission
        WriteFailed,   // any other failure while saving
        InUse,         // another program has the diary open (another Corvelle, a spreadsheet program)
        NotAFile,      // a folder, FIFO or device has the file's name
        LinkMissing,   // data.xls is a link whose target is gone (an unmounted stick or network folder)
        Injected,      // raised by a test through the access observer
    };
    StoreError(Kind kind, QString message, const std::string& detail = {});
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

class SaveFailure;
// The StoreError a save of `path` that failed gives: what failed and what to do, in Japanese.
StoreError saveError(const QString& path, const SaveFailure& failure);

// What an access does, step by step. Tests watch it; an observer may throw StoreError to make
// a step fail (before the step takes effect).
struct AccessEvent {
    enum class Op { Open, Read, Write, Save, Close };
    Op op;
    int row = 0;    // Read and Write
    int column = 0; // Read and Write
    QString text;   // Write
};
using AccessObserver = std::function<void(const AccessEvent&)>;

class DiaryBook;

// A cell of a worksheet beside the diary's: a text, or a date cell, or a number.
struct SheetValue {
    QString text;
    std::optional<QDate> date;
    std::optional<double> number;

    static SheetValue ofDate(QDate d) { return {d.toString(QStringLiteral("yyyy/MM/dd")), d, {}}; }
    static SheetValue ofNumber(double v) { return {QString::number(v), {}, v}; }
    friend bool operator==(const SheetValue&, const SheetValue&) = default;
};
// The date a cell gives: a date cell, or a text 2026-04-06 or 2026/4/6 (as a teacher types it
// in a spreadsheet or a CSV file); nothing for anything else or a day that does not exist.
std::optional<QDate> dateOfCell(const SheetValue& cell);
// A worksheet as rows of cells, row 1 first; a row as long as its last cell.
using SheetRows = QList<QList<SheetValue>>;
// Cells of a worksheet, first to last inclusive, counted as SheetRows counts them (from 0).
struct SheetArea {
    int firstRow = 0;
    int lastRow = 0;
    int firstColumn = 0;
    int lastColumn = 0;
    friend bool operator==(const SheetArea&, const SheetArea&) = default;
};

// Where the diary lives: the folder of data.xls. Cheap to copy; holds no file open.
class DiaryStore {
public:
    // data.xls in the given folder, or another workbook of that folder.
    explicit DiaryStore(QString folder, QString fileName = QStringLiteral("data.xls"));
    // A store that keeps its cells in memory only: the same contract without a file, for tests
    // of the windows.
    static DiaryStore inMemory();

    // The folder's path followed by the file name, with exactly one separator between them.
    QString path() const;
    QString folder() const;
    QString fileName() const;
    // Whether the workbook is there (for a link: whether it points at something).
    bool exists() const;

    void setObserver(AccessObserver observer);

    // Something that went wrong without stopping a store (today's backup could not be made) is
    // handed here once, in Japanese for the teacher; by default it is dropped.
    void setWarningHandler(std::function<void(const QString& text)> handler);
    // Today's date for the daily backup (tests set it; by default the system's date).
    void setClock(std::function<QDate()> today);

    // Makes the workbook when there is none: an empty worksheet "sheet1" that `layOut` fills
    // through the access it is given, then saved. An existing file, even a damaged one, is
    // left alone, and so is a link to something missing. Throws StoreError when the folder
    // cannot be written or the link's target is missing.
    void createIfMissing(const std::function<void(DiaryBook&)>& layOut = {}) const;

private:
    friend class DiaryBook;
    friend DiaryBook open_diary_book(const DiaryStore& store);
    friend DiaryBook create_diary_book(const DiaryStore& store);
    struct Shared;
    std::shared_ptr<Shared> d;
};

// One open access. Closing is idempotent; the destructor closes.
class DiaryBook {
public:
    DiaryBook(DiaryBook&&) noexcept;
    DiaryBook& operator=(DiaryBook&&) noexcept;
    ~DiaryBook();

    // Row and column are 1-based, as in the worksheet.
    QString read_cell(int row, int column);
    void write_cell(int row, int column, const QString& text);
    // The date a cell holds as a spreadsheet writes dates (a number with a date format);
    // nothing for a text, even one that looks like a date.
    std::optional<QDate> read_date(int row, int column);
    // For a new workbook: a date cell, a heading (bold text), a column's width in 1/256 of a
    // digit's width.
    void write_date(int row, int column, QDate date);
    void write_heading(int row, int column, const QString& text);
    void set_column_width(int column, int width);
    // The other worksheets of the workbook, by name (compared case-insensitively): read whole,
    // nothing when the workbook has no such sheet. A read reads; the diary's own "sheet1" is
    // never one of them. A date cell gives its date, a number cell its number as well, so that
    // rows read and written back keep their cells' kinds.
    std::optional<SheetRows> read_sheet(const QString& name);
    // The areas of such a sheet that a spreadsheet shows as one cell (a teacher's note merged
    // over several): their cells but the first read empty, and a writer keeps out of them.
    // None for a sheet that is not there, and in a store in memory.
    QList<SheetArea> merged_areas(const QString& name);
    // Makes a worksheet beside the diary's show `rows` and nothing else, adding the sheet after
    // the last one when the workbook has none of that name. Only the cells that show something
    // else are written (an emptied one takes an empty text); the others keep what they are, a
    // formula or a format, and rows that are equal to what the sheet holds leave the workbook
    // unchanged (a save then writes nothing).
    // Throws std::invalid_argument for "sheet1" or a name a sheet cannot have.
    void write_sheet(const QString& name, const SheetRows& rows);
    void save_diary_book();
    void close_diary_book();

private:
    friend DiaryBook open_diary_book(const DiaryStore& store);
    friend DiaryBook create_diary_book(const DiaryStore& store);
    struct Impl;
    explicit DiaryBook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Reads data.xls and takes its worksheet "sheet1". Throws StoreError.
DiaryBook open_diary_book(const DiaryStore& store);
// A new workbook with an empty worksheet "sheet1", held in memory until its save writes the
// file (replacing whatever is there: the caller makes sure nothing is).
DiaryBook create_diary_book(const DiaryStore& store);

} // namespace corvelle::store
