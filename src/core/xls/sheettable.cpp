// A worksheet's cell table read from its substream, and a cell's text and date (see sheettable.h).

#include "core/xls/sheettable.h"

#include "core/xls/cellformat.h"

namespace corvelle::xls {

namespace {

// Marks the records that follow a cell and belong to it: STRING, SHRFMLA, ARRAY and TABLE. They
// count as part of the cell table, and readSheetTable attaches them to the cell before them.
bool travelsWithCell(std::uint16_t type)
{
    return type == rt::String || type == rt::ShrFmla || type == rt::Array || type == rt::Table;
}

// Checks the length of cell record `rec` for its type and throws through damaged() when it is too
// short. It then gives every column the record covers an entry in cellAt, pointing at the new
// cell's index and the column's offset from firstCol. Last, it appends the CellRec.
void addCell(const RecordStream& stream, std::size_t stringCount, SheetTable& s, int rec)
{
    const Record& r = stream.records[rec];
    const unsigned char* p = stream.payload(rec);
    auto tooShort = [&] {
        damaged("cell record " + hex(r.type) + " at offset " + std::to_string(r.pos) + " is only "
                + std::to_string(r.len) + " bytes long");
    };
    // Every cell record starts with row, column and XF, which take six bytes.
    if (r.len < 6)
        tooShort();
    const std::uint16_t row = le16(p);
    const std::uint16_t firstCol = le16(p + 2);
    std::uint16_t lastCol = firstCol;
    switch (r.type) {
    case rt::LabelSst:
        if (r.len < 10)
            tooShort();
        if (le32(p + 6) >= stringCount)
            damaged("a LABELSST cell refers to string " + std::to_string(le32(p + 6)) + " of "
                    + std::to_string(stringCount));
        break;
    case rt::Label:
    case rt::RString: {
        if (r.len < 9)
            tooShort();
        // Only the check matters here: the parse throws if the string is cut short, and the text
        // it reads is discarded.
        PieceReader check({{p + 6, std::size_t(r.len - 6)}});
        check.string(true);
        break;
    }
    case rt::Rk:
        if (r.len < 10)
            tooShort();
        break;
    case rt::Number:
        if (r.len < 14)
            tooShort();
        break;
    case rt::Formula:
        if (r.len < 20)
            tooShort();
        break;
    case rt::BoolErr:
        if (r.len < 8)
            tooShort();
        break;
    case rt::MulRk:
    case rt::MulBlank: {
        const int each = r.type == rt::MulRk ? 6 : 2;
        // MULRK entries take 6 bytes each and MULBLANK entries 2, besides 6 fixed bytes. For
        // example, a 24-byte MULRK holds (24-6)/6 = 3 entries, so a firstCol of 2 gives a lastCol
        // of 4.
        if (r.len < 6 + each || (r.len - 6) % each != 0)
            damaged(std::string(r.type == rt::MulRk ? "a MULRK" : "a MULBLANK") + " record of "
                    + std::to_string(r.len) + " bytes");
        const int count = (r.len - 6) / each;
        // The sum is an int, so a huge count cannot wrap before it is compared with kMaxColumns.
        if (firstCol + count - 1 >= kMaxColumns)
            damaged("a cell record runs past the last column");
        lastCol = std::uint16_t(firstCol + count - 1);
        break;
    }
    default:
        break;
    }
    // The index is taken before emplace_back, so it is the position the new cell is about to get.
    const int idx = int(s.cells.size());
    for (int col = firstCol; col <= lastCol; ++col)
        s.cellAt.append(cellKey(row, col), {idx, col - firstCol});
    CellRec& c = s.cells.emplace_back();
    c.type = r.type;
    c.record = rec;
    c.row = row;
    c.firstCol = firstCol;
    c.lastCol = lastCol;
}

} // namespace

// Walks the sheet's records once and keeps only those at nesting depth 1. It remembers the
// describing records and gathers ROW and cell records. The table runs from the first table record
// to one past the last. A record between two table records joins the cell before it, or
// beforeCells if no cell has come yet.
SheetTable readSheetTable(const RecordStream& stream, const SheetEntry& entry, std::size_t stringCount)
{
    SheetTable s;
    s.bof = entry.bof;
    s.end = entry.end;
    int depth = 0;
    int lastTableRecord = -1;
    bool previousInTable = false;
    std::vector<int> loose; // records inside the table range not yet known to be inside it
    std::size_t cellRecords = 0;
    // Counting cell records first lets cells and cellAt reserve once.
    for (int i = s.bof; i < s.end; ++i)
        cellRecords += isCellRecord(stream.records[i].type) ? 1 : 0;
    s.cells.reserve(cellRecords);
    s.cellAt.reserve(cellRecords);
    ReadAhead ahead;
    for (int i = s.bof; i < s.end; ++i) {
        const Record& r = stream.records[i];
        ahead.at(stream.payload(i));
        if (r.type == rt::Bof) {
            ++depth;
            // The sheet's own BOF takes depth to 1 and is skipped. A nested BOF takes depth above
            // 1, so its records are never top.
            if (depth == 1)
                continue;
        } else if (r.type == rt::Eof) {
            // The sheet's closing EOF brings depth back to 0. A nested EOF brings it back to 1,
            // but `top` still leaves the EOF itself out.
            --depth;
        }
        const bool top = depth == 1 && r.type != rt::Eof;
        bool inTable = false;
        if (top) {
            const unsigned char* p = stream.payload(i);
            switch (r.type) {
            case rt::Index:
                // Only the first INDEX that is at least 16 bytes long is kept.
                if (s.indexRecord < 0 && r.len >= 16)
                    s.indexRecord = i;
                break;
            case rt::Dimensions:
                if (r.len < 14)
                    damaged("a DIMENSIONS record of " + std::to_string(r.len) + " bytes");
                s.dimensionsRecord = i;
                break;
            case rt::DefColWidth:
                s.defColWidthRecord = i;
                break;
            case rt::DefaultRowHeight:
                if (r.len >= 4)
                    s.defaultRowHeightRecord = i;
                break;
            case rt::ColInfo:
                if (r.len >= 8)
                    s.colInfos.push_back({le16(p), le16(p + 2), le16(p + 6)});
                s.colInfoRecords.push_back(i);
                break;
            default:
                inTable = r.type == rt::Row || r.type == rt::DbCell || isCellRecord(r.type)
                    || travelsWithCell(r.type) || (r.type == rt::Continue && previousInTable);
                break;
            }
        }
        if (inTable) {
            if (s.tableBegin < 0)
                s.tableBegin = i;
            // What stood between two records of the table belongs to it.
            for (int k : loose) {
                if (s.cells.empty())
                    s.beforeCells.push_back(k);
                else
                    s.cells.back().attached.push_back(k);
            }
            loose.clear();
            if (r.type == rt::Row) {
                if (r.len < 16)
                    damaged("a ROW record of " + std::to_string(r.len) + " bytes");
                const std::uint16_t row = le16(stream.payload(i));
                // If two ROW records have the same row number, the later one wins in rowAt; both
                // stay in rows.
                s.rowAt[row] = int(s.rows.size());
                s.rows.push_back({row, i, {}});
            } else if (isCellRecord(r.type)) {
                addCell(stream, stringCount, s, i);
            } else if (r.type != rt::DbCell) {
                if (s.cells.empty())
                    s.beforeCells.push_back(i);
                else
                    s.cells.back().attached.push_back(i);
            }
            lastTableRecord = i;
        } else if (s.tableBegin >= 0 && depth >= 1) {
            loose.push_back(i);
        }
        previousInTable = inTable;
    }
    // Sorts the index; where two records claim one cell, the later one wins.
    s.duplicateCells = s.cellAt.finish();
    if (s.tableBegin >= 0) {
        s.tableEnd = lastTableRecord + 1;
    } else {
        // With no table records, the empty range goes right after DIMENSIONS. Failing that, it
        // goes at the first WINDOW2, and failing both, at the last record of the sheet.
        int at = s.end - 1;
        if (s.dimensionsRecord >= 0) {
            at = s.dimensionsRecord + 1;
        } else {
            for (int i = s.bof + 1; i < s.end; ++i)
                if (stream.records[i].type == rt::Window2) {
                    at = i;
                    break;
                }
        }
        s.tableBegin = s.tableEnd = at;
    }
    return s;
}

namespace {

// Finds the first STRING record attached to a formula cell and joins it with the CONTINUE records
// that follow it both in the list and in the stream. For example, with attached {40, 41, 43}, 43
// is not joined because 42 is missing. A string that fails to parse gives empty text.
QString stringAfterFormula(const RecordStream& stream, const CellRec& c)
{
    for (std::size_t k = 0; k < c.attached.size(); ++k) {
        const int rec = c.attached[k];
        if (stream.records[rec].type != rt::String)
            continue;
        std::vector<PieceReader::Piece> pieces{{stream.payload(rec), stream.records[rec].len}};
        for (std::size_t m = k + 1; m < c.attached.size(); ++m) {
            const int next = c.attached[m];
            if (next != c.attached[m - 1] + 1 || stream.records[next].type != rt::Continue)
                break;
            pieces.push_back({stream.payload(next), stream.records[next].len});
        }
        try {
            PieceReader reader(std::move(pieces));
            return reader.string(true).text;
        } catch (const FormatError&) {
            return {};
        }
    }
    return {};
}

} // namespace

QString cellText(const RecordStream& stream, const StringTable& strings, const CellFormats& formats,
                 const CellRec& c, int sub)
{
    // `len` is only needed for LABEL and RSTRING, whose string is read up to the end of the
    // payload.
    int len = 0;
    const unsigned char* p = cellPayload(stream, c, &len);
    const std::uint16_t xf = le16(p + 4);
    switch (c.type) {
    case rt::LabelSst: {
        const std::uint32_t i = le32(p + 6);
        return i < strings.size() ? strings.text(i) : QString();
    }
    case rt::Label:
    case rt::RString: {
        // 8-bit characters in BIFF8 strings are the low bytes of UTF-16 (Latin-1), whatever the
        // CODEPAGE says.
        PieceReader reader({{p + 6, std::size_t(len - 6)}});
        return reader.string(true).text;
    }
    case rt::Rk:
        return formats.numberText(rkValue(le32(p + 6)), xf);
    case rt::MulRk: {
        // Each MULRK entry is an XF followed by an RK value at +2. For example, sub 2 starts at
        // p+16.
        const unsigned char* e = p + 4 + 6 * sub;
        return formats.numberText(rkValue(le32(e + 2)), le16(e));
    }
    case rt::Number:
        return formats.numberText(leDouble(p + 6), xf);
    case rt::Formula:
        // 0xFFFF in bytes 12-13 marks a result that is not a number. Byte 6 then says which kind:
        // 0 is a string held in the following STRING record, 1 is a boolean in byte 8, and 2 is an
        // error code in byte 8.
        if (le16(p + 12) != 0xFFFF)
            return formats.numberText(leDouble(p + 6), xf);
        switch (p[6]) {
        case 0: return stringAfterFormula(stream, c);
        case 1: return p[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case 2: return errorText(p[8]);
        default: return {};
        }
    case rt::BoolErr:
        // A nonzero byte 7 means byte 6 holds an error code rather than a boolean.
        if (p[7])
            return errorText(p[6]);
        return p[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return {};
    }
}

// A cell with no original record (record < 0) reads its own payload. Such a cell has no place in
// `stream`.
const unsigned char* cellPayload(const RecordStream& stream, const CellRec& c, int* len)
{
    if (c.record < 0) {
        if (len)
            *len = int(c.own.bytes().size());
        return reinterpret_cast<const unsigned char*>(c.own.bytes().constData());
    }
    if (len)
        *len = stream[c.record].len;
    return stream.payload(c.record);
}

std::uint16_t cellXf(const RecordStream& stream, const CellRec& c, int sub)
{
    const unsigned char* p = cellPayload(stream, c);
    switch (c.type) {
    case rt::MulRk:
        return le16(p + 4 + 6 * sub);
    case rt::MulBlank:
        // MULBLANK entries hold only a 2-byte XF each.
        return le16(p + 4 + 2 * sub);
    default:
        return le16(p + 4);
    }
}

std::optional<double> cellNumber(const RecordStream& stream, const CellRec& c, int sub)
{
    const unsigned char* p = cellPayload(stream, c);
    switch (c.type) {
    case rt::Rk:
        return rkValue(le32(p + 6));
    case rt::MulRk:
        return rkValue(le32(p + 4 + 6 * sub + 2));
    case rt::Number:
        return leDouble(p + 6);
    case rt::Formula:
        if (le16(p + 12) == 0xFFFF) // a text, boolean or error result
            return std::nullopt;
        return leDouble(p + 6);
    default:
        return std::nullopt;
    }
}

// Reads the value the same way cellNumber does, but takes the XF from the MULRK entry when there
// is one. It gives a date only when that XF's format is a date format, and date1904 picks which
// epoch serialDate counts from.
std::optional<QDate> cellDate(const RecordStream& stream, const CellFormats& formats,
                              const CellRec& c, int sub)
{
    const unsigned char* p = cellPayload(stream, c);
    std::uint16_t xf = le16(p + 4);
    double value = 0;
    switch (c.type) {
    case rt::Rk:
        value = rkValue(le32(p + 6));
        break;
    case rt::MulRk:
        xf = le16(p + 4 + 6 * sub);
        value = rkValue(le32(p + 4 + 6 * sub + 2));
        break;
    case rt::Number:
        value = leDouble(p + 6);
        break;
    case rt::Formula:
        if (le16(p + 12) == 0xFFFF) // a text, boolean or error result
            return std::nullopt;
        value = leDouble(p + 6);
        break;
    default:
        return std::nullopt;
    }
    if (!formats.isDate(xf))
        return std::nullopt;
    return serialDate(value, formats.date1904);
}

} // namespace corvelle::xls
