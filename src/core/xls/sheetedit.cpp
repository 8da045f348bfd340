// Changes to a worksheet's cells and column widths (see sheettable.h).

#include "core/xls/sheettable.h"

namespace corvelle::xls {

namespace {

QByteArray cellHead(int row, int col, std::uint16_t xf)
{
    QByteArray b;
    put16(b, std::uint32_t(row));
    put16(b, std::uint32_t(col));
    put16(b, xf);
    return b;
}

std::uint16_t newCellXf(const CellFormats& formats, const SheetTable& s, int col)
{
    for (const ColInfo& ci : s.colInfos)
        if (col >= ci.first && col <= ci.last)
            return ci.xf;
    return formats.defaultCellXf();
}

void touchRow(const RecordStream& stream, SheetTable& s, int row, int col)
{
    const auto it = s.rowAt.find(std::uint16_t(row));
    if (it == s.rowAt.end()) {
        std::uint16_t height = 0x00FF;
        if (s.defaultRowHeightRecord >= 0)
            height = le16(stream.payload(s.defaultRowHeightRecord) + 2);
        QByteArray b;
        put16(b, std::uint32_t(row));
        put16(b, std::uint32_t(col));
        put16(b, std::uint32_t(col + 1));
        put16(b, height);
        put16(b, 0);
        put16(b, 0);
        put16(b, 0x0100); // the always-set bit; no outline, default height
        put16(b, 0x000F);
        s.rowAt[std::uint16_t(row)] = int(s.rows.size());
        s.rows.push_back({std::uint16_t(row), -1, b});
        return;
    }
    RowRec& r = s.rows[it->second];
    if (r.record >= 0) {
        r.own = QByteArray(reinterpret_cast<const char*>(stream.payload(r.record)), stream.records[r.record].len);
        r.record = -1;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(r.own.constData());
    const std::uint16_t first = le16(p + 2);
    const std::uint16_t last = le16(p + 4);
    if (first == last) { // a row without cells so far
        set16(r.own, 2, std::uint32_t(col));
        set16(r.own, 4, std::uint32_t(col + 1));
    } else {
        set16(r.own, 2, std::min<std::uint32_t>(first, std::uint32_t(col)));
        set16(r.own, 4, std::max<std::uint32_t>(last, std::uint32_t(col + 1)));
    }
}

void touchDimensions(const RecordStream& stream, SheetTable& s, int row, int col)
{
    if (s.dimensionsRecord < 0)
        return;
    if (s.dimensions.isEmpty())
        s.dimensions = QByteArray(reinterpret_cast<const char*>(stream.payload(s.dimensionsRecord)),
                                  stream.records[s.dimensionsRecord].len);
    const auto* p = reinterpret_cast<const unsigned char*>(s.dimensions.constData());
    std::uint32_t rowFirst = le32(p), rowEnd = le32(p + 4);
    std::uint32_t colFirst = le16(p + 8), colEnd = le16(p + 10);
    const auto r = std::uint32_t(row);
    const auto c = std::uint32_t(col);
    if (rowEnd <= rowFirst || colEnd <= colFirst) {
        rowFirst = r;
        rowEnd = r + 1;
        colFirst = c;
        colEnd = c + 1;
    } else {
        rowFirst = std::min(rowFirst, r);
        rowEnd = std::max(rowEnd, r + 1);
        colFirst = std::min(colFirst, c);
        colEnd = std::max(colEnd, c + 1);
    }
    set32(s.dimensions, 0, rowFirst);
    set32(s.dimensions, 4, rowEnd);
    set16(s.dimensions, 8, colFirst);
    set16(s.dimensions, 10, colEnd);
}

// A run of columns [from, to] of a MULRK or MULBLANK record `c` (payload `p`) as a record of its
// own: RK or BLANK for one column.
CellRec multiPart(const CellRec& c, const unsigned char* p, int from, int to)
{
    const bool rk = c.type == rt::MulRk;
    const int each = rk ? 6 : 2;
    const int row = c.row;
    CellRec piece;
    piece.row = std::uint16_t(row);
    piece.firstCol = std::uint16_t(from);
    piece.lastCol = std::uint16_t(to);
    const unsigned char* e = p + 4 + each * (from - c.firstCol);
    if (from == to) {
        piece.type = rk ? rt::Rk : rt::Blank;
        QByteArray& own = piece.own.edit();
        own = cellHead(row, from, le16(e));
        if (rk)
            own.append(reinterpret_cast<const char*>(e + 2), 4);
    } else {
        piece.type = c.type;
        QByteArray& own = piece.own.edit();
        put16(own, std::uint32_t(row));
        put16(own, std::uint32_t(from));
        own.append(reinterpret_cast<const char*>(e), each * (to - from + 1));
        put16(own, std::uint32_t(to));
    }
    return piece;
}

void splitMulti(const RecordStream& stream, SheetTable& s, CellLoc loc, int col)
{
    CellRec& c = s.cells[loc.cell];
    int len = 0;
    const unsigned char* src = cellPayload(stream, c, &len);
    const QByteArray copy(reinterpret_cast<const char*>(src), len);
    const auto* p = reinterpret_cast<const unsigned char*>(copy.constData());
    const int row = c.row;
    const int first = c.firstCol;
    const int last = c.lastCol;
    auto part = [&](int from, int to) { return multiPart(c, p, from, to); };

    std::vector<CellRec> pieces;
    if (col > first)
        pieces.push_back(part(first, col - 1));
    if (col < last)
        pieces.push_back(part(col + 1, last));
    CellRec target = part(col, col);
    target.attached = std::move(c.attached);
    s.cells[loc.cell] = std::move(target);
    s.cellAt.set(cellKey(row, col), {loc.cell, 0});
    for (CellRec& piece : pieces) {
        const int idx = int(s.cells.size());
        for (int k = piece.firstCol; k <= piece.lastCol; ++k)
            s.cellAt.set(cellKey(row, k), {idx, k - piece.firstCol});
        s.cells.push_back(std::move(piece));
    }
}

// A sheet with two records for one cell reads as the later one. Before its cell table is written
// again (in row and column order, which may put the earlier record last), the cells a later
// record replaced leave the earlier one: a record all of whose cells were replaced is dropped,
// a MULRK or MULBLANK keeps the runs of columns still its own. A saved sheet then reads as the
// read one did, here and in other programs.
void dropShadowedCells(const RecordStream& stream, StringTable& strings, SheetTable& s)
{
    if (!s.duplicateCells)
        return;
    s.duplicateCells = false;
    const int count = int(s.cells.size());
    for (int idx = 0; idx < count; ++idx) {
        CellRec& c = s.cells[idx];
        std::vector<std::pair<int, int>> runs; // columns still read from this record
        for (int col = c.firstCol; col <= c.lastCol; ++col) {
            const std::optional<CellLoc> at = s.cellAt.find(cellKey(c.row, col));
            if (!at || at->cell != idx)
                continue;
            if (!runs.empty() && runs.back().second == col - 1)
                runs.back().second = col;
            else
                runs.emplace_back(col, col);
        }
        if (runs.size() == 1 && runs[0] == std::pair<int, int>(c.firstCol, c.lastCol))
            continue;
        if (runs.empty()) {
            if (c.type == rt::LabelSst)
                strings.drop(le32(cellPayload(stream, c) + 6));
            // The cached text of a formula goes with it; anything else that travelled with it stays.
            std::vector<int> kept;
            bool inString = false;
            for (int rec : c.attached) {
                const std::uint16_t t = stream.records[rec].type;
                inString = t == rt::String || (t == rt::Continue && inString);
                if (!inString || c.type != rt::Formula)
                    kept.push_back(rec);
            }
            c.attached = std::move(kept);
            c.dropped = true;
            continue;
        }
        // Only MULRK and MULBLANK cover several columns.
        int len = 0;
        const unsigned char* src = cellPayload(stream, c, &len);
        const QByteArray copy(reinterpret_cast<const char*>(src), len);
        const auto* p = reinterpret_cast<const unsigned char*>(copy.constData());
        std::vector<CellRec> pieces;
        for (const auto& [from, to] : runs)
            pieces.push_back(multiPart(c, p, from, to));
        pieces.front().attached = std::move(c.attached);
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const int at = k == 0 ? idx : int(s.cells.size());
            for (int col = pieces[k].firstCol; col <= pieces[k].lastCol; ++col)
                s.cellAt.set(cellKey(pieces[k].row, col), {at, col - pieces[k].firstCol});
            if (k == 0)
                s.cells[idx] = std::move(pieces[k]);
            else
                s.cells.push_back(std::move(pieces[k]));
        }
    }
    s.dirty = true; // written in its resolved form from now on
}

} // namespace

// Makes (row, col) a cell record of its own, ready to take new content: a cell inside a MULRK or
// MULBLANK is split out of it, the string it named is let go, the cached text of a formula goes
// (shared and array formula records stay). A missing cell is added with the column's format.
// Returns the cell's index; *xf is the format it has.
int prepareCell(const RecordStream& stream, StringTable& strings, const CellFormats& formats,
                SheetTable& s, int row, int col, std::uint16_t* xf)
{
    dropShadowedCells(stream, strings, s);
    if (const std::optional<CellLoc> found = s.cellAt.find(cellKey(row, col))) {
        if (s.cells[found->cell].type == rt::MulRk || s.cells[found->cell].type == rt::MulBlank)
            splitMulti(stream, s, *found, col);
        CellRec& c = s.cells[found->cell];
        *xf = le16(cellPayload(stream, c) + 4);
        // The old string first: when no other cell names it, its slot can take the new text.
        if (c.type == rt::LabelSst)
            strings.drop(le32(cellPayload(stream, c) + 6));
        if (c.type == rt::Formula) {
            std::vector<int> kept;
            bool inString = false;
            for (int rec : c.attached) {
                const std::uint16_t t = stream.records[rec].type;
                if (t == rt::String)
                    inString = true;
                else if (!(t == rt::Continue && inString))
                    inString = false;
                if (!inString)
                    kept.push_back(rec);
            }
            c.attached = std::move(kept);
        }
        touchRow(stream, s, row, col);
        return found->cell;
    }
    CellRec c;
    c.row = std::uint16_t(row);
    c.firstCol = c.lastCol = std::uint16_t(col);
    const int idx = int(s.cells.size());
    s.cellAt.set(cellKey(row, col), {idx, 0});
    s.cells.push_back(std::move(c));
    touchRow(stream, s, row, col);
    touchDimensions(stream, s, row, col);
    *xf = newCellXf(formats, s, col);
    return idx;
}

// Gives a cell prepared by prepareCell() its record: `body` is what follows row, column and XF.
void finishCell(SheetTable& s, int cell, std::uint16_t type, std::uint16_t xf,
                                const QByteArray& body)
{
    CellRec& c = s.cells[cell];
    c.type = type;
    c.record = -1;
    QByteArray& own = c.own.edit();
    own = cellHead(c.row, c.firstCol, xf);
    own.append(body);
    s.dirty = true;
}

void setColumnWidth(const RecordStream& stream, StringTable& strings, const CellFormats& formats,
                    SheetTable& s, int col, int width)
{
    dropShadowedCells(stream, strings, s);
    if (!s.colInfosChanged) {
        for (int rec : s.colInfoRecords)
            s.ownColInfos.emplace_back(reinterpret_cast<const char*>(stream.payload(rec)), stream.records[rec].len);
        s.colInfosChanged = true;
    }
    auto first = [](const QByteArray& b) { return le16(reinterpret_cast<const unsigned char*>(b.constData())); };
    auto last = [](const QByteArray& b) { return le16(reinterpret_cast<const unsigned char*>(b.constData()) + 2); };
    std::vector<QByteArray> out;
    bool done = false;
    for (const QByteArray& ci : s.ownColInfos) {
        if (ci.size() < 12 || col < first(ci) || col > last(ci)) {
            out.push_back(ci);
            continue;
        }
        // The column leaves the record's range; the rest keeps the record's settings.
        if (col > first(ci)) {
            QByteArray before = ci;
            set16(before, 2, std::uint32_t(col - 1));
            out.push_back(before);
        }
        QByteArray own = ci;
        set16(own, 0, std::uint32_t(col));
        set16(own, 2, std::uint32_t(col));
        set16(own, 4, std::uint32_t(width));
        set16(own, 8, le16(reinterpret_cast<const unsigned char*>(own.constData()) + 8) | 0x0002);
        out.push_back(own);
        if (col < last(ci)) {
            QByteArray after = ci;
            set16(after, 0, std::uint32_t(col + 1));
            out.push_back(after);
        }
        done = true;
    }
    if (!done) {
        QByteArray own;
        put16(own, std::uint32_t(col));
        put16(own, std::uint32_t(col));
        put16(own, std::uint32_t(width));
        put16(own, newCellXf(formats, s, col));
        put16(own, 0x0002); // fUserSet: the width was chosen, not the default
        put16(own, 0);
        out.push_back(own);
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](const QByteArray& a, const QByteArray& b) { return first(a) < first(b); });
    s.ownColInfos = std::move(out);
    s.dirty = true;
}

} // namespace corvelle::xls
