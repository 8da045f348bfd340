#include "core/xls/globals.h"

#include "core/xls/cellformat.h"

#include <QHash>

#include <algorithm>

namespace corvelle::xls {

namespace {

using Kind = FormatError::Kind;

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

} // namespace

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

void refuseOtherVersion(const QByteArray& stream)
{
    const auto* head = reinterpret_cast<const unsigned char*>(stream.constData());
    if (stream.size() >= 8 && le16(head) == rt::Bof && le16(head + 2) >= 4
        && le16(head + 4) != kBiff8Version)
        throw FormatError(Kind::OldFormat, "the workbook is not in the BIFF8 format (BOF version "
                                                            + hex(le16(head + 4)) + ")");
}

void WorkbookGlobals::read(const RecordStream& stream, StringTable& strings)
{
    if (stream.records.empty())
        damaged("the Workbook stream is empty");
    const Record& first = stream.records[0];
    if (first.type == rt::BofBiff2 || first.type == rt::BofBiff3 || first.type == rt::BofBiff4)
        throw FormatError(Kind::OldFormat, "the workbook is in a BIFF2-4 format, not BIFF8");
    if (first.type != rt::Bof || first.len < 4)
        damaged("the Workbook stream does not start with a BOF record");
    if (le16(stream.payload(0)) != kBiff8Version)
        throw FormatError(Kind::OldFormat, "the workbook is not in the BIFF8 format (BOF version "
                                               + hex(le16(stream.payload(0))) + ")");
    if (le16(stream.payload(0) + 2) != kBofGlobals)
        damaged("the Workbook stream does not start with the workbook globals");

    std::vector<std::uint16_t> xfFormats;
    std::vector<std::uint16_t> xfFonts;
    std::vector<bool> xfIsStyle;
    std::vector<std::uint16_t> fontWeights;
    QHash<int, QString> formatCodes; // FORMAT records by id
    const int n = int(stream.records.size());
    for (int i = 1; i < n && eof < 0; ++i) {
        const Record& r = stream.records[i];
        const unsigned char* p = stream.payload(i);
        switch (r.type) {
        case rt::Eof:
            eof = i;
            break;
        case rt::FilePass:
            throw FormatError(Kind::Encrypted, "the workbook is password protected (FILEPASS)");
        case rt::Bof:
            damaged("a BOF record inside the workbook globals");
        case rt::BoundSheet8: {
            if (r.len < 8)
                damaged("a BOUNDSHEET8 record of " + std::to_string(r.len) + " bytes");
            SheetEntry s;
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
            formats.date1904 = r.len >= 2 && le16(p) == 1;
            break;
        case rt::Format:
            if (r.len < 5)
                damaged("a FORMAT record of " + std::to_string(r.len) + " bytes");
            formatCodes.insert(le16(p), formatString(p + 2, std::size_t(r.len - 2)));
            lastFormatRecord = i;
            break;
        case rt::Xf:
            if (r.len < 4)
                damaged("an XF record of " + std::to_string(r.len) + " bytes");
            xfFonts.push_back(le16(p));
            xfFormats.push_back(le16(p + 2));
            xfIsStyle.push_back(r.len >= 6 && (le16(p + 4) & 0x0004) != 0);
            xfRecords.push_back(i);
            break;
        case rt::Font:
            fontWeights.push_back(r.len >= 8 ? le16(p + 6) : 400);
            break;
        default:
            break;
        }
    }
    if (eof < 0)
        damaged("the workbook globals have no EOF record");
    formats.xfIsDate.reserve(xfFormats.size());
    for (std::uint16_t id : xfFormats) {
        const auto f = formatCodes.constFind(id);
        formats.xfIsDate.push_back(isBuiltinDateFormat(id)
                                   || (f != formatCodes.cend() && isDateFormatString(*f)));
    }
    // A new FORMAT takes the first user id that no FORMAT defines and no XF names: an XF may name
    // an id whose FORMAT is missing, and giving that id a date format would turn its cells into
    // dates.
    std::vector<bool> taken(0x10000, false);
    for (auto f = formatCodes.cbegin(); f != formatCodes.cend(); ++f)
        taken[std::size_t(f.key()) & 0xFFFF] = true;
    for (std::uint16_t id : xfFormats)
        taken[id] = true;
    while (formats.nextFormatId < 0xFFFF && taken[std::size_t(formats.nextFormatId)])
        ++formats.nextFormatId;
    if (taken[std::size_t(formats.nextFormatId)])
        formats.nextFormatId = -1;
    for (auto f = formatCodes.cbegin(); f != formatCodes.cend(); ++f)
        if (f->compare(QStringLiteral("yyyy/mm/dd"), Qt::CaseInsensitive) == 0
            && (formats.dateFormatId < 0 || f.key() < formats.dateFormatId))
            formats.dateFormatId = f.key();
    for (std::size_t x = 0; x < xfFormats.size(); ++x) {
        if (xfIsStyle[x])
            continue;
        if (formats.anyDateXf < 0 && formats.xfIsDate[x])
            formats.anyDateXf = int(x);
        const auto f = formatCodes.constFind(xfFormats[x]);
        if (formats.dateXf < 0 && f != formatCodes.cend()
            && f->compare(QStringLiteral("yyyy/mm/dd"), Qt::CaseInsensitive) == 0)
            formats.dateXf = int(x);
        // Font index 4 does not exist: the fifth FONT record is font 5.
        const std::size_t font = xfFonts[x] < 4 ? xfFonts[x] : std::size_t(xfFonts[x]) - 1;
        const bool general = xfFormats[x] == 0
            || (f != formatCodes.cend() && f->compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0);
        if (formats.boldXf < 0 && general && font < fontWeights.size() && fontWeights[font] >= 700)
            formats.boldXf = int(x);
    }
}

void WorkbookGlobals::locateSheets(const RecordStream& stream)
{
    // Substreams in stream order, so that each is scanned once.
    std::vector<int> order(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        SheetEntry& s = sheets[i];
        order[i] = int(i);
        const std::uint32_t at = le32(stream.payload(s.boundSheetRecord));
        const int bof = stream.recordAt(at);
        if (bof < 0 || bof <= eof)
            damaged("sheet \"" + s.name.toStdString() + "\" is said to start at offset "
                    + std::to_string(at) + ", where no sheet record begins");
        s.bof = bof;
        if (stream[bof].type != rt::Bof)
            damaged("sheet \"" + s.name.toStdString() + "\" does not start with a BOF record");
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return sheets[a].bof < sheets[b].bof; });
    int scannedTo = eof + 1;
    for (int idx : order) {
        SheetEntry& s = sheets[idx];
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

QString CellFormats::numberText(double v, std::uint16_t xf) const
{
    if (isDate(xf)) {
        QString date = serialDateText(v, date1904);
        if (!date.isEmpty())
            return date;
    }
    return generalNumberText(v);
}

} // namespace corvelle::xls
