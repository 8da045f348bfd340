// A changed worksheet's substream written again (see sheettable.h).

#include "core/xls/sheettable.h"

namespace corvelle::xls {

namespace {

// Appends records as read to `out`; records that stood one after another in the stream go in
// one copy. Anything else written to `out` must come after flush().
class RecordCopier {
public:
    RecordCopier(const RecordStream& stream, QByteArray& out) : m_stream(stream), m_out(out) {}
    void copy(int rec)
    {
        const Record& r = m_stream.records[std::size_t(rec)];
        if (r.pos != m_to) {
            flush();
            m_from = m_to = r.pos;
        }
        m_to += kRecordHeader + r.len;
    }
    void flush()
    {
        if (m_to != m_from)
            m_out.append(m_stream.bytes.constData() + m_from, qsizetype(m_to - m_from));
        m_from = m_to = kNone;
    }
    // The size of `out` once the copies so far are flushed.
    qsizetype size() const { return m_out.size() + qsizetype(m_to - m_from); }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;
    const RecordStream& m_stream;
    QByteArray& m_out;
    std::uint32_t m_from = kNone;
    std::uint32_t m_to = kNone;
};

} // namespace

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
    RecordCopier copier(stream, out);
    auto copy = [&](int rec) {
        if (!replacedColInfo(rec))
            copier.copy(rec);
    };
    // A record of our own, after the copies so far.
    auto put = [&](std::uint16_t type, const QByteArray& payload) {
        copier.flush();
        putRecord(out, type, payload);
    };
    bool colInfosWritten = !s.colInfosChanged;
    auto writeColInfos = [&] {
        for (const QByteArray& ci : s.ownColInfos)
            put(rt::ColInfo, ci);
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
            indexAt = copier.size();
            QByteArray index(reinterpret_cast<const char*>(stream.payload(i)), 16);
            index.append(qsizetype(blocks.size() * 4), '\0');
            put(rt::Index, index);
        } else if (i == s.dimensionsRecord && !s.dimensions.isEmpty()) {
            put(rt::Dimensions, s.dimensions);
        } else {
            if (i == s.defColWidthRecord)
                defColWidthAt = copier.size();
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
        const qsizetype firstRowAt = copier.size();
        qsizetype firstRowEnd = firstRowAt;
        for (int r : blockRows) {
            const RowRec& row = s.rows[r];
            if (row.record >= 0)
                copy(row.record);
            else
                put(rt::Row, row.own);
            if (r == blockRows.front())
                firstRowEnd = copier.size();
        }
        // Where the cells of each row start (for a row without cells: where they would).
        std::vector<qsizetype> rowCellsAt(blockRows.size(), -1);
        std::size_t pending = 0;
        while (nextCell < cellOrder.size() && s.cells[cellOrder[nextCell]].row / 32 == block) {
            const CellRec& c = s.cells[cellOrder[nextCell++]];
            while (pending < blockRows.size() && s.rows[blockRows[pending]].row <= c.row)
                rowCellsAt[pending++] = copier.size();
            if (!c.dropped) {
                if (c.record >= 0)
                    copy(c.record);
                else
                    put(c.type, c.own.bytes());
            }
            for (int rec : c.attached)
                copy(rec);
        }
        while (pending < blockRows.size())
            rowCellsAt[pending++] = copier.size();

        const auto dbCellAt = std::uint32_t(copier.size());
        QByteArray db;
        put32(db, blockRows.empty() ? 0 : std::uint32_t(dbCellAt - firstRowAt));
        for (std::size_t k = 0; k < rowCellsAt.size(); ++k) {
            const qsizetype from = k == 0 ? firstRowEnd : rowCellsAt[k - 1];
            put16(db, std::uint32_t(rowCellsAt[k] - from) & 0xFFFF);
        }
        put(rt::DbCell, db);
        dbCells.push_back(dbCellAt - std::uint32_t(base));
    }

    for (int i = s.tableEnd; i < s.end; ++i)
        copy(i);
    copier.flush();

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
