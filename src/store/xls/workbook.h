#pragma once

// An .xls workbook (an OLE2 compound file whose "Workbook" stream is BIFF8), held in memory.
//
// The workbook keeps every record it does not need to change as raw bytes and writes it back
// untouched. Only what written cells require is rebuilt: the shared-string table (SST, its
// CONTINUE pieces and EXTSST), the cell table of a changed sheet (ROW blocks, DBCELL, INDEX),
// DIMENSIONS of a changed sheet, and the stream offsets in BOUNDSHEET and INDEX records.
// Every other stream of the compound file (document properties, \x01CompObj…) is carried over.
//
// Nothing here knows what the cells mean.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace corvelle::xls {

// A workbook that cannot be read. The message is English, for logs and tests; callers that talk
// to a user translate `kind`.
class FormatError : public std::runtime_error {
public:
    enum class Kind {
        NotCompoundFile,  // empty, random bytes, truncated OLE2 header…
        NoWorkbookStream, // a compound file without a "Workbook" stream
        OldFormat,        // BIFF5 or older ("Book" stream, or a BOF of another version)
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

class Workbook {
public:
    // Reads a whole .xls file held in memory. Throws FormatError.
    static Workbook parse(const QByteArray& fileBytes);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    // Worksheets only (chart and macro sheets are not counted).
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // The worksheet of that name, compared case-insensitively as spreadsheet programs do.
    std::optional<int> findSheet(const QString& name) const;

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

    // True after a setCellText() that changed a cell.
    bool isModified() const;

    // The whole compound file. With no modification the Workbook stream is byte for byte the
    // one that was read.
    QByteArray serialize() const;

private:
    struct Impl;
    explicit Workbook(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace corvelle::xls
