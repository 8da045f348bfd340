/*
 * Decodes BIFF8 Unicode strings from a chain of record payloads and writes a shared-string table
 * back. PieceReader keeps a cursor (piece, offset) and a count of bytes left; skipEmptyPieces()
 * moves a cursor that sits at a piece's end on to the next non-empty piece. string() decodes a
 * string, while skipString() and skipStringsInPiece() only measure it. locateSharedStrings() pairs
 * the fast in-piece scan with the general reader for a string that crosses into the next piece.
 * SharedStringWriter appends an SST record, opens a CONTINUE record whenever the current one is
 * full, and gathers an EXTSST entry for every stringsPerBucket-th string; finish() closes the last
 * record and appends EXTSST.
 */
#include "core/xls/sharedstrings.h"

#include "core/xls/records.h"
#include "core/xls/workbook.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace corvelle::xls {

namespace {

// Bits of a string's option byte, tested as such below: two-byte characters, a phonetic block
// follows, formatting runs follow.
constexpr std::uint8_t kHighByte = 0x01;
constexpr std::uint8_t kExtSt = 0x04;
constexpr std::uint8_t kRichSt = 0x08;

[[noreturn]] void cutShort(const char* what)
{
    throw FormatError(FormatError::Kind::Damaged, std::string("string data ends inside ") + what);
}

} // namespace

// Afterwards either m_piece is past the last piece or m_offset lies inside a non-empty piece, so
// callers may index the current piece directly.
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

// m_left starts as the total of all piece sizes; each read subtracts what it consumes, so
// remaining() counts the bytes from the cursor to the end of the last piece.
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
    // Two statements, because in `byte() | (byte() << 8)` the order of the two calls would be
    // unspecified; the first byte read is the low one.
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
    // With the total checked up front, the loop cannot run out of pieces: while n > 0,
    // skipEmptyPieces() always leaves a non-empty current piece.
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

PieceReader::Position PieceReader::position()
{
    skipEmptyPieces();
    return {m_piece, m_offset};
}

SharedString PieceReader::string(bool wideLength)
{
    SharedString s;
    readString(wideLength, &s);
    return s;
}

bool PieceReader::skipString(bool wideLength)
{
    // Most strings lie whole in the current piece: then their size says where they end.
    skipEmptyPieces();
    if (m_piece < m_pieces.size()) {
        const Piece& p = m_pieces[m_piece];
        const unsigned char* d = p.data + m_offset;
        const std::size_t left = p.size - m_offset;
        const std::size_t lengthSize = wideLength ? 2 : 1;
        const std::size_t flagsAt = lengthSize;
        // The option byte must lie in this piece before it can tell how long the header is.
        if (left > flagsAt) {
            const std::uint8_t flags = d[flagsAt];
            const std::size_t runsAt = flagsAt + 1;
            const std::size_t extAt = runsAt + ((flags & kRichSt) ? 2 : 0);
            const std::size_t header = extAt + ((flags & kExtSt) ? 4 : 0);
            if (left >= header) {
                const std::uint64_t cch = wideLength ? le16(d) : d[0];
                const std::uint64_t runCount = (flags & kRichSt) ? le16(d + runsAt) : 0;
                const std::uint64_t extSize = (flags & kExtSt) ? le32(d + extAt) : 0;
                // Example: a 16-bit length of 3 with flags 0x09 (two-byte characters, formatting
                // runs) and a run count of 2 gives header 5, size 5 + 3*2 + 2*4 = 19. The 64-bit
                // sum cannot overflow even with a 32-bit phonetic size.
                const std::uint64_t size =
                    header + cch * ((flags & kHighByte) ? 2 : 1) + runCount * 4 + extSize;
                if (size <= left) {
                    m_offset += std::size_t(size);
                    m_left -= std::size_t(size);
                    return runCount == 0 && extSize == 0;
                }
            }
        }
    }
    // A header or string that crosses into the next piece takes the full checked walk, which also
    // handles the option byte repeated at the boundary.
    return readString(wideLength, nullptr);
}

std::uint32_t PieceReader::skipStringsInPiece(std::vector<StringSpan>& spans, std::uint32_t most)
{
    skipEmptyPieces();
    if (m_piece >= m_pieces.size())
        return 0;
    const Piece& p = m_pieces[m_piece];
    const auto piece = std::uint32_t(m_piece);
    std::size_t at = m_offset;
    std::uint32_t done = 0;
    ReadAhead ahead;
    // As skipString() steps over a string lying whole in its piece.
    while (done < most && p.size - at >= 3) {
        const unsigned char* d = p.data + at;
        ahead.at(d);
        const std::uint8_t flags = d[2];
        const std::size_t extAt = 3 + ((flags & kRichSt) ? 2 : 0);
        const std::size_t header = extAt + ((flags & kExtSt) ? 4 : 0);
        if (p.size - at < header)
            break;
        const std::uint64_t runCount = (flags & kRichSt) ? le16(d + 3) : 0;
        const std::uint64_t extSize = (flags & kExtSt) ? le32(d + extAt) : 0;
        const std::uint64_t size =
            header + std::uint64_t(le16(d)) * ((flags & kHighByte) ? 2 : 1) + runCount * 4 + extSize;
        // This string runs on into the next piece; it is left for the caller to read through the
        // general path.
        if (size > p.size - at)
            break;
        StringSpan span;
        span.piece = span.endPiece = piece;
        span.offset = std::uint32_t(at);
        span.endOffset = std::uint32_t(at + size);
        span.plain = runCount == 0 && extSize == 0;
        spans.push_back(span);
        at += std::size_t(size);
        ++done;
    }
    // The cursor and the byte count move once, by everything stepped over.
    m_left -= at - m_offset;
    m_offset = at;
    return done;
}

bool PieceReader::readString(bool wideLength, SharedString* into)
{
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
    QChar* out = nullptr;
    if (into) {
        into->text.resize(qsizetype(cch));
        out = into->text.data();
    }
    bool high = flags & kHighByte;
    std::uint32_t done = 0;
    while (done < cch) {
        // The current piece is used up but characters remain, so the next piece's first byte is a
        // fresh option byte.
        if (m_piece < m_pieces.size() && m_offset >= m_pieces[m_piece].size) {
            // The characters go on in the next piece, which starts with its own option byte.
            ++m_piece;
            m_offset = 0;
            skipEmptyPieces();
            if (m_piece >= m_pieces.size())
                cutShort("the characters of a string");
            // Only the two-byte bit of the fresh option byte is taken; it applies until the next
            // boundary.
            high = m_pieces[m_piece].data[m_offset++] & kHighByte;
            --m_left;
            continue;
        }
        if (m_piece >= m_pieces.size())
            cutShort("the characters of a string");
        const Piece& p = m_pieces[m_piece];
        const std::size_t charSize = high ? 2 : 1;
        const std::size_t avail = (p.size - m_offset) / charSize;
        // One odd byte is left while two-byte characters are being read, so a character would
        // straddle two pieces.
        if (avail == 0) {
            if (p.size - m_offset != 0)
                throw FormatError(FormatError::Kind::Damaged,
                                  "a UTF-16 string is split inside a character");
            continue;
        }
        // Example: 8-bit characters, 5 bytes left in the piece and 8 characters still wanted give
        // take = 5; the remaining 3 come after the next option byte.
        const std::size_t take = std::min<std::size_t>(avail, cch - done);
        if (out) {
            const unsigned char* src = p.data + m_offset;
            if (high) {
                // UTF-16 code units are read little-endian; 8-bit bytes widen straight to code
                // points 0 to 255.
                for (std::size_t i = 0; i < take; ++i)
                    out[done + i] = QChar(le16(src + 2 * i));
            } else {
                for (std::size_t i = 0; i < take; ++i)
                    out[done + i] = QChar(char16_t(src[i]));
            }
        }
        done += std::uint32_t(take);
        m_offset += take * charSize;
        m_left -= take * charSize;
    }
    // Formatting runs and the phonetic block continue across pieces with no option byte, so they
    // are copied raw through bytes().
    if (runCount)
        bytes(std::size_t(runCount) * 4, into ? &into->runs : nullptr);
    if (extSize)
        bytes(extSize, into ? &into->ext : nullptr);
    return runCount == 0 && extSize == 0;
}

// Stopping at atEnd() between strings yields fewer than `count` when the data ends early; data
// that ends inside a string throws from string().
std::vector<SharedString> readSharedStrings(PieceReader& reader, std::uint32_t count)
{
    std::vector<SharedString> strings;
    for (std::uint32_t i = 0; i < count && !reader.atEnd(); ++i)
        strings.push_back(reader.string());
    return strings;
}

std::vector<StringSpan> locateSharedStrings(PieceReader& reader, std::uint32_t count)
{
    std::vector<StringSpan> spans;
    // Every string takes at least three bytes: the count cannot make us reserve beyond the data.
    spans.reserve(std::min<std::size_t>(count, reader.remaining() / 3));
    for (std::uint32_t i = 0; i < count && !reader.atEnd(); ++i) {
        // Most strings lie whole in their piece; the one that runs on into the next is read
        // through the reader.
        i += reader.skipStringsInPiece(spans, count - i);
        // Here the count is reached, the data has ended, or the next string crosses into the next
        // piece.
        if (i >= count || reader.atEnd())
            break;
        StringSpan span;
        const PieceReader::Position from = reader.position();
        span.plain = reader.skipString();
        // Not position(): that would step past the end of the piece the string ends in.
        const PieceReader::Position to = reader.endOfLastRead();
        span.piece = std::uint32_t(from.piece);
        span.offset = std::uint32_t(from.offset);
        span.endPiece = std::uint32_t(to.piece);
        span.endOffset = std::uint32_t(to.offset);
        spans.push_back(span);
    }
    return spans;
}

// The last piece is trimmed to endOffset before the first is shifted by offset, so a span inside
// one piece ends up as endOffset - offset bytes; e.g. offset 10 and endOffset 25 give a size of
// 25, then 15 starting at data + 10.
SharedString readSpan(const std::vector<PieceReader::Piece>& pieces, const StringSpan& span)
{
    std::vector<PieceReader::Piece> own(pieces.begin() + span.piece,
                                        pieces.begin() + span.endPiece + 1);
    own.back().size = span.endOffset;
    own.front().data += span.offset;
    own.front().size -= span.offset;
    PieceReader reader(std::move(own));
    return reader.string();
}

namespace {

// Every UTF-16 code unit below 0x100 fits in one byte; any other code unit makes the whole string
// two bytes per character.
bool fitsIn8Bit(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

SharedStringWriter::SharedStringWriter(QByteArray& out, std::uint32_t totalRefs,
                                       std::uint32_t count, std::uint32_t streamPos,
                                       std::uint16_t stringsPerBucket)
    : m_out(out),
      m_start(out.size()),
      m_streamPos(streamPos),
      m_perBucket(std::max<std::size_t>(1, stringsPerBucket))
{
    // Eight EXTSST bytes for each expected bucket entry, plus one spare entry.
    m_buckets.reserve(qsizetype(8 * (count / m_perBucket + 1)));
    begin(rt::Sst);
    put32(m_out, totalRefs);
    put32(m_out, count);
    // put32() writes to m_out without counting, so the two 4-byte counts at the start of the SST
    // payload are added to m_used here.
    m_used = 8;
}

// Callers check room() before growing, which keeps each record within kMaxRecordPayload (8224)
// bytes. The pointer returned stays valid only until m_out next resizes.
char* SharedStringWriter::grow(qsizetype n)
{
    const qsizetype at = m_out.size();
    m_out.resize(at + n);
    m_used += int(n);
    return m_out.data() + at;
}

// The length field is written as 0 and patched by endRecord() once the payload size is known.
void SharedStringWriter::begin(std::uint16_t type)
{
    m_recordStart = m_out.size();
    put16(m_out, type);
    put16(m_out, 0);
    m_used = 0;
}

void SharedStringWriter::endRecord() { set16(m_out, m_recordStart + 2, std::uint32_t(m_used)); }

void SharedStringWriter::nextRecord()
{
    endRecord();
    begin(rt::Continue);
}

// m_written counts every string, including those added by addEncodedRun(); with 8 strings per
// bucket, strings 0, 8, 16 and so on get entries.
void SharedStringWriter::bucketEntry()
{
    if (m_written++ % m_perBucket != 0)
        return;
    bucketEntryAt(m_out.size());
}

// The EXTSST entry of a string that starts at `at` in `m_out`, in the record being filled.
void SharedStringWriter::bucketEntryAt(qsizetype at)
{
    // Each entry holds the string's stream offset (4 bytes), its offset from the record's header
    // (2 bytes) and 2 zero bytes. For the first string after the 8 count bytes this gives
    // streamPos + 12 and 12.
    const std::uint32_t streamPos = m_streamPos + std::uint32_t(at - m_start);
    const auto inRecord = std::uint32_t(at - m_recordStart);
    const char entry[8] = {char(streamPos & 0xFF), char((streamPos >> 8) & 0xFF),
                           char((streamPos >> 16) & 0xFF), char(streamPos >> 24),
                           char(inRecord & 0xFF), char((inRecord >> 8) & 0xFF), 0, 0};
    m_buckets.append(entry, 8);
}

bool SharedStringWriter::addEncoded(const unsigned char* encoded, std::size_t size)
{
    // Room is checked before bucketEntry(), so a refused string leaves no EXTSST entry and the
    // string count unchanged.
    if (size > std::size_t(room()))
        return false;
    bucketEntry();
    std::memcpy(grow(qsizetype(size)), encoded, size);
    return true;
}

void SharedStringWriter::add(const SharedString& s)
{
    const bool wide = !fitsIn8Bit(s.text);
    const int charSize = wide ? 2 : 1;
    // 3 bytes for the 16-bit length and the option byte, then 2 for a run count and 4 for a
    // phonetic size when those are present.
    const int headerSize = 3 + (s.runs.isEmpty() ? 0 : 2) + (s.ext.isEmpty() ? 0 : 4);
    // The header never splits, nor does it end a record without a character after it.
    if (room() < headerSize + (s.text.isEmpty() ? 0 : charSize))
        nextRecord();
    // Taken after any switch to a new record, so the entry points to where the header actually
    // lands.
    bucketEntry();
    char* h = grow(headerSize);
    h[0] = char(s.text.size() & 0xFF);
    h[1] = char((s.text.size() >> 8) & 0xFF);
    h[2] = char((wide ? kHighByte : 0) | (s.ext.isEmpty() ? 0 : kExtSt)
                | (s.runs.isEmpty() ? 0 : kRichSt));
    int at = 3;
    if (!s.runs.isEmpty()) {
        // Runs are stored 4 bytes each, so the count written is their byte size divided by 4.
        const auto runs = std::uint32_t(s.runs.size() / 4);
        h[at++] = char(runs & 0xFF);
        h[at++] = char((runs >> 8) & 0xFF);
    }
    if (!s.ext.isEmpty()) {
        const auto ext = std::uint32_t(s.ext.size());
        for (int k = 0; k < 4; ++k)
            h[at++] = char((ext >> (8 * k)) & 0xFF);
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(s.text.utf16());
    qsizetype done = 0;
    while (done < s.text.size()) {
        // Only whole characters are written; e.g. 5 bytes of room with two-byte characters gives n
        // = 2, and the single byte left over forces a new CONTINUE record.
        const qsizetype n = std::min<qsizetype>(s.text.size() - done, room() / charSize);
        if (n == 0) {
            // The characters go on in a CONTINUE record that starts with its own option byte.
            nextRecord();
            *grow(1) = char(wide ? kHighByte : 0);
            continue;
        }
        char* p = grow(n * charSize);
        if (wide) {
            for (qsizetype k = 0; k < n; ++k) {
                p[2 * k] = char(text[done + k] & 0xFF);
                p[2 * k + 1] = char(text[done + k] >> 8);
            }
        } else {
            for (qsizetype k = 0; k < n; ++k)
                p[k] = char(text[done + k]);
        }
        done += n;
    }
    // A 4-byte run never splits; one that does not fit starts a new CONTINUE record, which has no
    // option byte.
    for (qsizetype r = 0; r + 4 <= s.runs.size(); r += 4) {
        if (room() < 4)
            nextRecord();
        std::memcpy(grow(4), s.runs.constData() + r, 4);
    }
    qsizetype extDone = 0;
    // The phonetic block splits at any byte, filling each record to its end.
    while (extDone < s.ext.size()) {
        if (room() == 0)
            nextRecord();
        const int n = int(std::min<qsizetype>(s.ext.size() - extDone, room()));
        std::memcpy(grow(n), s.ext.constData() + extDone, std::size_t(n));
        extDone += n;
    }
}

// The EXTSST payload is the 2-byte strings-per-bucket value followed by the 8-byte entries, hence
// the length of 2 plus the entry bytes.
void SharedStringWriter::finish()
{
    endRecord();
    put16(m_out, rt::ExtSst);
    put16(m_out, std::uint32_t(2 + m_buckets.size()));
    put16(m_out, std::uint32_t(m_perBucket));
    m_out.append(m_buckets);
}

QByteArray writeSharedStrings(const std::vector<SharedString>& strings, std::uint32_t totalRefs,
                              std::uint32_t streamPos, std::uint16_t stringsPerBucket)
{
    QByteArray out;
    SharedStringWriter w(out, totalRefs, std::uint32_t(strings.size()), streamPos,
                         stringsPerBucket);
    for (const SharedString& s : strings)
        w.add(s);
    w.finish();
    return out;
}

} // namespace corvelle::xls
