// A changed worksheet's substream written again (see sheettable.h).

#include "store/xls/sheettable.h"

namespace corvelle::xls {

void writeSheetTable(const RecordStream& stream, const SheetTable& s, QByteArray& out, qsizetype base)
{
    // Cells in row and column order, rows in order, grouped in blocks of 32 rows.
    std::vector<int> cellOrder(s.cells.size());
    for (std::size_t i = 0; i < cellOrder.size(); ++i)
        cellOrder[i] = int(i);
    auto cellBefore = [&](int a, int b) {
        const CellRec& x = s.cells[a];
        const CellRec& y = s.cells[b];
        return x.row != y.row ? x.row < y.row : x.firstCol < y.firstCol;
    };
    // Cells read from the file are usually in order already and new ones come at the end: sort
    // what follows the ordered start and merge it in (stable, like sorting the whole).
    const auto ordered = std::is_sorted_until(cellOrder.begin(), cellOrder.end(), cellBefore);
    if (ordered != cellOrder.end()) {
        std::stable_sort(ordered, cellOrder.end(), cellBefore);
        std::inplace_merge(cellOrder.begin(), ordered, cellOrder.end(), cellBefore);
    }
    std::vector<int> rowOrder(s.rows.size());
    for (std::size_t i = 0; i < rowOrder.size(); ++i)
        rowOrder[i] = int(i);
    auto rowBefore = [&](int a, int b) { return s.rows[a].row < s.rows[b].row; };
    if (!std::is_sorted(rowOrder.begin(), rowOrder.end(), rowBefore))
        std::stable_sort(rowOrder.begin(), rowOrder.end(), rowBefore);

    int rowMin = -1;
    int rowMax = -1;
    std::vector<bool> hasBlock(kMaxRows / 32);
    auto seeRow = [&](int row) {
        rowMin = rowMin < 0 ? row : std::min(rowMin, row);
        rowMax = std::max(rowMax, row);
        hasBlock[std::size_t(row / 32)] = true;
    };
    for (const RowRec& r : s.rows)
        seeRow(r.row);
    for (const CellRec& c : s.cells)
        seeRow(c.row);
    std::vector<int> blocks;
    for (std::size_t b = 0; b < hasBlock.size(); ++b)
        if (hasBlock[b])
            blocks.push_back(int(b));

    // Changed column widths: every COLINFO record read gives way to the new list.
    auto replacedColInfo = [&](int rec) {
        return s.colInfosChanged
            && std::binary_search(s.colInfoRecords.begin(), s.colInfoRecords.end(), rec);
    };
    auto copy = [&](int rec) {
        if (!replacedColInfo(rec))
            stream.copy(rec, out);
    };
    bool colInfosWritten = !s.colInfosChanged;
    auto writeColInfos = [&] {
        for (const QByteArray& ci : s.ownColInfos)
            putRecord(out, rt::ColInfo, ci);
        colInfosWritten = true;
    };
    const std::uint32_t sheetStart = std::uint32_t(out.size() - base);
    const std::uint32_t shift = sheetStart - stream.records[s.bof].pos;

    qsizetype indexAt = -1;
    qsizetype defColWidthAt = -1;
    for (int i = s.bof; i < s.tableBegin; ++i) {
        if (!colInfosWritten && (replacedColInfo(i) || i == s.dimensionsRecord))
            writeColInfos();
        if (i == s.indexRecord) {
            indexAt = out.size();
            QByteArray index(reinterpret_cast<const char*>(stream.payload(i)), 16);
            index.append(qsizetype(blocks.size() * 4), '\0');
            putRecord(out, rt::Index, index);
        } else if (i == s.dimensionsRecord && !s.dimensions.isEmpty()) {
            putRecord(out, rt::Dimensions, s.dimensions);
        } else {
            if (i == s.defColWidthRecord)
                defColWidthAt = out.size();
            copy(i);
        }
    }
    if (!colInfosWritten)
        writeColInfos();
    for (int rec : s.beforeCells)
        copy(rec);

    std::vector<std::uint32_t> dbCells;
    std::size_t nextCell = 0;
    std::size_t nextRow = 0;
    for (int block : blocks) {
        std::vector<int> blockRows;
        while (nextRow < rowOrder.size() && s.rows[rowOrder[nextRow]].row / 32 == block)
            blockRows.push_back(rowOrder[nextRow++]);
        const qsizetype firstRowAt = out.size();
        qsizetype firstRowEnd = firstRowAt;
        for (int r : blockRows) {
            const RowRec& row = s.rows[r];
            if (row.record >= 0)
                copy(row.record);
            else
                putRecord(out, rt::Row, row.own);
            if (r == blockRows.front())
                firstRowEnd = out.size();
        }
        // Where the cells of each row start (for a row without cells: where they would).
        std::vector<qsizetype> rowCellsAt(blockRows.size(), -1);
        std::size_t pending = 0;
        while (nextCell < cellOrder.size() && s.cells[cellOrder[nextCell]].row / 32 == block) {
            const CellRec& c = s.cells[cellOrder[nextCell++]];
            while (pending < blockRows.size() && s.rows[blockRows[pending]].row <= c.row)
                rowCellsAt[pending++] = out.size();
            if (!c.dropped) {
                if (c.record >= 0)
                    copy(c.record);
                else
                    putRecord(out, c.type, c.own);
            }
            for (int rec : c.attached)
                copy(rec);
        }
        while (pending < blockRows.size())
            rowCellsAt[pending++] = out.size();

        const auto dbCellAt = std::uint32_t(out.size());
        QByteArray db;
        put32(db, blockRows.empty() ? 0 : std::uint32_t(dbCellAt - firstRowAt));
        for (std::size_t k = 0; k < rowCellsAt.size(); ++k) {
            const qsizetype from = k == 0 ? firstRowEnd : rowCellsAt[k - 1];
            put16(db, std::uint32_t(rowCellsAt[k] - from) & 0xFFFF);
        }
        putRecord(out, rt::DbCell, db);
        dbCells.push_back(dbCellAt - std::uint32_t(base));
    }

    for (int i = s.tableEnd; i < s.end; ++i)
        copy(i);

    if (indexAt >= 0) {
        const qsizetype p = indexAt + 4;
        set32(out, p + 4, rowMin < 0 ? 0 : std::uint32_t(rowMin));
        set32(out, p + 8, rowMin < 0 ? 0 : std::uint32_t(rowMax + 1));
        const std::uint32_t oldIbXf = le32(stream.payload(s.indexRecord) + 12);
        set32(out, p + 12, defColWidthAt >= 0 ? std::uint32_t(defColWidthAt - base)
                                              : (oldIbXf ? oldIbXf + shift : 0));
        for (std::size_t k = 0; k < dbCells.size(); ++k)
            set32(out, p + 16 + qsizetype(4 * k), dbCells[k]);
    }
}

} // namespace corvelle::xls
