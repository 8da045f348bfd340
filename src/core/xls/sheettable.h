#pragma once

// The cell table of a worksheet: its ROW and cell records (LABELSST, LABEL, RSTRING, RK, MULRK,
// NUMBER, FORMULA with its STRING, BOOLERR, BLANK, MULBLANK) and what travels with them, found
// by row and column; the records around it that describe it (INDEX, DIMENSIONS, COLINFO,
// DEFCOLWIDTH, DEFAULTROWHEIGHT).
//   sheettable.cpp  reads a worksheet's substream into a SheetTable; a cell's text and date
//   sheetedit.cpp   changes cells and column widths (splitting MULRK/MULBLANK, new ROW records,
//                   DIMENSIONS, COLINFO)
//   sheetwrite.cpp  writes a changed sheet: its cells in row order in blocks of 32 rows with
//                   their ROW and DBCELL records, and the INDEX that points at them
// An unchanged sheet is not rebuilt: its records go back as they were read.

#include "core/xls/globals.h"
#include "core/xls/recordstream.h"
#include "core/xls/stringtable.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvelle::xls {

struct ColInfo {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t xf;
};

// The records that travel with a cell. Few cells have any, and a sheet has many cells: the list
// takes one pointer until it has some.
class AttachedRecords {
public:
    AttachedRecords() = default;
    AttachedRecords& operator=(std::vector<int>&& records)
    {
        m_records = records.empty() ? nullptr : std::make_unique<std::vector<int>>(std::move(records));
        return *this;
    }
    void push_back(int rec)
    {
        if (!m_records)
            m_records = std::make_unique<std::vector<int>>();
        m_records->push_back(rec);
    }
    std::size_t size() const { return m_records ? m_records->size() : 0; }
    int operator[](std::size_t i) const { return (*m_records)[i]; }
    const int* begin() const { return m_records ? m_records->data() : nullptr; }
    const int* end() const { return m_records ? m_records->data() + m_records->size() : nullptr; }

private:
    std::unique_ptr<std::vector<int>> m_records;
};

// A changed cell's payload, held apart from the cell so that a sheet's many unchanged cells stay
// small.
class OwnPayload {
public:
    OwnPayload() = default;
    OwnPayload& operator=(QByteArray bytes)
    {
        m_bytes = std::make_unique<QByteArray>(std::move(bytes));
        return *this;
    }
    // Empty until set.
    const QByteArray& bytes() const
    {
        static const QByteArray none;
        return m_bytes ? *m_bytes : none;
    }
    QByteArray& edit()
    {
        if (!m_bytes)
            m_bytes = std::make_unique<QByteArray>();
        return *m_bytes;
    }

private:
    std::unique_ptr<QByteArray> m_bytes;
};

// One cell record (MULRK and MULBLANK cover several columns) and the records that travel with
// it in the cell table (STRING, SHRFMLA, ARRAY, TABLE, anything unknown).
struct CellRec {
    std::uint16_t type = 0;
    std::uint16_t row = 0;
    std::uint16_t firstCol = 0;
    std::uint16_t lastCol = 0;
    int record = -1;      // the original record while unchanged
    bool dropped = false; // a later record holds all its cells: not written back
    OwnPayload own;       // the payload once changed
    AttachedRecords attached;
};

struct RowRec {
    std::uint16_t row = 0;
    int record = -1;
    QByteArray own;
};

struct CellLoc {
    int cell;
    int sub; // column offset inside MULRK/MULBLANK
};

constexpr std::uint32_t cellKey(int row, int col) { return (std::uint32_t(row) << 16) | std::uint32_t(col); }

// Where each cell of a sheet is, by cellKey(): a sorted array, filled while the sheet is read.
class CellIndex {
public:
    void reserve(std::size_t n) { m_entries.reserve(n); }
    void append(std::uint32_t key, CellLoc loc) { m_entries.push_back({key, loc}); }
    // Sorts what append() gave; of two records for one cell, the later one counts (as in other
    // readers). True when there were such cells.
    bool finish()
    {
        bool duplicates = false;
        auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
        if (!std::is_sorted(m_entries.begin(), m_entries.end(), byKey))
            std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (kept > 0 && m_entries[kept - 1].key == m_entries[i].key) {
                m_entries[kept - 1] = m_entries[i];
                duplicates = true;
            } else {
                m_entries[kept++] = m_entries[i];
            }
        }
        m_entries.resize(kept);
        return duplicates;
    }
    std::optional<CellLoc> find(std::uint32_t key) const
    {
        const auto it = lowerBound(key);
        if (it == m_entries.end() || it->key != key)
            return std::nullopt;
        return it->loc;
    }
    // The greatest key (the last cell of the last row), if any.
    std::optional<std::uint32_t> lastKey() const
    {
        if (m_entries.empty())
            return std::nullopt;
        return m_entries.back().key;
    }
    // The greatest key below `key`, if any.
    std::optional<std::uint32_t> lastKeyBelow(std::uint32_t key) const
    {
        const auto it = lowerBound(key);
        if (it == m_entries.begin())
            return std::nullopt;
        return std::prev(it)->key;
    }
    void set(std::uint32_t key, CellLoc loc)
    {
        const auto it = lowerBound(key);
        if (it != m_entries.end() && it->key == key)
            m_entries[std::size_t(it - m_entries.begin())].loc = loc;
        else
            m_entries.insert(it, {key, loc});
    }

private:
    struct Entry {
        std::uint32_t key;
        CellLoc loc;
    };
    std::vector<Entry>::const_iterator lowerBound(std::uint32_t key) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const Entry& e, std::uint32_t k) { return e.key < k; });
    }
    std::vector<Entry> m_entries;
};

// The cell table of one worksheet and the records around it, by their places in the stream.
struct SheetTable {
    int bof = -1;
    int end = -1; // one past its EOF

    int indexRecord = -1;
    int dimensionsRecord = -1;
    int defColWidthRecord = -1;
    int defaultRowHeightRecord = -1;
    int tableBegin = -1; // records [tableBegin, tableEnd) are the cell table
    int tableEnd = -1;
    std::vector<int> beforeCells; // inside the table, before any cell: kept ahead of it
    std::vector<ColInfo> colInfos;
    std::vector<int> colInfoRecords; // the COLINFO records, in order
    // Once a width is set: every COLINFO payload, by first column, written in place of the
    // records read (where the first one stood, else before DIMENSIONS).
    std::vector<QByteArray> ownColInfos;
    bool colInfosChanged = false;
    std::vector<CellRec> cells;
    std::vector<RowRec> rows;
    CellIndex cellAt;
    std::unordered_map<std::uint16_t, int> rowAt;
    QByteArray dimensions; // changed DIMENSIONS payload
    bool dirty = false;
    bool duplicateCells = false; // two records for one cell, not yet resolved
};

// Reading (sheettable.cpp). Throws FormatError (Damaged) for a cell or ROW record too short, a
// LABELSST naming a string the table does not have (`stringCount`), a string cut short.
SheetTable readSheetTable(const RecordStream& stream, const SheetEntry& entry, std::size_t stringCount);
// A cell's payload (as read, or its own once changed); *len its size.
const unsigned char* cellPayload(const RecordStream& stream, const CellRec& c, int* len = nullptr);
// The text of column `sub` of a cell record, as a spreadsheet shows it in General format.
QString cellText(const RecordStream& stream, const StringTable& strings, const CellFormats& formats,
                 const CellRec& c, int sub);
// The XF of column `sub` of a cell record.
std::uint16_t cellXf(const RecordStream& stream, const CellRec& c, int sub);
// The value of a number cell (RK, MULRK, NUMBER, or a formula with a number result); nullopt for
// any other cell.
std::optional<double> cellNumber(const RecordStream& stream, const CellRec& c, int sub);
// The date of a number cell with a date format; nullopt for any other cell.
std::optional<QDate> cellDate(const RecordStream& stream, const CellFormats& formats,
                              const CellRec& c, int sub);

// Edits (sheetedit.cpp).
// Makes (row, col) a cell record of its own, ready to take new content; returns the cell's
// index, *xf the format it has.
int prepareCell(const RecordStream& stream, StringTable& strings, const CellFormats& formats,
                SheetTable& s, int row, int col, std::uint16_t* xf);
// Gives a cell prepared by prepareCell() its record: `body` is what follows row, column and XF.
void finishCell(SheetTable& s, int cell, std::uint16_t type, std::uint16_t xf, const QByteArray& body);
// Sets the width of a column through the sheet's COLINFO records.
void setColumnWidth(const RecordStream& stream, StringTable& strings, const CellFormats& formats,
                    SheetTable& s, int col, int width);

// Writing (sheetwrite.cpp): appends the changed sheet's substream to `out`, where the Workbook
// stream starts at `base`.
void writeSheetTable(const RecordStream& stream, const SheetTable& s, QByteArray& out, qsizetype base);

} // namespace corvelle::xls
