#include "core/xls/workbook.h"

// The workbook as a whole: the compound file around the Workbook stream, and the parts of the
// stream tied together behind the public Workbook.
//   recordstream.*   the stream split into records; CONTINUE records
//   globals.*        the workbook globals: BOF, BOUNDSHEET8, FONT, FORMAT, XF, DATEMODE
//   stringtable.*    the shared-string table as cells use it (sharedstrings.*: its encoding)
//   sheettable.h     a worksheet's cells: read (sheettable.cpp), changed (sheetedit.cpp),
//                    written again (sheetwrite.cpp)
//   blankworkbook.*  the stream of a new workbook
//   compoundfile.*   the OLE2 container (libgsf); bufferpool.*: buffers kept between accesses
// Here: parsing a file, the public reads and edits, and the stream written back (the globals
// with the SST in its place, then every substream, with the offsets that moved patched).

#include "core/xls/blankworkbook.h"
#include "core/xls/bufferpool.h"
#include "core/xls/cellformat.h"
#include "core/xls/compoundfile.h"
#include "core/xls/globals.h"
#include "core/xls/records.h"
#include "core/xls/recordstream.h"
#include "core/xls/sheettable.h"
#include "core/xls/stringtable.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvelle::xls {

struct Workbook::Impl {
    CompoundFile file;
    // The file as read (shared with the caller's copy while it keeps one), and later the file
    // as written: serialize() builds the compound file in this memory once no one else holds it,
    // unless the streams still lie in it (file.sharesFileBytes): then in `written`.
    mutable QByteArray fileBuffer;
    mutable QByteArray written;
    std::size_t workbookEntry = 0;
    RecordStream stream;
    WorkbookGlobals globals;
    StringTable strings;
    std::vector<SheetTable> tables; // one per worksheet
    bool modified = false;

    // The record of a cell that holds anything, with the table it is in.
    struct Found {
        const SheetTable& table;
        CellLoc at;
        const auto& cell() const { return table.cells[at.cell]; }
    };
    std::optional<Found> find(int sheet, int row, int column) const
    {
        if (sheet < 0 || std::size_t(sheet) >= tables.size() || row < 0 || row >= kMaxRows || column < 0
            || column >= kMaxColumns)
            return std::nullopt;
        const SheetTable& table = tables[std::size_t(sheet)];
        const std::optional<CellLoc> at = table.cellAt.find(cellKey(row, column));
        if (!at)
            return std::nullopt;
        return Found{table, *at};
    }

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl()
    {
        // The big buffers serve the next access.
        stream.bytes = QByteArray();
        strings.release();
        giveBackBuffer(std::move(fileBuffer));
        giveBackBuffer(std::move(written));
        for (CompoundEntry& e : file.entries)
            giveBackBuffer(std::move(e.data));
    }

    // A change of the workbook's sheets, made while the stream is written: a new empty worksheet
    // after the last sheet, or one worksheet's substream replaced by an empty one.
    struct Restructure {
        QString addSheet;   // the new sheet's name; empty: none
        int clearSheet = -1; // a worksheet (index into `tables`) to empty
        bool addDateXf = false; // a cell format "yyyy/mm/dd" (and its FORMAT record if missing)
        int padXfs = 0;         // General cell formats added before it
    };

    // The largest XF index a cell names; -1 without cells.
    int largestCellXf() const;

    void read();
    // An XF record showing number format `formatId`: the default cell format's XF with that
    // number format (a cell format of the Normal style when that one is a style's own).
    QByteArray dateXfPayload(int formatId) const;
    void buildStream(QByteArray& out, qsizetype base, const Restructure& change) const;
    // Writes the stream with `change` made, and reads it again as the workbook's own.
    void restructure(const Restructure& change);
};

void Workbook::Impl::read()
{
    refuseOtherVersion(stream.bytes);
    stream.split();
    globals.read(stream, strings);
    strings.countRefs(stream);
    globals.locateSheets(stream);
    tables.reserve(globals.worksheets.size());
    for (int idx : globals.worksheets)
        tables.push_back(readSheetTable(stream, globals.sheets[std::size_t(idx)], strings.size()));
}

int Workbook::Impl::largestCellXf() const
{
    int largest = -1;
    for (const SheetTable& t : tables)
        for (const CellRec& c : t.cells) {
            if (c.dropped)
                continue;
            const int subs = c.type == rt::MulRk || c.type == rt::MulBlank ? c.lastCol - c.firstCol + 1 : 1;
            for (int sub = 0; sub < subs; ++sub)
                largest = std::max(largest, int(cellXf(stream, c, sub)));
        }
    return largest;
}

QByteArray Workbook::Impl::dateXfPayload(int formatId) const
{
    std::size_t from = globals.formats.defaultCellXf();
    if (from >= globals.xfRecords.size())
        from = 0;
    const int rec = globals.xfRecords[from];
    QByteArray xf(reinterpret_cast<const char*>(stream.payload(rec)), stream[rec].len);
    if (xf.size() < 20)
        xf.append(QByteArray(20 - xf.size(), '\0')); // a BIFF8 XF is 20 bytes
    xf.truncate(20);
    const auto* p = reinterpret_cast<const unsigned char*>(xf.constData());
    set16(xf, 2, std::uint32_t(formatId));
    std::uint16_t flags = le16(p + 4);
    std::uint8_t used = p[9];
    if (flags & 0x0004) {
        // A style's XF: the cell format keeps locked and hidden, takes the Normal style (XF 0)
        // as its parent, and differs from it in the number format only.
        flags = std::uint16_t(flags & 0x0003);
        used = 0;
    }
    set16(xf, 4, flags);
    xf[9] = char(used | 0x04); // the number format is the cell format's own
    return xf;
}

// Appends the Workbook stream to `out`, where it starts at `base`.
void Workbook::Impl::buildStream(QByteArray& out, qsizetype base, const Restructure& change) const
{
    // Where the next record will stand in the stream.
    auto streamPos = [&] { return std::uint32_t(out.size() - base); };
    auto copy = [&](int rec) { stream.copy(rec, out); };
    auto writeSst = [&] { strings.write(out, streamPos()); };

    const bool adding = !change.addSheet.isEmpty();
    int lastBoundSheet = -1;
    if (adding)
        for (int i = 0; i <= globals.eof; ++i)
            if (stream.records[i].type == rt::BoundSheet8)
                lastBoundSheet = i;
    qsizetype newBoundSheetAt = -1; // where the added sheet's offset is to be patched
    // Bytes put into the globals (an added BOUNDSHEET8, a longer TABID, a FORMAT and an XF): each
    // moves the records read at or after `from` by `bytes`, and so the stream positions that
    // EXTSST names.
    struct Insertion {
        std::uint32_t from;
        std::uint32_t bytes;
    };
    std::vector<Insertion> insertions;
    auto movedPos = [&](std::uint32_t pos) {
        for (const Insertion& ins : insertions)
            if (pos >= ins.from)
                pos += ins.bytes;
        return pos;
    };
    auto recordEnd = [&](int i) {
        const Record& r = stream.records[std::size_t(i)];
        return r.pos + kRecordHeader + r.len;
    };

    // The date format's FORMAT record (when the workbook has none) goes after the last FORMAT,
    // or before the first XF; its XF after the last XF.
    const bool newFormat = change.addDateXf && globals.formats.dateFormatId < 0;
    const int dateFormatId = newFormat ? globals.formats.nextFormatId : globals.formats.dateFormatId;
    const int formatAfter = newFormat ? globals.lastFormatRecord : -1;
    const int formatBefore = newFormat && globals.lastFormatRecord < 0 ? globals.xfRecords.front() : -1;
    const int xfAfter = change.addDateXf ? globals.xfRecords.back() : -1;
    auto putFormat = [&] {
        QByteArray payload;
        put16(payload, std::uint32_t(dateFormatId));
        const QByteArray code("yyyy/mm/dd");
        put16(payload, std::uint32_t(code.size()));
        payload.append('\0'); // 8-bit characters
        payload.append(code);
        putRecord(out, rt::Format, payload);
        return std::uint32_t(kRecordHeader + payload.size());
    };

    std::vector<std::pair<qsizetype, std::uint32_t>> sheetOffsets; // where to patch, old offset
    for (int i = 0; i <= globals.eof; ++i) {
        if (strings.changed()) {
            if (i == strings.record()) {
                writeSst();
                i = strings.end() - 1;
                continue;
            }
            if (i == strings.extSstRecord())
                continue;
            if (i == globals.eof && strings.record() < 0)
                writeSst();
        }
        const Record& r = stream.records[i];
        if (i == formatBefore)
            insertions.push_back({r.pos, putFormat()});
        if (r.type == rt::BoundSheet8)
            sheetOffsets.emplace_back(out.size() + 4, le32(stream.payload(i)));
        const qsizetype start = out.size();
        if (adding && r.type == rt::TabId && r.len % 2 == 0 && r.len + 2 <= kMaxRecordPayload
            && stream.continuationEnd(i) == i + 1) {
            // The sheets' ids, one per sheet: the new sheet takes the next free one.
            std::uint32_t next = 1;
            for (int k = 0; k < r.len; k += 2)
                next = std::max<std::uint32_t>(next, le16(stream.payload(i) + k) + 1u);
            QByteArray ids(reinterpret_cast<const char*>(stream.payload(i)), r.len);
            put16(ids, next);
            putRecord(out, rt::TabId, ids);
            insertions.push_back({recordEnd(i), 2});
            continue;
        }
        copy(i);
        if (adding && r.type == rt::SupBook && r.len == 4 && le16(stream.payload(i) + 2) == 0x0401) {
            // The workbook's own SUPBOOK counts its sheets.
            set16(out, start + 4, le16(stream.payload(i)) + 1u);
        }
        if (r.type == rt::ExtSst && !strings.changed() && !insertions.empty()) {
            // Each bucket's first string, by its position in the stream.
            for (qsizetype k = start + 4 + 2; k + 8 <= out.size(); k += 8)
                set32(out, k, movedPos(le32(reinterpret_cast<const unsigned char*>(out.constData() + k))));
        }
        if (i == strings.record() && strings.fileRefTotal() != strings.refTotal())
            set32(out, start + 4, strings.refTotal()); // same strings, other cells naming them
        if (i == lastBoundSheet) {
            newBoundSheetAt = out.size() + 4;
            const QByteArray payload = boundSheetPayload(change.addSheet);
            putRecord(out, rt::BoundSheet8, payload);
            insertions.push_back({recordEnd(i), std::uint32_t(kRecordHeader + payload.size())});
        }
        if (i == formatAfter)
            insertions.push_back({recordEnd(i), putFormat()});
        if (i == xfAfter) {
            for (int pad = 0; pad < change.padXfs; ++pad) {
                const QByteArray payload = dateXfPayload(0);
                putRecord(out, rt::Xf, payload);
                insertions.push_back({recordEnd(i), std::uint32_t(kRecordHeader + payload.size())});
            }
            const QByteArray payload = dateXfPayload(dateFormatId);
            putRecord(out, rt::Xf, payload);
            insertions.push_back({recordEnd(i), std::uint32_t(kRecordHeader + payload.size())});
        }
    }

    // Where each substream starts; for a worksheet, its cell table.
    std::unordered_map<int, const SheetTable*> sheetAtRecord;
    for (const SheetEntry& e : globals.sheets)
        sheetAtRecord[e.bof] = nullptr;
    for (const SheetTable& t : tables)
        sheetAtRecord[t.bof] = &t;
    const SheetTable* cleared = change.clearSheet >= 0 ? &tables[std::size_t(change.clearSheet)] : nullptr;
    std::unordered_map<std::uint32_t, std::uint32_t> movedTo;
    std::uint32_t shift = 0;
    const int n = int(stream.records.size());
    for (int i = globals.eof + 1; i < n;) {
        const auto at = sheetAtRecord.find(i);
        if (at != sheetAtRecord.end()) {
            movedTo[stream.records[i].pos] = streamPos();
            shift = streamPos() - stream.records[i].pos;
            if (at->second && at->second == cleared) {
                out.append(blankSheetSubstream(false));
                i = cleared->end;
                continue;
            }
            if (const SheetTable* s = at->second; s && s->dirty) {
                writeSheetTable(stream, *s, out, base);
                i = s->end;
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
    if (newBoundSheetAt >= 0) {
        set32(out, newBoundSheetAt, streamPos());
        out.append(blankSheetSubstream(false));
    }
    stream.copyTail(out);

    for (const auto& [patchAt, old] : sheetOffsets) {
        const auto it = movedTo.find(old);
        if (it != movedTo.end())
            set32(out, patchAt, it->second);
    }
}

void Workbook::Impl::restructure(const Restructure& change)
{
    QByteArray built;
    built.reserve(stream.bytes.size() + 4096);
    buildStream(built, 0, change);
    // The stream read again from scratch: every record, string and sheet where it now stands.
    stream.bytes = QByteArray();
    strings.release();
    stream = RecordStream();
    globals = WorkbookGlobals();
    strings = StringTable();
    tables.clear();
    stream.bytes = std::move(built);
    read();
    file.entries[workbookEntry].data = stream.bytes;
    modified = true;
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
    d->file = CompoundFile::readSharing(fileBytes);
    // "Book" is the stream name of BIFF5, but some writers put BIFF8 under it too: the BOF
    // record's version decides, and the name stays as it was on save.
    const CompoundEntry* wb = d->file.findStream("Workbook");
    if (!wb)
        wb = d->file.findStream("Book");
    if (!wb)
        throw FormatError(FormatError::Kind::NoWorkbookStream,
                          "the compound file has no \"Workbook\" stream");
    d->workbookEntry = std::size_t(wb - d->file.entries.data());
    d->stream.bytes = wb->data;
    d->read();
    d->fileBuffer = fileBytes;
    return Workbook(std::move(d));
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

int Workbook::sheetCount() const { return int(d->tables.size()); }

QString Workbook::sheetName(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        return {};
    return d->globals.sheets[std::size_t(d->globals.worksheets[std::size_t(sheet)])].name;
}

std::optional<int> Workbook::findSheet(const QString& name) const
{
    for (int i = 0; i < sheetCount(); ++i)
        if (sheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

int Workbook::usedRows(int sheet) const
{
    if (sheet < 0 || sheet >= sheetCount())
        return 0;
    const std::optional<std::uint32_t> last = d->tables[std::size_t(sheet)].cellAt.lastKey();
    return last ? int(*last >> 16) + 1 : 0;
}

int Workbook::usedColumns(int sheet, int row) const
{
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= kMaxRows)
        return 0;
    const CellIndex& cells = d->tables[std::size_t(sheet)].cellAt;
    const std::optional<std::uint32_t> last = row + 1 < kMaxRows ? cells.lastKeyBelow(cellKey(row + 1, 0)) : cells.lastKey();
    return last && int(*last >> 16) == row ? int(*last & 0xFFFF) + 1 : 0;
}

std::vector<CellArea> Workbook::mergedAreas(int sheet) const
{
    std::vector<CellArea> areas;
    if (sheet < 0 || sheet >= sheetCount())
        return areas;
    const SheetTable& s = d->tables[std::size_t(sheet)];
    if (s.bof < 0)
        return areas;
    int depth = 0; // a chart's substream inside the sheet has merged cells of its own
    for (int i = s.bof; i < s.end; ++i) {
        const Record& r = d->stream[i];
        if (r.type == rt::Bof)
            ++depth;
        else if (r.type == rt::Eof)
            --depth;
        if (depth != 1 || r.type != rt::MergedCells || r.len < 2)
            continue;
        const unsigned char* p = d->stream.payload(i);
        const int count = std::min(int(le16(p)), (r.len - 2) / 8);
        for (int k = 0; k < count; ++k) {
            const unsigned char* a = p + 2 + 8 * k;
            areas.push_back({le16(a), le16(a + 2), le16(a + 4), le16(a + 6)});
        }
    }
    return areas;
}

QString Workbook::cellText(int sheet, int row, int column) const
{
    const std::optional<Impl::Found> found = d->find(sheet, row, column);
    if (!found)
        return {};
    return xls::cellText(d->stream, d->strings, d->globals.formats, found->cell(), found->at.sub);
}

void Workbook::setCellText(int sheet, int row, int column, const QString& text)
{
    if (text.size() > kMaxCellChars)
        throw CellTooLong("a cell holds at most 32767 characters, the text has "
                          + std::to_string(text.size()));
    checkPlace(sheet, sheetCount(), row, column);
    if (text == cellText(sheet, row, column))
        return;
    SheetTable& s = d->tables[std::size_t(sheet)];
    std::uint16_t xf = 0;
    const int cell = prepareCell(d->stream, d->strings, d->globals.formats, s, row, column, &xf);
    QByteArray body;
    put32(body, std::uint32_t(d->strings.take(text)));
    finishCell(s, cell, rt::LabelSst, xf, body);
    d->modified = true;
}

void Workbook::setCellDate(int sheet, int row, int column, QDate date)
{
    checkPlace(sheet, sheetCount(), row, column);
    const std::optional<int> serial = dateSerial(date, d->globals.formats.date1904);
    if (!serial)
        throw std::out_of_range("the date system of the workbook cannot hold "
                                + date.toString(Qt::ISODate).toStdString());
    int dateXf = d->globals.formats.dateXf;
    // A cell may name an XF past the last one (a reader shows it in General format); the new
    // format goes after General ones that fill the gap, so that such a cell keeps its look.
    const int xfCount = int(d->globals.xfRecords.size());
    const int padXfs = dateXf < 0 ? std::max(0, d->largestCellXf() + 1 - xfCount) : 0;
    if (dateXf < 0 && xfCount + padXfs < kMaxCellFormats
        && (d->globals.formats.dateFormatId >= 0 || d->globals.formats.nextFormatId >= 0)) {
        if (d->globals.xfRecords.empty())
            throw FormatError(FormatError::Kind::Damaged, "the workbook has no cell formats (XF)");
        Impl::Restructure change;
        change.addDateXf = true;
        change.padXfs = padXfs;
        d->restructure(change);
        dateXf = d->globals.formats.dateXf;
        if (dateXf < 0)
            throw FormatError(FormatError::Kind::Damaged, "the added date format cannot be found again");
    }
    if (dateXf < 0)
        dateXf = d->globals.formats.anyDateXf;
    if (dateXf < 0)
        throw CellFormatsFull("the workbook holds " + std::to_string(d->globals.xfRecords.size())
                              + " cell formats and none shows a date");
    const CellFormats& formats = d->globals.formats;
    SheetTable& s = d->tables[std::size_t(sheet)];
    if (const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column))) {
        if (cellXf(d->stream, s.cells[at->cell], at->sub) == dateXf
            && cellDate(sheet, row, column) == date)
            return;
    }
    std::uint16_t xf = 0;
    const int cell = prepareCell(d->stream, d->strings, formats, s, row, column, &xf);
    QByteArray body;
    put32(body, (std::uint32_t(*serial) << 2) | 0x02); // RK: an integer, as spreadsheets store days
    finishCell(s, cell, rt::Rk, std::uint16_t(dateXf), body);
    d->modified = true;
}

void Workbook::setCellHeading(int sheet, int row, int column, const QString& text)
{
    if (text.size() > kMaxCellChars)
        throw CellTooLong("a cell holds at most 32767 characters, the text has "
                          + std::to_string(text.size()));
    checkPlace(sheet, sheetCount(), row, column);
    const CellFormats& formats = d->globals.formats;
    if (formats.boldXf < 0)
        throw std::logic_error("the workbook has no cell format with a bold font");
    SheetTable& s = d->tables[std::size_t(sheet)];
    if (const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column))) {
        const CellRec& c = s.cells[at->cell];
        if (c.type == rt::LabelSst && le16(cellPayload(d->stream, c) + 4) == formats.boldXf
            && xls::cellText(d->stream, d->strings, formats, c, 0) == text)
            return;
    }
    std::uint16_t xf = 0;
    const int cell = prepareCell(d->stream, d->strings, formats, s, row, column, &xf);
    QByteArray body;
    put32(body, std::uint32_t(d->strings.take(text)));
    finishCell(s, cell, rt::LabelSst, std::uint16_t(formats.boldXf), body);
    d->modified = true;
}

void Workbook::setColumnWidth(int sheet, int column, int width)
{
    checkPlace(sheet, sheetCount(), 0, column);
    if (width < 0 || width > 0xFFFF)
        throw std::out_of_range("a column width of " + std::to_string(width));
    xls::setColumnWidth(d->stream, d->strings, d->globals.formats, d->tables[std::size_t(sheet)],
                        column, width);
    d->modified = true;
}

std::optional<QDate> Workbook::cellDate(int sheet, int row, int column) const
{
    const std::optional<Impl::Found> found = d->find(sheet, row, column);
    if (!found)
        return std::nullopt;
    return xls::cellDate(d->stream, d->globals.formats, found->cell(), found->at.sub);
}

std::optional<double> Workbook::cellNumber(int sheet, int row, int column) const
{
    const std::optional<Impl::Found> found = d->find(sheet, row, column);
    if (!found)
        return std::nullopt;
    return xls::cellNumber(d->stream, found->cell(), found->at.sub);
}

int Workbook::addSheet(const QString& name)
{
    checkSheetName(name);
    if (findSheet(name))
        throw std::invalid_argument("a worksheet named \"" + name.toStdString() + "\" is there already");
    bool boundSheets = false;
    for (int i = 0; i <= d->globals.eof && !boundSheets; ++i)
        boundSheets = d->stream.records[std::size_t(i)].type == rt::BoundSheet8;
    if (!boundSheets)
        throw std::logic_error("a workbook without sheets takes no sheet");
    Impl::Restructure change;
    change.addSheet = name;
    d->restructure(change);
    const std::optional<int> added = findSheet(name);
    if (!added)
        throw FormatError(FormatError::Kind::Damaged, "the added worksheet cannot be found again");
    return *added;
}

void Workbook::clearSheet(int sheet)
{
    checkPlace(sheet, sheetCount(), 0, 0);
    Impl::Restructure change;
    change.clearSheet = sheet;
    d->restructure(change);
}

void Workbook::setCellNumber(int sheet, int row, int column, double value)
{
    checkPlace(sheet, sheetCount(), row, column);
    SheetTable& s = d->tables[std::size_t(sheet)];
    if (const std::optional<CellLoc> at = s.cellAt.find(cellKey(row, column))) {
        const CellRec& c = s.cells[at->cell];
        if (c.type == rt::Number && c.firstCol == column) {
            int len = 0;
            const unsigned char* p = cellPayload(d->stream, c, &len);
            if (len >= 14 && leDouble(p + 6) == value)
                return;
        }
    }
    std::uint16_t xf = 0;
    const int cell = prepareCell(d->stream, d->strings, d->globals.formats, s, row, column, &xf);
    QByteArray body;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(body, std::uint32_t(bits));
    put32(body, std::uint32_t(bits >> 32));
    finishCell(s, cell, rt::Number, xf, body);
    d->modified = true;
}

bool Workbook::isModified() const { return d->modified; }

QByteArray Workbook::serialize() const
{
    // Where the file is written: the memory it was read into, unless streams still lie there.
    QByteArray& target = d->file.sharesFileBytes ? d->written : d->fileBuffer;
    if (target.isNull()) {
        const qsizetype read = d->fileBuffer.size();
        target = takeBuffer(read + read / 16 + 131072);
    }
    if (!d->modified) {
        d->file.write(target);
        return target;
    }
    CompoundFile copy = d->file; // the streams are shared, not copied
    // What the rebuilt stream most likely needs: a day's texts add a few kilobytes. More only
    // costs the buffer a move while it is built.
    const qsizetype likely = d->stream.bytes.size() + d->stream.bytes.size() / 32 + 65536;
    // Best: the stream built where the file will hold it, so that it is never copied.
    if (QByteArray* out = copy.beginInPlace(target, d->workbookEntry, likely)) {
        const qsizetype base = out->size();
        d->buildStream(*out, base, Impl::Restructure());
        const qsizetype streamEnd = out->size();
        if (copy.finishInPlace(target, d->workbookEntry))
            return target;
        copy.entries[d->workbookEntry].data = target.mid(base, streamEnd - base);
    } else {
        QByteArray built = takeBuffer(likely);
        d->buildStream(built, 0, Impl::Restructure());
        copy.entries[d->workbookEntry].data = std::move(built);
    }
    QByteArray file;
    copy.write(file);
    giveBackBuffer(std::move(copy.entries[d->workbookEntry].data));
    target = file;
    return file;
}

} // namespace corvelle::xls
