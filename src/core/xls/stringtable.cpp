#include "core/xls/stringtable.h"

#include <algorithm>
#include <bit>

namespace corvelle::xls {

int StringTable::read(const RecordStream& stream, int rec)
{
    const Record& r = stream[rec];
    const unsigned char* p = stream.payload(rec);
    if (m_record >= 0)
        damaged("two SST records");
    if (r.len < 8)
        damaged("an SST record of " + std::to_string(r.len) + " bytes");
    m_record = rec;
    m_fileRefTotal = le32(p);
    m_pieces.push_back({p + 8, std::size_t(r.len - 8)});
    m_end = stream.continuationEnd(rec);
    for (int j = rec + 1; j < m_end; ++j)
        m_pieces.push_back({stream.payload(j), stream[j].len});
    PieceReader reader(m_pieces);
    const std::vector<StringSpan> spans = locateSharedStrings(reader, le32(p + 4));
    m_entries.resize(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k)
        m_entries[k].span = spans[k];
    return m_end;
}

void StringTable::readExtSst(const RecordStream& stream, int rec)
{
    m_extSstRecord = rec;
    if (stream[rec].len >= 2)
        m_perBucket = le16(stream.payload(rec));
}

void StringTable::countRefs(const RecordStream& stream)
{
    m_refs.assign(m_entries.size(), 0);
    ReadAhead ahead;
    for (int i = 0; i < stream.size(); ++i) {
        if (stream[i].type != rt::LabelSst || stream[i].len < 10)
            continue;
        ahead.at(stream.payload(i));
        const std::uint32_t isst = le32(stream.payload(i) + 6);
        if (isst < m_refs.size()) {
            ++m_refs[isst];
            ++m_refTotal;
        }
    }
    for (std::size_t i = m_refs.size(); i-- > 0;)
        if (m_refs[i] == 0)
            m_free.push_back(int(i));
}

// The bytes of a string that was read in one piece, header included.
const unsigned char* StringTable::encodedBytes(const Entry& e, std::size_t* size) const
{
    const StringSpan& span = e.span;
    *size = span.endOffset - span.offset;
    return m_pieces[span.piece].data + span.offset;
}

QString StringTable::text(std::size_t i) const
{
    const Entry& e = m_entries[i];
    if (e.isOwn)
        return e.own;
    return readSpan(m_pieces, e.span).text;
}

namespace {

constexpr int kEmptyEntry = -1;
constexpr int kDeletedEntry = -2;
// Writes in one access after which the table of plain slots pays for itself.
constexpr int kScannedTakes = 128;

// The length and the first four and last two characters, mixed. Equal texts have equal
// fingerprints; a slot is taken only after its whole text compared equal.
template <typename Unit>
std::uint32_t sampleFingerprint(std::size_t n, Unit unit)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    const std::size_t head = std::min<std::size_t>(n, 4);
    for (std::size_t k = 0; k < head; ++k)
        mix(unit(k));
    for (std::size_t k = std::max<std::size_t>(head, n >= 2 ? n - 2 : 0); k < n; ++k)
        mix(unit(k));
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return std::uint32_t(h);
}

std::uint32_t textFingerprint(const QString& text)
{
    const QChar* units = text.constData();
    return sampleFingerprint(std::size_t(text.size()), [units](std::size_t k) { return units[k].unicode(); });
}

// The characters of an encoded string. A plain one may still have the flags of formatting runs
// or a phonetic block, with none of them.
const unsigned char* charsOf(const unsigned char* encoded)
{
    const std::uint8_t flags = encoded[2];
    return encoded + 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
}

} // namespace

// The fingerprint of slot i's text, as textFingerprint() gives it, read where the string lies.
std::uint32_t StringTable::fingerprint(std::size_t i) const
{
    const Entry& e = m_entries[i];
    if (e.isOwn)
        return textFingerprint(e.own);
    if (!e.span.inOnePiece())
        return textFingerprint(text(i));
    std::size_t size = 0;
    const unsigned char* p = encodedBytes(e, &size);
    const unsigned char* chars = charsOf(p);
    if (p[2] & 0x01)
        return sampleFingerprint(le16(p), [chars](std::size_t k) { return le16(chars + 2 * k); });
    return sampleFingerprint(le16(p), [chars](std::size_t k) { return chars[k]; });
}

bool StringTable::equals(std::size_t i, const QString& value) const
{
    const Entry& e = m_entries[i];
    if (e.isOwn)
        return e.own == value;
    if (!e.span.inOnePiece())
        return text(i) == value;
    std::size_t size = 0;
    const unsigned char* p = encodedBytes(e, &size);
    if (le16(p) != std::size_t(value.size()))
        return false;
    const unsigned char* chars = charsOf(p);
    const char16_t* units = reinterpret_cast<const char16_t*>(value.utf16());
    if (p[2] & 0x01) {
        for (qsizetype k = 0; k < value.size(); ++k)
            if (le16(chars + 2 * k) != units[k])
                return false;
    } else {
        for (qsizetype k = 0; k < value.size(); ++k)
            if (chars[k] != units[k])
                return false;
    }
    return true;
}

void StringTable::fingerprintAll()
{
    m_fingerprints.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.isOwn || !e.span.inOnePiece()) {
            m_fingerprints[i] = fingerprint(i);
            continue;
        }
        // Most strings: read in one piece, characters right after the header.
        const unsigned char* p = m_pieces[e.span.piece].data + e.span.offset;
        const unsigned char* chars = charsOf(p);
        m_fingerprints[i] = (p[2] & 0x01)
            ? sampleFingerprint(le16(p), [chars](std::size_t k) { return le16(chars + 2 * k); })
            : sampleFingerprint(le16(p), [chars](std::size_t k) { return chars[k]; });
    }
    m_fingerprinted = true;
}

void StringTable::indexPlain()
{
    m_plainTable.assign(std::bit_ceil(2 * m_entries.size() + 16), kEmptyEntry);
    m_plainTableUsed = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].isPlain())
            addPlain(int(i));
    m_plainReady = true;
}

// Enters a plain slot whose fingerprint is in m_fingerprints.
void StringTable::addPlain(int slot)
{
    if (2 * (m_plainTableUsed + 1) > m_plainTable.size()) {
        // Grow (or clear out deleted entries) and enter every plain slot again.
        std::vector<int> entered;
        for (int entry : m_plainTable)
            if (entry >= 0)
                entered.push_back(entry);
        m_plainTable.assign(std::bit_ceil(4 * (entered.size() + 1) + 16), kEmptyEntry);
        m_plainTableUsed = 0;
        for (int entry : entered)
            addPlain(entry);
    }
    const std::size_t mask = m_plainTable.size() - 1;
    std::size_t at = std::size_t(m_fingerprints[std::size_t(slot)]) & mask;
    while (m_plainTable[at] >= 0)
        at = (at + 1) & mask;
    if (m_plainTable[at] == kEmptyEntry)
        ++m_plainTableUsed;
    m_plainTable[at] = slot;
}

void StringTable::removePlain(int slot)
{
    const std::size_t mask = m_plainTable.size() - 1;
    for (std::size_t at = std::size_t(m_fingerprints[std::size_t(slot)]) & mask;
         m_plainTable[at] != kEmptyEntry; at = (at + 1) & mask) {
        if (m_plainTable[at] == slot) {
            m_plainTable[at] = kDeletedEntry;
            return;
        }
    }
}

// The lowest plain slot whose text equals `text`, or -1.
int StringTable::findPlain(std::uint32_t fingerprint, const QString& text) const
{
    if (m_plainReady) {
        int found = -1;
        const std::size_t mask = m_plainTable.size() - 1;
        for (std::size_t at = std::size_t(fingerprint) & mask; m_plainTable[at] != kEmptyEntry;
             at = (at + 1) & mask) {
            const int slot = m_plainTable[at];
            if (slot >= 0 && (found < 0 || slot < found)
                && m_fingerprints[std::size_t(slot)] == fingerprint && equals(std::size_t(slot), text))
                found = slot;
        }
        return found;
    }
    // A block of fingerprints at a time, compared without branches, so that the compiler can
    // compare several at once.
    constexpr std::size_t kBlock = 64;
    const std::uint32_t* prints = m_fingerprints.data();
    const std::size_t n = m_fingerprints.size();
    for (std::size_t from = 0; from < n; from += kBlock) {
        const std::size_t to = std::min(n, from + kBlock);
        unsigned hits = 0;
        for (std::size_t k = from; k < to; ++k)
            hits += prints[k] == fingerprint ? 1u : 0u;
        if (hits == 0)
            continue;
        for (std::size_t k = from; k < to; ++k)
            if (prints[k] == fingerprint && m_entries[k].isPlain() && equals(k, text))
                return int(k);
    }
    return -1;
}

void StringTable::drop(std::uint32_t i)
{
    if (i >= m_refs.size() || m_refs[i] == 0)
        return;
    --m_refTotal;
    if (--m_refs[i] == 0)
        m_free.push_back(int(i));
}

// The lowest slot of a plain string equal to `text`, else a slot no cell names any more,
// overwritten, else a new one; counted as named once more.
int StringTable::take(const QString& text)
{
    if (!m_fingerprinted)
        fingerprintAll();
    if (!m_plainReady && ++m_takes > kScannedTakes)
        indexPlain();
    const std::uint32_t print = textFingerprint(text);
    int slot = findPlain(print, text);
    if (slot < 0) {
        while (!m_free.empty() && slot < 0) {
            const int candidate = m_free.back();
            m_free.pop_back();
            if (m_refs[std::size_t(candidate)] == 0)
                slot = candidate;
        }
        if (slot >= 0) {
            Entry& e = m_entries[std::size_t(slot)];
            if (m_plainReady && e.isPlain())
                removePlain(slot);
            e.own = text;
            e.isOwn = true;
            e.span = {};
        } else {
            slot = int(m_entries.size());
            m_entries.push_back({{}, text, true});
            m_refs.push_back(0);
            m_fingerprints.push_back(0);
        }
        m_fingerprints[std::size_t(slot)] = print;
        if (m_plainReady)
            addPlain(slot);
        m_changed = true;
    }
    ++m_refs[std::size_t(slot)];
    ++m_refTotal;
    return slot;
}

void StringTable::write(QByteArray& out, std::uint32_t streamPos) const
{
    std::uint16_t perBucket = m_perBucket;
    if (perBucket == 0 || (m_entries.size() + perBucket - 1) / perBucket > 1024)
        perBucket = std::uint16_t(std::max<std::size_t>(8, (m_entries.size() + 127) / 128));
    SharedStringWriter w(out, m_refTotal, std::uint32_t(m_entries.size()), streamPos,
                         perBucket);
    const std::size_t n = m_entries.size();
    for (std::size_t i = 0; i < n;) {
        const Entry& e = m_entries[i];
        if (e.isOwn) {
            w.add({e.own, {}, {}});
            ++i;
            continue;
        }
        // Strings read in one piece go back as they were read, unless one has to be split: as
        // many as lie one after another in the piece and fit in the record, in one copy.
        if (e.span.inOnePiece()) {
            const std::uint32_t piece = e.span.piece;
            const std::uint32_t from = e.span.offset;
            const std::uint32_t room = std::uint32_t(w.room());
            std::uint32_t to = from;
            std::size_t j = i;
            while (j < n) {
                const Entry& next = m_entries[j];
                if (next.isOwn || next.span.piece != piece || next.span.endPiece != piece
                    || next.span.offset != to || next.span.endOffset - from > room)
                    break;
                to = next.span.endOffset;
                ++j;
            }
            if (j > i) {
                w.addEncodedRun(m_pieces[piece].data + from, to - from, j - i,
                                [&](std::size_t k) { return m_entries[i + k].span.offset - from; });
                i = j;
                continue;
            }
        }
        w.add(readSpan(m_pieces, e.span));
        ++i;
    }
    w.finish();
}

} // namespace corvelle::xls
