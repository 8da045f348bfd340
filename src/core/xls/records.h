#pragma once

// The BIFF8 record layer: every record type code this program uses, and little-endian access to
// record bytes. A record is (type, payload); records we do not own travel as raw bytes.

#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace corvelle::xls {

// Every record type code the workbook layer looks at. Anything else is carried untouched.
namespace rt {
inline constexpr std::uint16_t Formula = 0x0006;
inline constexpr std::uint16_t Eof = 0x000A;
inline constexpr std::uint16_t DateMode = 0x0022;
inline constexpr std::uint16_t FilePass = 0x002F;
inline constexpr std::uint16_t Font = 0x0031;
inline constexpr std::uint16_t Continue = 0x003C;
inline constexpr std::uint16_t CodePage = 0x0042;
inline constexpr std::uint16_t DefColWidth = 0x0055;
inline constexpr std::uint16_t ColInfo = 0x007D;
inline constexpr std::uint16_t BoundSheet8 = 0x0085;
inline constexpr std::uint16_t MulRk = 0x00BD;
inline constexpr std::uint16_t MulBlank = 0x00BE;
inline constexpr std::uint16_t RString = 0x00D6;
inline constexpr std::uint16_t DbCell = 0x00D7;
inline constexpr std::uint16_t Xf = 0x00E0;
inline constexpr std::uint16_t MergedCells = 0x00E5;
inline constexpr std::uint16_t TabId = 0x013D;
inline constexpr std::uint16_t SupBook = 0x01AE;
inline constexpr std::uint16_t Sst = 0x00FC;
inline constexpr std::uint16_t ExtSst = 0x00FF;
inline constexpr std::uint16_t LabelSst = 0x00FD;
inline constexpr std::uint16_t Dimensions = 0x0200;
inline constexpr std::uint16_t Blank = 0x0201;
inline constexpr std::uint16_t Number = 0x0203;
inline constexpr std::uint16_t Label = 0x0204;
inline constexpr std::uint16_t BoolErr = 0x0205;
inline constexpr std::uint16_t String = 0x0207;
inline constexpr std::uint16_t Row = 0x0208;
inline constexpr std::uint16_t Index = 0x020B;
inline constexpr std::uint16_t Array = 0x0221;
inline constexpr std::uint16_t DefaultRowHeight = 0x0225;
inline constexpr std::uint16_t Table = 0x0236;
inline constexpr std::uint16_t Window2 = 0x023E;
inline constexpr std::uint16_t Rk = 0x027E;
inline constexpr std::uint16_t Format = 0x041E;
inline constexpr std::uint16_t ShrFmla = 0x04BC;
inline constexpr std::uint16_t Bof = 0x0809;
// BOF codes of the BIFF2, BIFF3 and BIFF4 formats: only recognised to be refused.
inline constexpr std::uint16_t BofBiff2 = 0x0009;
inline constexpr std::uint16_t BofBiff3 = 0x0209;
inline constexpr std::uint16_t BofBiff4 = 0x0409;
} // namespace rt

// BOF fields.
inline constexpr std::uint16_t kBiff8Version = 0x0600;
inline constexpr std::uint16_t kBofGlobals = 0x0005;

// Largest payload of one record (a longer SST goes on in CONTINUE records).
inline constexpr int kMaxRecordPayload = 8224;
inline constexpr int kRecordHeader = 4;
// BIFF8 sheets have 65,536 rows and 256 columns.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;

// The cell records: the first six payload bytes are row, column and XF.
inline bool isCellRecord(std::uint16_t type)
{
    switch (type) {
    case rt::LabelSst: case rt::Label: case rt::RString: case rt::Rk: case rt::MulRk:
    case rt::Number: case rt::Formula: case rt::BoolErr: case rt::Blank: case rt::MulBlank:
        return true;
    default:
        return false;
    }
}

// Asks for the memory a little ahead of a walk through a buffer to be fetched early: a walk
// from record to record (or string to string) learns where the next one starts only from the
// one before, so without this every first touch of a cache line waits for memory in turn.
class ReadAhead {
public:
    // `p` is where the walk is now; the walk goes forward.
    void at(const unsigned char* p)
    {
        // Addresses, not pointers: the lines asked for may lie past the buffer's end (a prefetch
        // never faults).
        const auto here = reinterpret_cast<std::uintptr_t>(p);
        if (m_next < here)
            m_next = here;
        while (m_next < here + kDistance) {
            __builtin_prefetch(reinterpret_cast<const void*>(m_next));
            m_next += kLine;
        }
    }

private:
    static constexpr std::uintptr_t kLine = 64;
    static constexpr std::uintptr_t kDistance = 1024;
    std::uintptr_t m_next = 0;
};

inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}
inline double leDouble(const unsigned char* p)
{
    std::uint64_t bits = std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void put16(QByteArray& out, std::uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
inline void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
inline void set16(QByteArray& out, qsizetype at, std::uint32_t v)
{
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
}
inline void set32(QByteArray& out, qsizetype at, std::uint32_t v)
{
    set16(out, at, v & 0xFFFF);
    set16(out, at + 2, v >> 16);
}
inline void putRecord(QByteArray& out, std::uint16_t type, const char* payload, qsizetype len)
{
    put16(out, type);
    put16(out, std::uint32_t(len));
    out.append(payload, len);
}
inline void putRecord(QByteArray& out, std::uint16_t type, const QByteArray& payload)
{
    putRecord(out, type, payload.constData(), payload.size());
}

} // namespace corvelle::xls
