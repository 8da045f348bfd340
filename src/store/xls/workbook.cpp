#include "store/xls/workbook.h"

#include "store/xls/blankworkbook.h"
#include "store/xls/bufferpool.h"
#include "store/xls/cellformat.h"
#include "store/xls/compoundfile.h"
#include "store/xls/records.h"
#include "store/xls/recordstream.h"
#include "store/xls/sharedstrings.h"
#include "store/xls/stringtable.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvelle::xls {

namespace {

using Kind = FormatError::Kind;

struct ColInfo {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t xf;
};

// One cell record (MULRK and MULBLANK cover several columns) and the records that travel with
// it in the cell table (STRING, SHRFMLA, ARRAY, TABLE, anything unknown).
struct CellRec {
    std::uint16_t type = 0;
    std::uint16_t row = 0;
    std::uint16_t firstCol = 0;
    std::uint16_t lastCol = 0;
    int record = -1; // the original record while unchanged
    QByteArray own;  // the payload once changed
    std::vector<int> attached;
    bool dropped = false; // a later record holds all its cells: not written back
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

// A substream named by a BOUNDSHEET8 record. Only worksheets get their cells read.
struct Sheet {
    QString name;
    int boundSheetRecord = -1;
    std::uint8_t kind = 0; // 0 = worksheet (dialog sheets too), 1 = macro, 2 = chart, 6 = VBA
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

bool travelsWithCell(std::uint16_t type)
{
    return type == rt::String || type == rt::ShrFmla || type == rt::Array || type == rt::Table;
}

// A number format's code. Some writers give a character count larger than the record holds;
// other readers take the characters that are there, and so do we: a format only changes how a
// number looks, and the record itself goes back to the file as it was read.
QString formatString(const unsigned char* p, std::size_t size)
{
    try {
        PieceReader reader({{p, size}});
        return reader.string(true).text;
    } catch (const FormatError&) {
    }
    const std::size_t count = le16(p);
    const bool wide = (p[2] & 0x01) != 0;
    std::size_t at = 3 + ((p[2] & 0x08) ? 2 : 0) + ((p[2] & 0x04) ? 4 : 0);
    QString text;
    for (std::size_t k = 0; k < count && at + (wide ? 2 : 1) <= size; ++k, at += wide ? 2 : 1)
        text.append(QChar(wide ? le16(p + at) : p[at]));
    return text;
}

// A file from Excel 4 or older is a bare BIFF2, BIFF3 or BIFF4 stream with no compound file
// around it: its first record is a BOF of one of those versions for a worksheet, chart, macro
// sheet or (BIFF4) workbook.
void refuseBareOldWorkbook(const QByteArray& file)
{
    if (file.size() < 8)
        return;
    const auto* p = reinterpret_cast<const unsigned char*>(file.constData());
    const std::uint16_t type = le16(p);
    const std::uint16_t len = le16(p + 2);
    const std::uint16_t kind = le16(p + 6);
    if ((type == rt::BofBiff2 || type == rt::BofBiff3 || type == rt::BofBiff4) && len >= 4
        && len <= 16 && (kind == 0x0010 || kind == 0x0020 || kind == 0x0040 || kind == 0x0100))
        throw FormatError(Kind::OldFormat, "the file is a BIFF2-4 workbook (Excel 4 or older), "
                                           "not a BIFF8 one in a compound file");
}

} // namespace

struct Workbook::Impl {
    CompoundFile file;
    // The file as read (shared with the caller's copy while it keeps one), and later the file
    // as written: serialize() builds the compound file in this memory once no one else holds it.
    mutable QByteArray fileBuffer;
    std::size_t workbookEntry = 0;
    RecordStream stream;
    int globalsEof = -1;

    std::vector<Sheet> sheets;   // every BOUNDSHEET8 entry
    std::vector<int> worksheets; // indices into sheets

    StringTable strings;

    bool date1904 = false;
    std::vector<bool> xfIsDate;
    int dateXf = -1; // the first cell XF that shows "yyyy/mm/dd"
    int boldXf = -1; // the first cell XF with a bold font and the General format
    bool modified = false;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // The big buffers serve the next access.
        stream.bytes = QByteArray();
        strings.release();
        giveBackBuffer(std::move(fileBuffer));
        for (CompoundEntry& e : file.entries)
            giveBackBuffer(std::move(e.data));
    }

    const unsigned char* payload(int rec) const
    {
        return stream.payload(rec);
    }
    const unsigned char* cellPayload(const CellRec& c, int* len = nullptr) const
    {
        if (c.record < 0) {
            if (len)
                *len = int(c.own.size());
            return reinterpret_cast<const unsigned char*>(c.own.constData());
        }
        if (len)
            *len = stream.records[c.record].len;
        return payload(c.record);
    }

    void read();
    void readGlobals();
    void locateSheets();
    void readWorksheet(Sheet& s);
    void addCell(Sheet& s, int rec);
    QString numberText(double v, std::uint16_t xf) const;
    QString stringAfterFormula(const CellRec& c) const;
    QString text(const CellRec& c, int sub) const;

    int prepareCell(Sheet& s, int row, int col, std::uint16_t* xf);
    void finishCell(Sheet& s, int cell, std::uint16_t type, std::uint16_t xf, const QByteArray& body);
    void setText(Sheet& s, int row, int col, const QString& text);
    void setColumnWidth(Sheet& s, int col, int width);
    void splitMulti(Sheet& s, CellLoc loc, int col);
    void dropShadowedCells(Sheet& s);
    std::uint16_t newCellXf(const Sheet& s, int col) const;
    void touchRow(Sheet& s, int row, int col);
    void touchDimensions(Sheet& s, int row, int col);

    void buildStream(QByteArray& out, qsizetype base) const;
    void writeSheet(const Sheet& s, QByteArray& out, qsizetype base) const;
};

// ---------------------------------------------------------------------------------------------
// Reading

void Workbook::Impl::readGlobals()
{
    if (stream.records.empty())
        damaged("the Workbook stream is empty");
    const Record& first = stream.records[0];
    if (first.type == rt::BofBiff2 || first.type == rt::BofBiff3 || first.type == rt::BofBiff4)
        throw FormatError(Kind::OldFormat, "the workbook is in a BIFF2-4 format, not BIFF8");
    if (first.type != rt::Bof || first.len < 4)
        damaged("the Workbook stream does not start with a BOF record");
    if (le16(payload(0)) != kBiff8Version)
        throw FormatError(Kind::OldFormat, "the workbook is not in the BIFF8 format (BOF version "
                                               + hex(le16(payload(0))) + ")");
    if (le16(payload(0) + 2) != kBofGlobals)
        damaged("the Workbook stream does not start with the workbook globals");

    std::vector<std::uint16_t> xfFormats;
    std::vector<std::uint16_t> xfFonts;
    std::vector<bool> xfIsStyle;
    std::vector<std::uint16_t> fontWeights;
    QHash<int, QString> formats;
    const int n = int(stream.records.size());
    for (int i = 1; i < n && globalsEof < 0; ++i) {
        const Record& r = stream.records[i];
        const unsigned char* p = payload(i);
        switch (r.type) {
        case rt::Eof:
            globalsEof = i;
            break;
        case rt::FilePass:
            throw FormatError(Kind::Encrypted, "the workbook is password protected (FILEPASS)");
        case rt::Bof:
            damaged("a BOF record inside the workbook globals");
        case rt::BoundSheet8: {
            if (r.len < 8)
                damaged("a BOUNDSHEET8 record of " + std::to_string(r.len) + " bytes");
            Sheet s;
            s.boundSheetRecord = i;
            s.kind = p[5];
            PieceReader name({{p + 6, std::size_t(r.len - 6)}});
            s.name = name.string(false).text;
            sheets.push_back(std::move(s));
            break;
        }
        case rt::Sst:
            i = strings.read(stream, i) - 1;
            break;
        case rt::ExtSst:
            strings.readExtSst(stream, i);
            break;
        case rt::DateMode:
            date1904 = r.len >= 2 && le16(p) == 1;
            break;
        case rt::Format:
            if (r.len < 5)
                damaged("a FORMAT record of " + std::to_string(r.len) + " bytes");
            formats.insert(le16(p), formatString(p + 2, std::size_t(r.len - 2)));
            break;
        case rt::Xf:
            if (r.len < 4)
                damaged("an XF record of " + std::to_string(r.len) + " bytes");
            xfFonts.push_back(le16(p));
            xfFormats.push_back(le16(p + 2));
            xfIsStyle.push_back(r.len >= 6 && (le16(p + 4) & 0x0004) != 0);
            break;
        case rt::Font:
            fontWeights.push_back(r.len >= 8 ? le16(p + 6) : 400);
            break;
        default:
            break;
        }
    }
    if (globalsEof < 0)
        damaged("the workbook globals have no EOF record");
    xfIsDate.reserve(xfFormats.size());
    for (std::uint16_t id : xfFormats) {
        const auto f = formats.constFind(id);
        xfIsDate.push_back(isBuiltinDateFormat(id) || (f != formats.cend() && isDateFormatString(*f)));
    }
    for (std::size_t x = 0; x < xfFormats.size() && (dateXf < 0 || boldXf < 0); ++x) {
        if (xfIsStyle[x])
            continue;
        const auto f = formats.constFind(xfFormats[x]);
        if (dateXf < 0 && f != formats.cend()
            && f->compare(QStringLiteral("yyyy/mm/dd"), Qt::CaseInsensitive) == 0)
            dateXf = int(x);
        // Font index 4 does not exist: the fifth FONT record is font 5.
        const std::size_t font = xfFonts[x] < 4 ? xfFonts[x] : std::size_t(xfFonts[x]) - 1;
        const bool general = xfFormats[x] == 0
            || (f != formats.cend() && f->compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0);
        if (boldXf < 0 && general && font < fontWeights.size() && fontWeights[font] >= 700)
            boldXf = int(x);
    }
}

void Workbook::Impl::locateSheets()
{
    // Substreams in stream order, so that each is scanned once.
    std::vector<int> order(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        Sheet& s = sheets[i];
        order[i] = int(i);
        const std::uint32_t at = le32(payload(s.boundSheetRecord));
        const int bof = stream.recordAt(at);
        if (bof < 0 || bof <= globalsEof)
            damaged("sheet \"" + s.name.toStdString() + "\" is said to start at offset "
                    + std::to_string(at) + ", where no sheet record begins");
        s.bof = bof;
        if (stream[bof].type != rt::Bof)
            damaged("sheet \"" + s.name.toStdString() + "\" does not start with a BOF record");
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return sheets[a].bof < sheets[b].bof; });
    int scannedTo = globalsEof + 1;
    for (int idx : order) {
        Sheet& s = sheets[idx];
        if (s.bof < scannedTo)
            damaged("sheet \"" + s.name.toStdString() + "\" starts inside another sheet");
        int depth = 0;
        for (int i = s.bof; i < int(stream.records.size()); ++i) {
            if (stream.records[i].type == rt::Bof) {
                ++depth;
            } else if (stream.records[i].type == rt::Eof && --depth == 0) {
                s.end = i + 1;
                break;
            }
        }
        if (s.end < 0)
            damaged("sheet \"" + s.name.toStdString() + "\" has no EOF record");
        scannedTo = s.end;
    }
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].kind == 0)
            worksheets.push_back(int(i));
}

void Workbook::Impl::addCell(Sheet& s, int rec)
{
    const Record& r = stream.records[rec];
    const unsigned char* p = payload(rec);
    auto tooShort = [&] {
        damaged("cell record " + hex(r.type) + " at offset " + std::to_string(r.pos) + " is only "
                + std::to_string(r.len) + " bytes long");
    };
    if (r.len < 6)
        tooShort();
    CellRec c;
    c.type = r.type;
    c.record = rec;
    c.row = le16(p);
    c.firstCol = c.lastCol = le16(p + 2);
    switch (r.type) {
    case rt::LabelSst:
        if (r.len < 10)
            tooShort();
        if (le32(p + 6) >= strings.size())
            damaged("a LABELSST cell refers to string " + std::to_string(le32(p + 6)) + " of "
                    + std::to_string(strings.size()));
        break;
    case rt::Label:
    case rt::RString: {
        if (r.len < 9)
            tooShort();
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
        if (r.len < 6 + each || (r.len - 6) % each != 0)
            damaged(std::string(r.type == rt::MulRk ? "a MULRK" : "a MULBLANK") + " record of "
                    + std::to_string(r.len) + " bytes");
        const int count = (r.len - 6) / each;
        if (c.firstCol + count - 1 >= kMaxColumns)
            damaged("a cell record runs past the last column");
        c.lastCol = std::uint16_t(c.firstCol + count - 1);
        break;
    }
    default:
        break;
    }
    const int idx = int(s.cells.size());
    for (int col = c.firstCol; col <= c.lastCol; ++col)
        s.cellAt.append(cellKey(c.row, col), {idx, col - c.firstCol});
    s.cells.push_back(std::move(c));
}

void Workbook::Impl::readWorksheet(Sheet& s)
{
    int depth = 0;
    int lastTableRecord = -1;
    bool previousInTable = false;
    std::vector<int> loose; // records inside the table range not yet known to be inside it
    std::size_t cellRecords = 0;
    for (int i = s.bof; i < s.end; ++i)
        cellRecords += isCellRecord(stream.records[i].type) ? 1 : 0;
    s.cells.reserve(cellRecords);
    s.cellAt.reserve(cellRecords);
    for (int i = s.bof; i < s.end; ++i) {
        const Record& r = stream.records[i];
        if (r.type == rt::Bof) {
            ++depth;
            if (depth == 1)
                continue;
        } else if (r.type == rt::Eof) {
            --depth;
        }
        const bool top = depth == 1 && r.type != rt::Eof;
        bool inTable = false;
        if (top) {
            const unsigned char* p = payload(i);
            switch (r.type) {
            case rt::Index:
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
            for (int k : loose)
                (s.cells.empty() ? s.beforeCells : s.cells.back().attached).push_back(k);
            loose.clear();
            if (r.type == rt::Row) {
                if (r.len < 16)
                    damaged("a ROW record of " + std::to_string(r.len) + " bytes");
                const std::uint16_t row = le16(payload(i));
                s.rowAt[row] = int(s.rows.size());
                s.rows.push_back({row, i, {}});
            } else if (isCellRecord(r.type)) {
                addCell(s, i);
            } else if (r.type != rt::DbCell) {
                (s.cells.empty() ? s.beforeCells : s.cells.back().attached).push_back(i);
            }
            lastTableRecord = i;
        } else if (s.tableBegin >= 0 && depth >= 1) {
            loose.push_back(i);
        }
        previousInTable = inTable;
    }
    s.duplicateCells = s.cellAt.finish();
    if (s.tableBegin >= 0) {
        s.tableEnd = lastTableRecord + 1;
    } else {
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
}

QString Workbook::Impl::numberText(double v, std::uint16_t xf) const
{
    if (xf < xfIsDate.size() && xfIsDate[xf]) {
        QString date = serialDateText(v, date1904);
        if (!date.isEmpty())
            return date;
    }
    return generalNumberText(v);
}

QString Workbook::Impl::stringAfterFormula(const CellRec& c) const
{
    for (std::size_t k = 0; k < c.attached.size(); ++k) {
        const int rec = c.attached[k];
        if (stream.records[rec].type != rt::String)
            continue;
        std::vector<PieceReader::Piece> pieces{{payload(rec), stream.records[rec].len}};
        for (std::size_t m = k + 1; m < c.attached.size(); ++m) {
            const int next = c.attached[m];
            if (next != c.attached[m - 1] + 1 || stream.records[next].type != rt::Continue)
                break;
            pieces.push_back({payload(next), stream.records[next].len});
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

QString Workbook::Impl::text(const CellRec& c, int sub) const
{
    int len = 0;
    const unsigned char* p = cellPayload(c, &len);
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
        return numberText(rkValue(le32(p + 6)), xf);
    case rt::MulRk: {
        const unsigned char* e = p + 4 + 6 * sub;
        return numberText(rkValue(le32(e + 2)), le16(e));
    }
    case rt::Number:
        return numberText(leDouble(p + 6), xf);
    case rt::Formula:
        if (le16(p + 12) != 0xFFFF)
            return numberText(leDouble(p + 6), xf);
        switch (p[6]) {
        case 0: return stringAfterFormula(c);
        case 1: return p[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case 2: return errorText(p[8]);
        default: return {};
        }
    case rt::BoolErr:
        if (p[7])
            return errorText(p[6]);
        return p[6] ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Writing cells

namespace {

QByteArray cellHead(int row, int col, std::uint16_t xf)
{
    QByteArray b;
    put16(b, std::uint32_t(row));
    put16(b, std::uint32_t(col));
    put16(b, xf);
    return b;
}

} // namespace

std::uint16_t Workbook::Impl::newCellXf(const Sheet& s, int col) const
{
    for (const ColInfo& ci : s.colInfos)
        if (col >= ci.first && col <= ci.last)
            return ci.xf;
    return xfIsDate.size() > 15 ? 15 : 0;
}

void Workbook::Impl::touchRow(Sheet& s, int row, int col)
{
    const auto it = s.rowAt.find(std::uint16_t(row));
    if (it == s.rowAt.end()) {
        std::uint16_t height = 0x00FF;
        if (s.defaultRowHeightRecord >= 0)
            height = le16(payload(s.defaultRowHeightRecord) + 2);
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
        r.own = QByteArray(reinterpret_cast<const char*>(payload(r.record)), stream.records[r.record].len);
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

void Workbook::Impl::touchDimensions(Sheet& s, int row, int col)
{
    if (s.dimensionsRecord < 0)
        return;
    if (s.dimensions.isEmpty())
        s.dimensions = QByteArray(reinterpret_cast<const char*>(payload(s.dimensionsRecord)),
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

namespace {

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
        piece.own = cellHead(row, from, le16(e));
        if (rk)
            piece.own.append(reinterpret_cast<const char*>(e + 2), 4);
    } else {
        piece.type = c.type;
        put16(piece.own, std::uint32_t(row));
        put16(piece.own, std::uint32_t(from));
        piece.own.append(reinterpret_cast<const char*>(e), each * (to - from + 1));
        put16(piece.own, std::uint32_t(to));
    }
    return piece;
}

} // namespace

void Workbook::Impl::splitMulti(Sheet& s, CellLoc loc, int col)
{
    CellRec& c = s.cells[loc.cell];
    int len = 0;
    const unsigned char* src = cellPayload(c, &len);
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
void Workbook::Impl::dropShadowedCells(Sheet& s)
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
                strings.drop(le32(cellPayload(c) + 6));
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
        const unsigned char* src = cellPayload(c, &len);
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

// Makes (row, col) a cell record of its own, ready to take new content: a cell inside a MULRK or
// MULBLANK is split out of it, the string it named is let go, the cached text of a formula goes
// (shared and array formula records stay). A missing cell is added with the column's format.
// Returns the cell's index; *xf is the format it has.
int Workbook::Impl::prepareCell(Sheet& s, int row, int col, std::uint16_t* xf)
{
    dropShadowedCells(s);
    if (const std::optional<CellLoc> found = s.cellAt.find(cellKey(row, col))) {
        if (s.cells[found->cell].type == rt::MulRk || s.cells[found->cell].type == rt::MulBlank)
            splitMulti(s, *found, col);
        CellRec& c = s.cells[found->cell];
        *xf = le16(cellPayload(c) + 4);
        // The old string first: when no other cell names it, its slot can take the new text.
        if (c.type == rt::LabelSst)
            strings.drop(le32(cellPayload(c) + 6));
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
        touchRow(s, row, col);
        return found->cell;
    }
    CellRec c;
    c.row = std::uint16_t(row);
    c.firstCol = c.lastCol = std::uint16_t(col);
    const int idx = int(s.cells.size());
    s.cellAt.set(cellKey(row, col), {idx, 0});
    s.cells.push_back(std::move(c));
    touchRow(s, row, col);
    touchDimensions(s, row, col);
    *xf = newCellXf(s, col);
    return idx;
}

// Gives a cell prepared by prepareCell() its record: `body` is what follows row, column and XF.
void Workbook::Impl::finishCell(Sheet& s, int cell, std::uint16_t type, std::uint16_t xf,
                                const QByteArray& body)
{
    CellRec& c = s.cells[cell];
    c.type = type;
    c.record = -1;
    c.own = cellHead(c.row, c.firstCol, xf);
    c.own.append(body);
    s.dirty = true;
    modified = true;
}

void Workbook::Impl::setText(Sheet& s, int row, int col, const QString& value)
{
    std::uint16_t xf = 0;
    const int cell = prepareCell(s, row, col, &xf);
    QByteArray body;
    put32(body, std::uint32_t(strings.take(value)));
    finishCell(s, cell, rt::LabelSst, xf, body);
}

void Workbook::Impl::setColumnWidth(Sheet& s, int col, int width)
{
    dropShadowedCells(s);
    if (!s.colInfosChanged) {
        for (int rec : s.colInfoRecords)
            s.ownColInfos.emplace_back(reinterpret_cast<const char*>(payload(rec)), stream.records[rec].len);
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
        put16(own, newCellXf(s, col));
        put16(own, 0x0002); // fUserSet: the width was chosen, not the default
        put16(own, 0);
        out.push_back(own);
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](const QByteArray& a, const QByteArray& b) { return first(a) < first(b); });
    s.ownColInfos = std::move(out);
    s.dirty = true;
    modified = true;
}

// ---------------------------------------------------------------------------------------------
// Writing the stream

// Appends the Workbook stream to `out`, where it starts at `base`.
void Workbook::Impl::buildStream(QByteArray& out, qsizetype base) const
{
    // Where the next record will stand in the stream.
    auto streamPos = [&] { return std::uint32_t(out.size() - base); };
    auto copy = [&](int rec) { stream.copy(rec, out); };

    auto writeSst = [&] { strings.write(out, streamPos()); };

    std::vector<std::pair<qsizetype, std::uint32_t>> sheetOffsets; // where to patch, old offset
    for (int i = 0; i <= globalsEof; ++i) {
        if (strings.changed()) {
            if (i == strings.record()) {
                writeSst();
                i = strings.end() - 1;
                continue;
            }
            if (i == strings.extSstRecord())
                continue;
            if (i == globalsEof && strings.record() < 0)
                writeSst();
        }
        if (stream.records[i].type == rt::BoundSheet8)
            sheetOffsets.emplace_back(out.size() + 4, le32(payload(i)));
        const qsizetype start = out.size();
        copy(i);
        if (i == strings.record() && strings.fileRefTotal() != strings.refTotal())
            set32(out, start + 4, strings.refTotal()); // same strings, other cells naming them
    }

    std::unordered_map<int, int> sheetAtRecord;
    for (std::size_t k = 0; k < sheets.size(); ++k)
        sheetAtRecord[sheets[k].bof] = int(k);
    std::unordered_map<std::uint32_t, std::uint32_t> movedTo;
    std::uint32_t shift = 0;
    const int n = int(stream.records.size());
    for (int i = globalsEof + 1; i < n;) {
        const auto at = sheetAtRecord.find(i);
        if (at != sheetAtRecord.end()) {
            const Sheet& s = sheets[at->second];
            movedTo[stream.records[i].pos] = streamPos();
            shift = streamPos() - stream.records[i].pos;
            if (s.dirty) {
                writeSheet(s, out, base);
                i = s.end;
                continue;
            }
        }
        const qsizetype start = out.size();
        copy(i);
        if (stream.records[i].type == rt::Index && stream.records[i].len >= 16 && shift != 0) {
            // An unchanged sheet that moved: its DBCELL and DEFCOLWIDTH positions move with it.
            const auto* p = reinterpret_cast<const unsigned char*>(out.constData() + start + 4);
            if (const std::uint32_t ibXf = le32(p + 12))
                set32(out, start + 4 + 12, ibXf + shift);
            for (int k = 16; k + 4 <= stream.records[i].len; k += 4)
                set32(out, start + 4 + k, le32(p + k) + shift);
        }
        ++i;
    }
    stream.copyTail(out);

    for (const auto& [patchAt, old] : sheetOffsets) {
        const auto it = movedTo.find(old);
        if (it != movedTo.end())
            set32(out, patchAt, it->second);
    }
}

void Workbook::Impl::writeSheet(const Sheet& s, QByteArray& out, qsizetype base) const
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
            QByteArray index(reinterpret_cast<const char*>(payload(i)), 16);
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
        const std::uint32_t oldIbXf = le32(payload(s.indexRecord) + 12);
        set32(out, p + 12, defColWidthAt >= 0 ? std::uint32_t(defColWidthAt - base)
                                              : (oldIbXf ? oldIbXf + shift : 0));
        for (std::size_t k = 0; k < dbCells.size(); ++k)
            set32(out, p + 16 + qsizetype(4 * k), dbCells[k]);
    }
}

// ---------------------------------------------------------------------------------------------
// The public face

namespace {

void checkPlace(int sheet, int sheets, int row, int column)
{
    if (sheet < 0 || sheet >= sheets)
        throw std::out_of_range("no worksheet " + std::to_string(sheet));
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column)
                                + ") is outside the sheet");
}

} // namespace

Workbook::Workbook(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

Workbook Workbook::parse(const QByteArray& fileBytes)
{
    refuseBareOldWorkbook(fileBytes);
    auto d = std::make_unique<Impl>();
    d->file = CompoundFile::read(fileBytes);
    // "Book" is the stream name of BIFF5, but some writers put BIFF8 under it too: the BOF
    // record's version decides, and the name stays as it was on save.
    const CompoundEntry* wb = d->file.findStream("Workbook");
    if (!wb)
        wb = d->file.findStream("Book");
    if (!wb)
        throw FormatError(Kind::NoWorkbookStream, "the compound file has no \"Workbook\" stream");
    d->workbookEntry = std::size_t(wb - d->file.entries.data());
    d->stream.bytes = wb->data;
    d->read();
    d->fileBuffer = fileBytes;
    return Workbook(std::move(d));
}

void Workbook::Impl::read()
{
    Impl* d = this;
    // The version first: an older format is refused as such even when its records would not
    // split as BIFF8 ones do.
    const auto* head = reinterpret_cast<const unsigned char*>(stream.bytes.constData());
    if (stream.bytes.size() >= 8 && le16(head) == rt::Bof && le16(head + 2) >= 4
        && le16(head + 4) != kBiff8Version)
        throw FormatError(Kind::OldFormat, "the workbook is not in the BIFF8 format (BOF version "
                                               + hex(le16(head + 4)) + ")");
    d->stream.split();
    d->readGlobals();
    d->strings.countRefs(d->stream);
    d->locateSheets();
    for (int idx : d->worksheets)
        d->readWorksheet(d->sheets[idx]);
}

Workbook Workbook::createBlank(const QString& sheetName)
{
    QByteArray st = blankWorkbookStream(sheetName);
    auto d = std::make_unique<Impl>();
    d->file.classId = kWorkbookClassId;
    CompoundEntry e;
    e.name = "Workbook";
    d->file.entries.push_back(std::move(e));
    d->workbookEntry = 0;
    d->stream.bytes = std::move(st);
    d->read();
    d->file.entries[0].data = d->stream.bytes;
    return Workbook(std::move(d));
}

int Workbook::sheetCount() const { return int(d->worksheets.size()); }

QString Workbook::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        return {};
    return d->sheets[d->worksheets[sheet]].name;
}

std::optional<int> Workbook::findSheet(const QString& name) const
{
    for (int i = 0; i < sheetCount(); ++i)
        if (d->sheets[d->worksheets[i]].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

QString Workbook::cellText(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= kMaxRows || column < 0
        || column >= kMaxColumns)
        return {};
    const Sheet& s = d->sheets[d->worksheets[sheet]];
    const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column));
    if (!at)
        return {};
    return d->text(s.cells[at->cell], at->sub);
}

void Workbook::setCellText(int sheet, int row, int column, const QString& text)
{
    if (text.size() > kMaxCellChars)
        throw CellTooLong("a cell holds at most 32767 characters, the text has "
                          + std::to_string(text.size()));
    checkPlace(sheet, sheetCount(), row, column);
    if (text == cellText(sheet, row, column))
        return;
    d->setText(d->sheets[d->worksheets[sheet]], row, column, text);
}

void Workbook::setCellDate(int sheet, int row, int column, QDate date)
{
    checkPlace(sheet, sheetCount(), row, column);
    if (d->dateXf < 0)
        throw std::logic_error("the workbook has no \"yyyy/mm/dd\" cell format");
    const std::optional<int> serial = dateSerial(date, d->date1904);
    if (!serial)
        throw std::out_of_range("the date system of the workbook cannot hold "
                                + date.toString(Qt::ISODate).toStdString());
    Sheet& s = d->sheets[d->worksheets[sheet]];
    if (const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column))) {
        const CellRec& c = s.cells[at->cell];
        const unsigned char* p = d->cellPayload(c);
        const std::uint16_t xf = c.type == rt::MulRk ? le16(p + 4 + 6 * at->sub) : le16(p + 4);
        if (xf == d->dateXf && cellDate(sheet, row, column) == date)
            return;
    }
    std::uint16_t xf = 0;
    const int cell = d->prepareCell(s, row, column, &xf);
    QByteArray body;
    put32(body, (std::uint32_t(*serial) << 2) | 0x02); // RK: an integer, as spreadsheets store days
    d->finishCell(s, cell, rt::Rk, std::uint16_t(d->dateXf), body);
}

void Workbook::setCellHeading(int sheet, int row, int column, const QString& text)
{
    if (text.size() > kMaxCellChars)
        throw CellTooLong("a cell holds at most 32767 characters, the text has "
                          + std::to_string(text.size()));
    checkPlace(sheet, sheetCount(), row, column);
    if (d->boldXf < 0)
        throw std::logic_error("the workbook has no cell format with a bold font");
    Sheet& s = d->sheets[d->worksheets[sheet]];
    if (const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column))) {
        const CellRec& c = s.cells[at->cell];
        if (c.type == rt::LabelSst && le16(d->cellPayload(c) + 4) == d->boldXf
            && d->text(c, 0) == text)
            return;
    }
    std::uint16_t xf = 0;
    const int cell = d->prepareCell(s, row, column, &xf);
    QByteArray body;
    put32(body, std::uint32_t(d->strings.take(text)));
    d->finishCell(s, cell, rt::LabelSst, std::uint16_t(d->boldXf), body);
}

void Workbook::setColumnWidth(int sheet, int column, int width)
{
    checkPlace(sheet, sheetCount(), 0, column);
    if (width < 0 || width > 0xFFFF)
        throw std::out_of_range("a column width of " + std::to_string(width));
    d->setColumnWidth(d->sheets[d->worksheets[sheet]], column, width);
}

std::optional<QDate> Workbook::cellDate(int sheet, int row, int column) const
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= kMaxRows || column < 0
        || column >= kMaxColumns)
        return std::nullopt;
    const Sheet& s = d->sheets[d->worksheets[sheet]];
    const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column));
    if (!at)
        return std::nullopt;
    const CellRec& c = s.cells[at->cell];
    const unsigned char* p = d->cellPayload(c);
    std::uint16_t xf = le16(p + 4);
    double value = 0;
    switch (c.type) {
    case rt::Rk:
        value = rkValue(le32(p + 6));
        break;
    case rt::MulRk:
        xf = le16(p + 4 + 6 * at->sub);
        value = rkValue(le32(p + 4 + 6 * at->sub + 2));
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
    if (xf >= d->xfIsDate.size() || !d->xfIsDate[xf])
        return std::nullopt;
    return serialDate(value, d->date1904);
}

bool Workbook::isModified() const { return d->modified; }

QByteArray Workbook::serialize() const
{
    if (!d->modified) {
        d->file.write(d->fileBuffer);
        return d->fileBuffer;
    }
    CompoundFile copy = d->file; // the streams are shared, not copied
    // What the rebuilt stream most likely needs: a day's texts add a few kilobytes. More only
    // costs the buffer a move while it is built.
    const qsizetype likely = d->stream.bytes.size() + d->stream.bytes.size() / 32 + 65536;
    // Best: the stream built where the file will hold it, so that it is never copied.
    if (QByteArray* out = copy.beginInPlace(d->fileBuffer, d->workbookEntry, likely)) {
        const qsizetype base = out->size();
        d->buildStream(*out, base);
        const qsizetype streamEnd = out->size();
        if (copy.finishInPlace(d->fileBuffer, d->workbookEntry))
            return d->fileBuffer;
        copy.entries[d->workbookEntry].data = d->fileBuffer.mid(base, streamEnd - base);
    } else {
        QByteArray built = takeBuffer(likely);
        d->buildStream(built, 0);
        copy.entries[d->workbookEntry].data = std::move(built);
    }
    QByteArray file;
    copy.write(file);
    giveBackBuffer(std::move(copy.entries[d->workbookEntry].data));
    d->fileBuffer = file;
    return file;
}

} // namespace corvelle::xls
