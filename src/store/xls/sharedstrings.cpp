#include "store/xls/sharedstrings.h"

#include "store/xls/records.h"
#include "store/xls/workbook.h"

#include <algorithm>
#include <string>

namespace corvelle::xls {

namespace {

constexpr std::uint8_t kHighByte = 0x01;
constexpr std::uint8_t kExtSt = 0x04;
constexpr std::uint8_t kRichSt = 0x08;

[[noreturn]] void cutShort(const char* what)
{
    throw FormatError(FormatError::Kind::Damaged, std::string("string data ends inside ") + what);
}

} // namespace

void PieceReader::skipEmptyPieces()
{
    while (m_piece < m_pieces.size() && m_offset >= m_pieces[m_piece].size) {
        ++m_piece;
        m_offset = 0;
    }
}

bool PieceReader::atEnd()
{
    skipEmptyPieces();
    return m_piece >= m_pieces.size();
}

PieceReader::PieceReader(std::vector<Piece> pieces) : m_pieces(std::move(pieces))
{
    for (const Piece& p : m_pieces)
        m_left += p.size;
}

std::uint8_t PieceReader::byte()
{
    skipEmptyPieces();
    if (m_piece >= m_pieces.size())
        cutShort("a string header");
    --m_left;
    return m_pieces[m_piece].data[m_offset++];
}

std::uint16_t PieceReader::u16()
{
    const std::uint16_t lo = byte();
    return std::uint16_t(lo | (byte() << 8));
}

std::uint32_t PieceReader::u32()
{
    const std::uint32_t lo = u16();
    return lo | (std::uint32_t(u16()) << 16);
}

void PieceReader::bytes(std::size_t n, QByteArray* into)
{
    if (n > remaining())
        cutShort("formatting runs or a phonetic block");
    while (n > 0) {
        skipEmptyPieces();
        const Piece& p = m_pieces[m_piece];
        const std::size_t take = std::min(n, p.size - m_offset);
        if (into)
            into->append(reinterpret_cast<const char*>(p.data + m_offset), qsizetype(take));
        m_offset += take;
        m_left -= take;
        n -= take;
    }
}

SharedString PieceReader::string(bool wideLength)
{
    SharedString s;
    const std::uint32_t cch = wideLength ? u16() : byte();
    std::uint8_t flags = byte();
    std::uint32_t runCount = 0;
    std::uint32_t extSize = 0;
    if (flags & kRichSt)
        runCount = u16();
    if (flags & kExtSt)
        extSize = u32();
    // Each character takes at least one byte: a length beyond what is left is damage, and the
    // check keeps the allocation below bounded by the input.
    if (cch > remaining())
        cutShort("the characters of a string");
    s.text.resize(qsizetype(cch));
    QChar* out = s.text.data();
    bool high = flags & kHighByte;
    std::uint32_t done = 0;
    while (done < cch) {
        if (m_piece < m_pieces.size() && m_offset >= m_pieces[m_piece].size) {
            // The characters go on in the next piece, which starts with its own option byte.
            ++m_piece;
            m_offset = 0;
            skipEmptyPieces();
            if (m_piece >= m_pieces.size())
                cutShort("the characters of a string");
            high = m_pieces[m_piece].data[m_offset++] & kHighByte;
            --m_left;
            continue;
        }
        if (m_piece >= m_pieces.size())
            cutShort("the characters of a string");
        const Piece& p = m_pieces[m_piece];
        const std::size_t charSize = high ? 2 : 1;
        const std::size_t avail = (p.size - m_offset) / charSize;
        if (avail == 0) {
            if (p.size - m_offset != 0)
                throw FormatError(FormatError::Kind::Damaged,
                                  "a UTF-16 string is split inside a character");
            continue;
        }
        const std::size_t take = std::min<std::size_t>(avail, cch - done);
        const unsigned char* src = p.data + m_offset;
        for (std::size_t i = 0; i < take; ++i)
            out[done + i] = high ? QChar(le16(src + 2 * i)) : QChar(char16_t(src[i]));
        done += std::uint32_t(take);
        m_offset += take * charSize;
        m_left -= take * charSize;
    }
    if (runCount)
        bytes(std::size_t(runCount) * 4, &s.runs);
    if (extSize)
        bytes(extSize, &s.ext);
    return s;
}

std::vector<SharedString> readSharedStrings(PieceReader& reader, std::uint32_t count)
{
    std::vector<SharedString> strings;
    for (std::uint32_t i = 0; i < count && !reader.atEnd(); ++i)
        strings.push_back(reader.string());
    return strings;
}

namespace {

// Fills records of at most kMaxRecordPayload bytes, going on in CONTINUE records.
class PieceWriter {
public:
    explicit PieceWriter(QByteArray& out) : m_out(out) {}
    void begin(std::uint16_t type)
    {
        m_recordStart = m_out.size();
        put16(m_out, type);
        put16(m_out, 0);
        m_used = 0;
    }
    void finish() { set16(m_out, m_recordStart + 2, std::uint32_t(m_used)); }
    void next()
    {
        finish();
        begin(rt::Continue);
    }
    int room() const { return kMaxRecordPayload - m_used; }
    qsizetype offsetInRecord() const { return m_out.size() - m_recordStart; }
    void u8(std::uint8_t v)
    {
        m_out.append(char(v));
        m_used += 1;
    }
    void u16(std::uint32_t v)
    {
        put16(m_out, v);
        m_used += 2;
    }
    void u32(std::uint32_t v)
    {
        put32(m_out, v);
        m_used += 4;
    }
    void raw(const char* p, int n)
    {
        m_out.append(p, n);
        m_used += n;
    }

private:
    QByteArray& m_out;
    qsizetype m_recordStart = 0;
    int m_used = 0;
};

bool fitsIn8Bit(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

QByteArray writeSharedStrings(const std::vector<SharedString>& strings, std::uint32_t totalRefs,
                              std::uint32_t streamPos, std::uint16_t stringsPerBucket)
{
    QByteArray out;
    PieceWriter w(out);
    w.begin(rt::Sst);
    w.u32(totalRefs);
    w.u32(std::uint32_t(strings.size()));
    const std::size_t perBucket = std::max<std::size_t>(1, stringsPerBucket);
    QByteArray buckets;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const SharedString& s = strings[i];
        const bool wide = !fitsIn8Bit(s.text);
        const int charSize = wide ? 2 : 1;
        const int headerSize = 3 + (s.runs.isEmpty() ? 0 : 2) + (s.ext.isEmpty() ? 0 : 4);
        if (w.room() < headerSize + (s.text.isEmpty() ? 0 : charSize))
            w.next();
        if (i % perBucket == 0) {
            put32(buckets, streamPos + std::uint32_t(out.size()));
            put16(buckets, std::uint32_t(w.offsetInRecord()));
            put16(buckets, 0);
        }
        w.u16(std::uint32_t(s.text.size()));
        w.u8(std::uint8_t((wide ? kHighByte : 0) | (s.ext.isEmpty() ? 0 : kExtSt)
                          | (s.runs.isEmpty() ? 0 : kRichSt)));
        if (!s.runs.isEmpty())
            w.u16(std::uint32_t(s.runs.size() / 4));
        if (!s.ext.isEmpty())
            w.u32(std::uint32_t(s.ext.size()));
        qsizetype done = 0;
        while (done < s.text.size()) {
            qsizetype n = std::min<qsizetype>(s.text.size() - done, w.room() / charSize);
            if (n == 0) {
                w.next();
                w.u8(wide ? kHighByte : 0);
                continue;
            }
            for (qsizetype k = 0; k < n; ++k) {
                const char16_t c = s.text.at(done + k).unicode();
                if (wide)
                    w.u16(c);
                else
                    w.u8(std::uint8_t(c));
            }
            done += n;
        }
        for (qsizetype r = 0; r + 4 <= s.runs.size(); r += 4) {
            if (w.room() < 4)
                w.next();
            w.raw(s.runs.constData() + r, 4);
        }
        qsizetype extDone = 0;
        while (extDone < s.ext.size()) {
            if (w.room() == 0)
                w.next();
            const int n = int(std::min<qsizetype>(s.ext.size() - extDone, w.room()));
            w.raw(s.ext.constData() + extDone, n);
            extDone += n;
        }
    }
    w.finish();
    QByteArray ext;
    put16(ext, std::uint32_t(perBucket));
    ext.append(buckets);
    putRecord(out, rt::ExtSst, ext);
    return out;
}

} // namespace corvelle::xls
