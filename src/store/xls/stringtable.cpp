#include "store/xls/stringtable.h"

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
    for (int i = 0; i < stream.size(); ++i) {
        if (stream[i].type != rt::LabelSst || stream[i].len < 10)
            continue;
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

// The length and up to a dozen characters spread over the text, mixed. Equal texts have equal
// keys; the table compares whole texts before it takes one.
template <typename Unit>
std::uint64_t sampleKey(std::size_t n, Unit unit)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    auto mix = [&h](std::uint64_t v) {
        h = (h ^ v) * 0x100000001B3ull;
        h ^= h >> 29;
    };
    if (n <= 12) {
        for (std::size_t k = 0; k < n; ++k)
            mix(unit(k));
    } else {
        for (std::size_t k : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3),
                              n / 3, n / 2, 2 * n / 3, n - 5, n - 4, n - 3, n - 2, n - 1})
            mix(unit(k));
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

std::uint64_t textKey(const QString& text)
{
    const QChar* units = text.constData();
    return sampleKey(std::size_t(text.size()), [units](std::size_t k) { return units[k].unicode(); });
}

// The characters of an encoded string. A plain one may still have the flags of formatting runs
// or a phonetic block, with none of them.
const unsigned char* charsOf(const unsigned char* encoded)
{
    const std::uint8_t flags = encoded[2];
    return encoded + 3 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
}

} // namespace

// The key of a plain string's text, as textKey() gives it, read where the string lies.
std::uint64_t StringTable::key(std::size_t i) const
{
    const Entry& e = m_entries[i];
    if (e.isOwn)
        return textKey(e.own);
    if (!e.span.inOnePiece())
        return textKey(text(i));
    std::size_t size = 0;
    const unsigned char* p = encodedBytes(e, &size);
    const unsigned char* chars = charsOf(p);
    if (p[2] & 0x01)
        return sampleKey(le16(p), [chars](std::size_t k) { return le16(chars + 2 * k); });
    return sampleKey(le16(p), [chars](std::size_t k) { return chars[k]; });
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

void StringTable::indexPlain()
{
    m_plainKey.assign(m_entries.size(), 0);
    m_plainTable.assign(std::bit_ceil(2 * m_entries.size() + 16), kEmptyEntry);
    m_plainTableUsed = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].isPlain()) {
            m_plainKey[i] = key(i);
            addPlain(int(i));
        }
    }
    m_plainReady = true;
}

// Enters a plain slot whose key is in m_plainKey.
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
    std::size_t at = std::size_t(m_plainKey[std::size_t(slot)]) & mask;
    while (m_plainTable[at] >= 0)
        at = (at + 1) & mask;
    if (m_plainTable[at] == kEmptyEntry)
        ++m_plainTableUsed;
    m_plainTable[at] = slot;
}

void StringTable::removePlain(int slot)
{
    const std::size_t mask = m_plainTable.size() - 1;
    for (std::size_t at = std::size_t(m_plainKey[std::size_t(slot)]) & mask;
         m_plainTable[at] != kEmptyEntry; at = (at + 1) & mask) {
        if (m_plainTable[at] == slot) {
            m_plainTable[at] = kDeletedEntry;
            return;
        }
    }
}

int StringTable::findPlain(std::uint64_t key, const QString& text) const
{
    const std::size_t mask = m_plainTable.size() - 1;
    for (std::size_t at = std::size_t(key) & mask; m_plainTable[at] != kEmptyEntry;
         at = (at + 1) & mask) {
        const int slot = m_plainTable[at];
        if (slot >= 0 && m_plainKey[std::size_t(slot)] == key && equals(std::size_t(slot), text))
            return slot;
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

// The slot of a plain string equal to `text`, else a slot no cell names any more, overwritten,
// else a new one; counted as named once more.
int StringTable::take(const QString& text)
{
    if (!m_plainReady)
        indexPlain();
    const std::uint64_t key = textKey(text);
    int slot = findPlain(key, text);
    if (slot < 0) {
        while (!m_free.empty() && slot < 0) {
            const int candidate = m_free.back();
            m_free.pop_back();
            if (m_refs[std::size_t(candidate)] == 0)
                slot = candidate;
        }
        if (slot >= 0) {
            Entry& e = m_entries[std::size_t(slot)];
            if (e.isPlain())
                removePlain(slot);
            e.own = text;
            e.isOwn = true;
            e.span = {};
        } else {
            slot = int(m_entries.size());
            m_entries.push_back({{}, text, true});
            m_refs.push_back(0);
            m_plainKey.push_back(0);
        }
        m_plainKey[std::size_t(slot)] = key;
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
    for (const Entry& e : m_entries) {
        if (e.isOwn) {
            w.add({e.own, {}, {}});
            continue;
        }
        // A string read in one piece goes back as it was read, unless it has to be split.
        std::size_t size = 0;
        const unsigned char* encoded = e.span.inOnePiece() ? encodedBytes(e, &size) : nullptr;
        if (!encoded || !w.addEncoded(encoded, size))
            w.add(readSpan(m_pieces, e.span));
    }
    w.finish();
}

} // namespace corvelle::xls
