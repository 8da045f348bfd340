/*
 * Supplies the workbook tests with helpers: fixture bytes, the "Workbook" stream taken out of or
 * put into a compound file, two outside readers (an xlrd dump script and headless LibreOffice) run
 * on temporary copies, a splitter of a BIFF stream into records, and a check of the offsets that
 * tie INDEX, DBCELL, ROW and cell records together. P appends little-endian fields to a byte
 * array, and BiffBuilder uses it to emit one record at a time into `out`. Each boundSheet must
 * come before its sheet's beginSheet, because finish writes the i-th sheet start into the i-th
 * BOUNDSHEET8 placeholder.
 */
#include "xlstest.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

using corvelle::xls::CompoundEntry;
using corvelle::xls::CompoundFile;
using corvelle::xls::Workbook;

namespace xlstest {

// A missing fixture only adds a gtest failure; the test goes on with an empty array from the
// unopened file.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(CORVELLE_FIXTURES "/") + QString::fromUtf8(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot open fixture " << name;
    return f.readAll();
}

QByteArray workbookStream(const QByteArray& file)
{
    // Any other streams of the file are ignored; without a "Workbook" entry the result is an empty
    // array.
    CompoundFile cf = CompoundFile::read(file);
    const CompoundEntry* e = cf.findStream("Workbook");
    return e ? e->data : QByteArray();
}

QByteArray wrap(const QByteArray& stream, const char* name)
{
    // The result holds exactly one entry, so tests can store a stream under any name, including a
    // wrong one.
    CompoundFile cf;
    CompoundEntry e;
    e.name = name;
    e.data = stream;
    cf.entries.push_back(e);
    return cf.write();
}

// Three outcomes: nullopt when the interpreter is absent or the script exits normally with code 2;
// an empty list plus a failure when the copy cannot be written or the run passes 60 s; otherwise
// the non-empty output lines, with a failure added for any other nonzero exit.
std::optional<QStringList> xlrdDump(const QByteArray& fileBytes)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        return std::nullopt;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xls"));
    QFile f(file);
    if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(fileBytes) != fileBytes.size()) {
        ADD_FAILURE() << "cannot write " << file.toStdString();
        return QStringList();
    }
    // Closing flushes the copy before the script opens it; the directory and copy are removed when
    // `dir` goes out of scope.
    f.close();
    QProcess p;
    p.start(python, {QStringLiteral(CORVELLE_XLRD_DUMP), file});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "xlrd_dump.py did not finish";
        return QStringList();
    }
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 2)
        return std::nullopt;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

std::optional<QByteArray> libreOfficeConvert(const QByteArray& fileBytes, const QString& convertTo)
{
    // The executable is looked up on PATH, so a missing install gives nullopt rather than a
    // failure.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in/data.xls"));
    QFile f(in);
    if (!dir.isValid() || !QDir().mkpath(dir.filePath(QStringLiteral("in"))) || !f.open(QIODevice::WriteOnly)
        || f.write(fileBytes) != fileBytes.size()) {
        ADD_FAILURE() << "cannot write " << in.toStdString();
        return QByteArray();
    }
    f.close();
    QProcess p;
    // Merged channels put stderr into the readAll of the failure message below.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary directory keeps each run apart from the user's own settings;
    // input and output sit in separate subdirectories so the output can be found by listing `out`.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--infilter=MS Excel 97"), QStringLiteral("--convert-to"), convertTo,
                      QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), in});
    if (!p.waitForFinished(180000)) {
        ADD_FAILURE() << "soffice did not finish";
        return QByteArray();
    }
    // Exactly one output file is required; with none, value(0) is empty, the path names the
    // directory and the open fails.
    const QStringList out = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files);
    QFile converted(dir.filePath(QStringLiteral("out/")) + out.value(0));
    if (out.size() != 1 || !converted.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "soffice converted nothing: " << p.readAll().constData();
        return QByteArray();
    }
    return converted.readAll();
}

// Each record is a 4-byte header (type, then payload length, both 16-bit little-endian) and its
// payload. Example: bytes 09 08 10 00 then 16 payload bytes give type 0x0809 at pos 0, and the
// next header is read at 20. Scanning stops when fewer than 4 bytes remain; a truncated last
// payload is returned short.
std::vector<Rec> records(const QByteArray& stream)
{
    std::vector<Rec> out;
    qsizetype pos = 0;
    while (pos + 4 <= stream.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(stream.constData() + pos);
        const int len = p[2] | (p[3] << 8);
        out.push_back({std::uint16_t(p[0] | (p[1] << 8)), pos, stream.mid(pos + 4, len)});
        pos += 4 + len;
    }
    return out;
}

namespace {
// Little-endian reads at a byte offset into a payload; get32 joins two of them, low half first.
std::uint32_t get16(const QByteArray& b, qsizetype at)
{
    return std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8);
}
std::uint32_t get32(const QByteArray& b, qsizetype at)
{
    return get16(b, at) | (get16(b, at + 2) << 16);
}
} // namespace

void expectCellTableLinksValid(const QByteArray& stream)
{
    const std::vector<Rec> recs = records(stream);
    // Header position to record index, so typeAt can tell whether a stored offset lands exactly on
    // a header (-1 when it falls between headers).
    std::map<qsizetype, std::size_t> at;
    for (std::size_t i = 0; i < recs.size(); ++i)
        at[recs[i].pos] = i;
    auto typeAt = [&](qsizetype pos) -> int {
        const auto it = at.find(pos);
        return it == at.end() ? -1 : recs[it->second].type;
    };
    for (const Rec& r : recs) {
        if (r.type == 0x020B) { // INDEX
            // A zero offset here means no DEFCOLWIDTH is referenced, so it is not checked.
            if (get32(r.data, 12) != 0) {
                EXPECT_EQ(typeAt(get32(r.data, 12)), 0x0055) << "INDEX ibXF is no DEFCOLWIDTH";
            }
            for (qsizetype k = 16; k + 4 <= r.data.size(); k += 4)
                EXPECT_EQ(typeAt(get32(r.data, k)), 0x00D7) << "INDEX entry is no DBCELL";
        } else if (r.type == 0x00D7) { // DBCELL
            // The first field is a backward distance from the DBCELL's own header to its first
            // ROW; 0 is skipped.
            const std::uint32_t back = get32(r.data, 0);
            if (back == 0)
                continue;
            const qsizetype firstRow = r.pos - back;
            ASSERT_EQ(typeAt(firstRow), 0x0208) << "DBCELL does not point at a ROW";
            // The first ROW's header and 16-byte payload take 20 bytes. Example: ROW at 1000 and
            // offsets 40, 30 check headers at 1060 and 1090.
            qsizetype cellPos = firstRow + 20;
            for (qsizetype k = 4; k + 2 <= r.data.size(); k += 2) {
                cellPos += get16(r.data, k);
                const int t = typeAt(cellPos);
                EXPECT_TRUE(t == 0x00D7 || (t != 0x0208 && t >= 0))
                    << "DBCELL offset " << (k - 4) / 2 << " points at type " << t;
            }
        }
    }
}

// Row-major, 256 columns per row: the text of row r, column c is at index r * 256 + c.
std::vector<QString> allCells(const Workbook& wb, int sheet, int rows)
{
    std::vector<QString> out;
    out.reserve(std::size_t(rows) * 256);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 256; ++c)
            out.push_back(wb.cellText(sheet, r, c));
    return out;
}

P& P::u8(std::uint32_t v)
{
    // Only the low byte is kept; u16 and u32 are built from it low part first, so u16(0x0809)
    // appends 09 08.
    m.append(char(v & 0xFF));
    return *this;
}
P& P::u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
P& P::u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
P& P::f64(double v)
{
    // The IEEE bits are copied rather than converted, then written low word first.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return u32(std::uint32_t(bits)).u32(std::uint32_t(bits >> 32));
}
P& P::str(const QString& s, bool wideLength)
{
    // One character above 0xFF makes every character 16-bit; otherwise each is one byte. The
    // length counts UTF-16 units. Example: "abc" with a 16-bit length gives 03 00 00 61 62 63.
    const bool wide = std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (wideLength)
        u16(std::uint32_t(s.size()));
    else
        u8(std::uint32_t(s.size()));
    u8(wide ? 1 : 0);
    for (QChar c : s) {
        if (wide)
            u16(c.unicode());
        else
            u8(c.unicode());
    }
    return *this;
}

// Example: rk(5) = (5 << 2) | 2 = 0x16; rk(-1) = 0xFFFFFFFE, since the shift works on the
// two's-complement bits.
std::uint32_t rk(std::int32_t integer) { return (std::uint32_t(integer) << 2) | 0x02; }

void BiffBuilder::rec(std::uint16_t type, const QByteArray& payload)
{
    // Header first: type, then the payload size as 16 bits.
    out.append(P().u16(type).u16(std::uint32_t(payload.size())).m);
    out.append(payload);
}

void BiffBuilder::globals(const std::vector<std::uint16_t>& extraXfFormats, bool date1904)
{
    rec(0x0809, P().u16(0x0600).u16(0x0005).u16(0).u16(0).u32(0).u32(0));
    if (date1904)
        rec(0x0022, P().u16(1));
    auto xf = [&](std::uint16_t fmt) {
        // Each XF payload is 20 bytes: 0, the format, and 16 zero bytes; extraXfFormats[i] becomes
        // XF 16 + i.
        rec(0x00E0, P().u16(0).u16(fmt).bytes(QByteArray(16, '\0')));
    };
    for (int i = 0; i < 16; ++i)
        xf(0);
    for (std::uint16_t f : extraXfFormats)
        xf(f);
}

void BiffBuilder::format(std::uint16_t id, const QString& code)
{
    rec(0x041E, P().u16(id).str(code));
}

void BiffBuilder::boundSheet(const QString& name, std::uint8_t kind)
{
    // Position of the first payload byte, where the zero u32 written next sits until finish
    // replaces it.
    m_sheetOffsetAt.push_back(out.size() + 4);
    rec(0x0085, P().u32(0).u8(0).u8(kind).str(name, false));
}

void BiffBuilder::sst(const QByteArray& first, const std::vector<QByteArray>& continues)
{
    rec(0x00FC, first);
    for (const QByteArray& c : continues)
        rec(0x003C, c);
}

void BiffBuilder::sstOf(const std::vector<QString>& strings)
{
    P p;
    // Both counts equal the string count, and everything goes into one record with no CONTINUE.
    p.u32(std::uint32_t(strings.size())).u32(std::uint32_t(strings.size()));
    for (const QString& s : strings)
        p.str(s);
    sst(p);
}

void BiffBuilder::beginSheet()
{
    // The absolute position of this sheet's BOF header, the value finish writes into the matching
    // BOUNDSHEET8.
    m_sheetStarts.push_back(std::uint32_t(out.size()));
    rec(0x0809, P().u16(0x0600).u16(0x0010).u16(0).u16(0).u32(0).u32(0));
}

QByteArray BiffBuilder::finish()
{
    // Only as many pairs as the shorter list are patched; an unmatched placeholder stays 0.
    for (std::size_t i = 0; i < m_sheetOffsetAt.size() && i < m_sheetStarts.size(); ++i) {
        const QByteArray v = P().u32(m_sheetStarts[i]);
        out.replace(m_sheetOffsetAt[i], 4, v);
    }
    return out;
}

QByteArray labelSst(int row, int col, int xf, std::uint32_t isst)
{
    // 10 bytes: row, column and XF as 16-bit fields, then the 32-bit SST index; number() has the
    // same head followed by the 8-byte double.
    return P().u16(std::uint32_t(row)).u16(std::uint32_t(col)).u16(std::uint32_t(xf)).u32(isst);
}

QByteArray number(int row, int col, int xf, double v)
{
    return P().u16(std::uint32_t(row)).u16(std::uint32_t(col)).u16(std::uint32_t(xf)).f64(v);
}

QByteArray rowRecord(int row, int firstCol, int lastColPlus1)
{
    // 16 payload bytes, the size expectCellTableLinksValid assumes when it steps 20 bytes past a
    // ROW header.
    return P()
        .u16(std::uint32_t(row))
        .u16(std::uint32_t(firstCol))
        .u16(std::uint32_t(lastColPlus1))
        .u16(0xFF)
        .u16(0)
        .u16(0)
        .u16(0x0100)
        .u16(0x0F);
}

} // namespace xlstest
