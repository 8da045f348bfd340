#pragma once

// An .xls workbook (an OLE2 compound file whose "Workbook" stream is BIFF8), held in memory. A
// BIFF8 stream named "Book" (BIFF5's name, which some writers use) is read too and saved under
// that name.
//
// The workbook keeps every record it does not need to change as raw bytes and writes it back
// untouched. Only what written cells require is rebuilt: the shared-string table (SST, its
// CONTINUE pieces and EXTSST), the cell table of a changed sheet (ROW blocks, DBCELL, INDEX),
// DIMENSIONS of a changed sheet, and the stream offsets in BOUNDSHEET and INDEX records.
// Every other stream of the compound file (document properties, \x01CompObj…) is carried over.
//
// Nothing here knows what the cells mean.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace corvelle::xls {

// A workbook that cannot be read. The message is English, for logs and tests; callers that talk
// to a user translate `kind`.
class FormatError : public std::runtime_error {
public:
    enum class Kind {
        NotCompoundFile,  // empty, random bytes, truncated OLE2 header…
        NoWorkbookStream, // a compound file without a "Workbook" (or "Book") stream
        OldFormat,        // BIFF5/7 (a BOF of another version), or a bare BIFF2-4 file
        Encrypted,        // FILEPASS: password protected
        Damaged,          // records that run past their stream, bad lengths, bad offsets…
        TooLarge,         // more than we are willing to hold in memory
    };
    FormatError(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A text longer than a cell can hold (32,767 UTF-16 code units).
class CellTooLong : public std::length_error {
public:
    using std::length_error::length_error;
};

inline constexpr int kMaxCellChars = 32767;

// A rectangle of cells, 0-based, first to last inclusive.
struct CellArea {
    int firstRow;
    int lastRow;
    int firstColumn;
    int lastColumn;
    friend bool operator==(const CellArea&, const CellArea&) = default;
};

// A workbook that holds as many cell formats (XF records) as a spreadsheet program takes, so that
// no other can be added.
class CellFormatsFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Spreadsheet programs take at most this many cell formats (XF records) in an .xls file.
inline constexpr int kMaxCellFormats = 4050;

class Workbook {
public:
    // Reads a whole .xls file held in memory. Throws FormatError. The workbook keeps a share of
    // `fileBytes`: once the caller lets go of its own, serialize() writes into that memory.
    static Workbook parse(const QByteArray& fileBytes);
    // A new workbook holding one empty worksheet named `sheetName`, as a spreadsheet program saves a
    // new file (the default fonts and cell formats, a bold font, a date number format).
    // Throws std::invalid_argument for a name a sheet cannot have (empty, longer than 31
    // characters, or holding one of : \ / ? * [ ]).
    static Workbook createBlank(const QString& sheetName);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // Worksheets only (chart and macro sheets are not counted).
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // The worksheet of that name, compared case-insensitively as spreadsheet programs do.
    std::optional<int> findSheet(const QString& name) const;

    // One past the last row that holds a cell record (0 for an empty sheet).
    int usedRows(int sheet) const;
    // One past the last column of `row` that holds a cell record (0 for a row without any).
    int usedColumns(int sheet, int row) const;
    // The areas a spreadsheet shows as one cell (MERGEDCELLS), in the order of the records. What
    // a record claims past its own length is not read.
    std::vector<CellArea> mergedAreas(int sheet) const;

    // Rows and columns are 0-based. A cell that does not exist reads as "". A cell that is not
    // text reads as a spreadsheet shows it in General format: 3 -> "3", 2.5 -> "2.5",
    // TRUE -> "TRUE", an error -> "#DIV/0!", a formula -> its cached result, a number with a
    // date format -> "2002/04/01".
    QString cellText(int sheet, int row, int column) const;

    // Sets the cell to a text (a shared string). Writing the text that cellText() gives leaves
    // the cell untouched. An existing cell keeps its format (XF); a new cell takes the column's
    // format, or the default one. Throws CellTooLong before changing anything.
    // The text shares an equal plain string if there is one; otherwise it takes the place of a
    // string no cell names any more (the index stays, no cell is renumbered), or is added.
    void setCellText(int sheet, int row, int column, const QString& text);

    // Writes a date as a spreadsheet writes one: a number cell holding the day's serial number in
    // the workbook's date system, with a date format that shows "yyyy/mm/dd", so that cellText()
    // reads "2002/04/01" and cellDate() gives the date back. The cell takes the workbook's first
    // "yyyy/mm/dd" cell format. A workbook without one (a file whose cells held no dates) gets one
    // the first time: a FORMAT record "yyyy/mm/dd" (unless there is one) after the last FORMAT,
    // and an XF after the last XF, like the default cell format but for its number format; the
    // cell formats that were there keep their indices, and the stream positions behind the new
    // records are set again. A workbook with kMaxCellFormats XFs takes its first cell format that
    // shows any date instead, or, with none, throws CellFormatsFull before changing anything.
    // Throws std::out_of_range for a date the date system cannot hold (before 1900-01-01, or
    // 1904-01-01 in the 1904 system, or after 9999-12-31), before changing anything.
    void setCellDate(int sheet, int row, int column, QDate date);
    // A text cell in a bold font (for a header row). The cell takes the workbook's first cell
    // format with a bold font and the General number format (built in, or one of its own named
    // "General"): a workbook made by createBlank() has one; on a read workbook without one this
    // throws std::logic_error before changing anything.
    // Throws CellTooLong like setCellText().
    void setCellHeading(int sheet, int row, int column, const QString& text);
    // The width of a column, in 1/256 of the width of the default font's digit "0" (0..65535).
    // Works on any workbook: the column's COLINFO record is changed, split or added.
    void setColumnWidth(int sheet, int column, int width);
    // The date of a cell that holds a number with a date format; nullopt for any other cell
    // (text such as "2002/04/01", a plain number, an empty cell).
    std::optional<QDate> cellDate(int sheet, int row, int column) const;
    // The value of a cell that holds a number (a date's too, or a formula's number result);
    // nullopt for text, booleans, errors and empty cells.
    std::optional<double> cellNumber(int sheet, int row, int column) const;

    // A number cell (a NUMBER record) in the cell's format, or the column's for a new cell.
    void setCellNumber(int sheet, int row, int column, double value);

    // Adds an empty worksheet after the last sheet and returns its index. Every other sheet and
    // record comes through as it was; the sheets' stream offsets are set again, and so are what
    // counts the sheets (the workbook's own SUPBOOK, TABID). Sheets are appended, so the sheet
    // numbers that EXTERNSHEET and NAME records hold still name the same sheets. Throws
    // std::invalid_argument for a name a sheet cannot have or one already in use (compared
    // case-insensitively).
    int addSheet(const QString& name);
    // Empties a worksheet: its cells, column widths and everything else in its substream give
    // way to those of a new empty sheet. Meant for sheets this program made; others are left as
    // they are.
    void clearSheet(int sheet);

    // True after a setCellText(), setCellDate(), setCellHeading(), setCellNumber(), setColumnWidth(),
    // addSheet() or clearSheet() that changed something (a date format added counts too).
    bool isModified() const;

    // The whole compound file. With no modification the Workbook stream is byte for byte the
    // one that was read. The result shares memory the workbook uses again at the next
    // serialize() only once the result is let go of.
    QByteArray serialize() const;

private:
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace corvelle::xls
