// The compound file (OLE2) read and written by the program itself, for builds without libgsf.
//
// It reads what libgsf reads, the way libgsf reads it: the same entries in the same order (the
// directory's red-black tree walked as a tree of prev/next/child links, entries met twice
// skipped, each storage's children ordered by name: shorter first, then by upper-cased UTF-16
// units), the same streams, and refuses what libgsf refuses, or refuses where libgsf would read
// outside the file. It writes the bytes libgsf's writer writes with 512-byte sectors: the header;
// the large streams one after another, each padded to its sector; the small streams (under
// 4,096 bytes) in 64-byte blocks; their allocation table; the directory (every entry black, the
// children of a storage chained through their "next" links in name order); the allocation
// table, whose own sectors it lists, and for files over about 7 MB its extension.

#include "core/xls/bufferpool.h"
#include "core/xls/compoundlayers.h"
#include "core/xls/workbook.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace corvelle::xls::ownlayer {

namespace {

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

constexpr qint64 kHeaderBytes = 512;
constexpr std::uint32_t kHeaderFatEntries = 109;
constexpr qint64 kEntryBytes = 128;
constexpr int kMaxNameBytes = 64; // the name field, with its terminating zero

constexpr std::uint8_t kTypeStorage = 1;
constexpr std::uint8_t kTypeStream = 2;
constexpr std::uint8_t kTypeRoot = 5;

// Directory entry fields.
constexpr int kNameLength = 0x40;
constexpr int kType = 0x42;
constexpr int kColour = 0x43;
constexpr int kPrev = 0x44;
constexpr int kNext = 0x48;
constexpr int kChild = 0x4C;
constexpr int kClassId = 0x50;
constexpr int kFirstSector = 0x74;
constexpr int kSize = 0x78;

// What this writer uses.
constexpr qint64 kSector = 512;
constexpr qint64 kSmallBlock = 64;
constexpr qint64 kSmallStreamLimit = 4096;

std::uint16_t get16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t get32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}
void put16(char* p, std::uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
void put32(char* p, std::uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

[[noreturn]] void notCompound(const std::string& why)
{
    throw FormatError(FormatError::Kind::NotCompoundFile, "not an OLE2 compound file: " + why);
}

// --- Names ---------------------------------------------------------------------------------

// The next code point of well-formed UTF-8 at `p` (surrogates, overlong forms and values past
// U+10FFFF are not), and its length; nullopt when there is none.
std::optional<char32_t> nextCodePoint(const unsigned char* p, std::size_t left, std::size_t* length)
{
    if (left == 0)
        return std::nullopt;
    const unsigned char b = p[0];
    std::size_t n = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
        *length = 1;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, c = b & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (left < n)
        return std::nullopt;
    for (std::size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return std::nullopt;
    *length = n;
    return c;
}

void appendUtf16(std::u16string& to, char32_t c)
{
    if (c < 0x10000) {
        to.push_back(char16_t(c));
    } else {
        to.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
        to.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

// A name (UTF-8, up to its first zero byte) as UTF-16; nullopt when it is not well-formed.
std::optional<std::u16string> utf16Name(const QByteArray& name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const std::size_t size = std::strlen(name.constData());
    std::u16string units;
    for (std::size_t at = 0, n = 0; at < size; at += n) {
        const std::optional<char32_t> c = nextCodePoint(p + at, size - at, &n);
        if (!c)
            return std::nullopt;
        appendUtf16(units, *c);
    }
    return units;
}

// UTF-16 units up to the first zero as UTF-8; nullopt for a surrogate without its pair.
std::optional<QByteArray> utf8Name(const char16_t* units, std::size_t count)
{
    QByteArray out;
    for (std::size_t i = 0; i < count && units[i] != 0; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= count || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A character of the plane as it counts for the order of names: lower-case and title-case
// letters upper-cased (a letter whose upper case is longer counts as its first character).
char16_t upperForOrder(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    const QChar q(c);
    switch (q.category()) {
    case QChar::Letter_Lowercase: {
        const QString upper = QString(q).toUpper();
        return upper.isEmpty() ? c : upper.at(0).unicode();
    }
    case QChar::Letter_Titlecase:
        return q.toUpper().unicode();
    default:
        return c;
    }
}

// The key siblings are ordered by: the name's UTF-16 units, letters of the plane upper-cased,
// up to the first byte that is not well-formed UTF-8.
std::u16string orderKey(const QByteArray& name)
{
    const auto* p = reinterpret_cast<const unsigned char*>(name.constData());
    const std::size_t size = std::strlen(name.constData());
    std::u16string key;
    for (std::size_t at = 0, n = 0; at < size; at += n) {
        const std::optional<char32_t> c = nextCodePoint(p + at, size - at, &n);
        if (!c)
            break;
        if (*c < 0x10000)
            key.push_back(upperForOrder(char16_t(*c)));
        else
            appendUtf16(key, *c);
    }
    return key;
}

// Shorter keys first, then by their units.
int compareKeys(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// --- Reading -------------------------------------------------------------------------------

struct Dirent {
    QByteArray name;
    std::u16string key;
    std::uint32_t size = 0;
    std::uint32_t firstBlock = 0;
    bool small = false;
    bool isStorage = false;
    std::array<std::uint8_t, 16> classId{};
    std::size_t visit = 0;
    std::vector<std::size_t> children;
};

// A table of sector (or small block) links and the chains through it. Links past those held
// (up to `listed`) lead to the first block, as in a table whose rest was never filled in.
struct LinkTable {
    std::vector<std::uint32_t> next;
    std::uint64_t listed = 0;
    std::vector<std::uint32_t> stamp; // for cycles: the chain that last went through a link
    std::uint32_t chains = 0;

    // The links from `first` on (at most `limit`), up to one past the table or one met before in
    // this chain.
    std::vector<std::uint32_t> chain(std::uint32_t first, std::size_t limit = std::size_t(-1))
    {
        if (stamp.size() != next.size())
            stamp.assign(next.size(), 0);
        if (++chains == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            chains = 1;
        }
        std::vector<std::uint32_t> blocks;
        std::vector<std::uint32_t> unfilled;
        for (std::uint32_t b = first; b < std::max<std::uint64_t>(listed, next.size()) && blocks.size() < limit;) {
            if (b < next.size()) {
                if (stamp[b] == chains)
                    break;
                stamp[b] = chains;
                blocks.push_back(b);
                b = next[b];
            } else {
                if (std::find(unfilled.begin(), unfilled.end(), b) != unfilled.end())
                    break;
                unfilled.push_back(b);
                blocks.push_back(b);
                b = 0;
            }
        }
        return blocks;
    }
};

class Reader {
public:
    Reader(const QByteArray& fileBytes, bool share)
        : m_file(reinterpret_cast<const unsigned char*>(fileBytes.constData())),
          m_fileSize(fileBytes.size()),
          m_share(share)
    {
    }

    CompoundFile read()
    {
        readHeaderAndTable();
        readDirectory();
        CompoundFile cf;
        cf.classId = m_dirents[0].classId;
        readStorage(m_dirents[0], cf.entries, 0);
        cf.sharesFileBytes = m_shared;
        return cf;
    }

private:
    // Where sector `block` starts in the file; the header's sector is padded to the sector size.
    qint64 sectorOffset(std::uint32_t block) const
    {
        return std::max<qint64>(kHeaderBytes, m_sectorSize) + qint64(block) * m_sectorSize;
    }
    bool inFile(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= m_fileSize && count <= m_fileSize - offset;
    }
    // A whole sector inside the file, or nullptr.
    const unsigned char* sector(std::uint32_t block) const
    {
        if (block >= m_maxBlock || !inFile(sectorOffset(block), m_sectorSize))
            return nullptr;
        return m_file + sectorOffset(block);
    }

    // Copies the sector numbers listed at `list` (sectors of the allocation table, or free)
    // into the table from `at` on; false on a sector outside the file or a link outside the
    // table.
    bool readTableSectors(std::size_t& at, const std::vector<std::uint32_t>& list, std::size_t count,
                          std::vector<std::uint32_t>& table) const
    {
        const std::size_t perSector = std::size_t(m_sectorSize / 4);
        for (std::size_t i = 0; i < count && i < list.size(); ++i) {
            if (at + perSector > table.size())
                return false;
            if (list[i] == kFreeSector) {
                std::fill_n(table.begin() + qsizetype(at), perSector, kFreeSector);
                at += perSector;
                continue;
            }
            const unsigned char* s = sector(list[i]);
            if (!s)
                return false;
            for (std::size_t k = 0; k < perSector; ++k) {
                const std::uint32_t v = get32(s + 4 * k);
                table[at++] = v;
                if (v >= table.size() && v < kDifatSector)
                    return false;
            }
        }
        return true;
    }

    void readHeaderAndTable()
    {
        const unsigned char* h = m_file;
        const unsigned sectorShift = get16(h + 0x1E);
        const unsigned smallShift = get16(h + 0x20);
        std::uint32_t fatSectors = get32(h + 0x2C);
        m_firstDirSector = get32(h + 0x30);
        m_threshold = get32(h + 0x38);
        m_firstSmallTableSector = get32(h + 0x3C);
        const std::uint32_t smallTableSectors = get32(h + 0x40);
        std::uint32_t difatSector = get32(h + 0x44);
        std::uint32_t difatSectors = get32(h + 0x48);
        if (sectorShift < 6 || sectorShift >= 31 || smallShift > sectorShift
            || (m_fileSize >> sectorShift) < 1)
            notCompound("unreasonable sector sizes");
        m_sectorShift = sectorShift;
        m_sectorSize = qint64(1) << sectorShift;
        m_smallShift = smallShift;
        m_smallSize = qint64(1) << smallShift;
        m_maxBlock = std::uint32_t((m_fileSize - kHeaderBytes + m_sectorSize - 1) / m_sectorSize);
        if (fatSectors >= m_maxBlock || smallTableSectors >= m_maxBlock)
            notCompound("inconsistent sector allocation table");
        const std::size_t perSector = std::size_t(m_sectorSize / 4);
        m_fat.next.assign(std::size_t(fatSectors) * perSector, 0);

        std::vector<std::uint32_t> list(kHeaderFatEntries);
        for (std::uint32_t i = 0; i < kHeaderFatEntries; ++i)
            list[i] = get32(h + 0x4C + 4 * i);
        std::size_t at = 0;
        const std::uint32_t inHeader = std::min(fatSectors, kHeaderFatEntries);
        bool ok = readTableSectors(at, list, inHeader, m_fat.next);
        fatSectors -= inHeader;
        // The extension: sectors of further table sector numbers, each ending in the next's.
        std::uint32_t perDifat = std::uint32_t(perSector - 1);
        while (ok && difatSectors-- > 0) {
            const unsigned char* s = sector(difatSector);
            if (!s) {
                ok = false;
                break;
            }
            list.assign(perSector, 0);
            for (std::size_t k = 0; k < perSector; ++k)
                list[k] = get32(s + 4 * k);
            if (difatSectors == 0) {
                if (perDifat < fatSectors) {
                    ok = false;
                    break;
                }
                perDifat = fatSectors;
            } else {
                difatSector = list[perDifat];
                if (fatSectors < perDifat) {
                    ok = false;
                    break;
                }
                fatSectors -= perDifat;
            }
            ok = readTableSectors(at, list, perDifat, m_fat.next);
        }
        if (!ok)
            notCompound("inconsistent sector allocation table");
    }

    void readDirectory()
    {
        m_dirChain = m_fat.chain(m_firstDirSector);
        const std::uint64_t entries = (std::uint64_t(m_dirChain.size()) << m_sectorShift) / kEntryBytes + 1;
        std::vector<bool> seen(std::size_t(std::min<std::uint64_t>(entries, 0xFFFFFFFFu / kEntryBytes + 1)));
        struct Pending {
            std::uint32_t entry;
            std::size_t parent; // kNone: the root, or an entry hung off the root's own links
        };
        constexpr std::size_t kNone = std::size_t(-1);
        std::vector<Pending> pending{{0, kNone}};
        std::size_t visits = 0;
        while (!pending.empty()) {
            const Pending p = pending.back();
            pending.pop_back();
            if (p.entry >= kNoEntry || p.entry > 0xFFFFFFFFu / kEntryBytes)
                continue;
            const std::uint64_t byteOffset = std::uint64_t(p.entry) * kEntryBytes;
            const std::uint64_t block = byteOffset >> m_sectorShift;
            if (block >= m_dirChain.size() || p.entry >= seen.size() || seen[p.entry])
                continue;
            seen[p.entry] = true;
            if (!sector(m_dirChain[block]))
                continue;
            const qint64 at = sectorOffset(m_dirChain[block]) + qint64(byteOffset % std::uint64_t(m_sectorSize));
            if (!inFile(at, kEntryBytes))
                continue;
            const unsigned char* e = m_file + at;
            std::uint8_t type = e[kType];
            if (type != kTypeStorage && type != kTypeStream && type != kTypeRoot)
                continue;
            if (p.parent == kNone)
                type = kTypeRoot;
            Dirent d;
            d.size = get32(e + kSize);
            if (type == kTypeStream && qint64(d.size) > m_fileSize)
                continue;
            std::memcpy(d.classId.data(), e + kClassId, 16);
            d.small = p.parent != kNone && d.size < m_threshold;
            d.firstBlock = get32(e + kFirstSector);
            d.isStorage = type != kTypeStream;
            d.name = entryName(e);
            d.key = orderKey(d.name);
            d.visit = visits++;
            const std::size_t index = m_dirents.size();
            m_dirents.push_back(std::move(d));
            if (p.parent != kNone)
                m_dirents[p.parent].children.push_back(index);
            // As a recursion would: the left link's entries, the right link's, then the children.
            if (type != kTypeStream)
                pending.push_back({get32(e + kChild), index});
            pending.push_back({get32(e + kNext), p.parent});
            pending.push_back({get32(e + kPrev), p.parent});
        }
        if (m_dirents.empty())
            notCompound("the directory cannot be read");
        for (Dirent& d : m_dirents)
            std::stable_sort(d.children.begin(), d.children.end(), [&](std::size_t a, std::size_t b) {
                const int c = compareKeys(m_dirents[a].key, m_dirents[b].key);
                return c < 0 || (c == 0 && m_dirents[a].visit > m_dirents[b].visit);
            });
    }

    // The name field: UTF-16, or, as some writers store it, 8-bit text ending in a zero byte.
    static QByteArray entryName(const unsigned char* e)
    {
        const std::uint16_t length = get16(e + kNameLength);
        if (length == 0 || length > kMaxNameBytes)
            return QByteArray("");
        const auto* zero = static_cast<const unsigned char*>(std::memchr(e, 0, length));
        if (zero && zero - e == length - 1) {
            bool wellFormed = true;
            for (std::size_t at = 0, n = 0; at < std::size_t(length - 1); at += n)
                if (!nextCodePoint(e + at, std::size_t(length - 1) - at, &n)) {
                    wellFormed = false;
                    break;
                }
            if (wellFormed)
                return QByteArray(reinterpret_cast<const char*>(e), length - 1);
        }
        char16_t units[kMaxNameBytes / 2 + 1];
        std::size_t count = 0;
        for (int i = 0; i < length; i += 2)
            units[count++] = char16_t(get16(e + i));
        units[count] = 0;
        return utf8Name(units, count).value_or(QByteArray(""));
    }

    void readStorage(const Dirent& storage, std::vector<CompoundEntry>& into, int depth)
    {
        if (depth > kMaxStorageDepth)
            throw FormatError(FormatError::Kind::Damaged,
                              "compound file storages are nested more than " + std::to_string(kMaxStorageDepth)
                                  + " deep");
        for (const std::size_t index : storage.children) {
            if (++m_entries > kMaxCompoundEntries)
                throw FormatError(FormatError::Kind::TooLarge, "compound file has too many entries");
            const Dirent& d = m_dirents[index];
            CompoundEntry entry;
            entry.name = d.name;
            if (d.isStorage) {
                entry.isStorage = true;
                entry.classId = d.classId;
                readStorage(d, entry.children, depth + 1);
                into.push_back(std::move(entry));
                continue;
            }
            // A small stream is read when it is opened, before its size is looked at.
            if (d.small && !readSmallStream(d, entry.data))
                throw FormatError(FormatError::Kind::Damaged,
                                  "compound file entry " + d.name.toStdString() + " cannot be opened");
            if (qint64(d.size) > kMaxFileBytes - m_totalBytes)
                throw FormatError(FormatError::Kind::TooLarge, "compound file streams hold more than 256 MiB");
            m_totalBytes += d.size;
            if (!d.small && !readLargeStream(d, entry.data))
                throw FormatError(FormatError::Kind::Damaged,
                                  "compound file stream " + d.name.toStdString() + " cannot be read to its end");
            into.push_back(std::move(entry));
        }
    }

    // `count` bytes at `offset` of a stream laid out in `blocks`, read into `to`; false when the
    // chain is too short or a byte lies outside the file.
    bool readSectors(const std::vector<std::uint32_t>& blocks, qint64 offset, qint64 count, char* to) const
    {
        if (count <= 0)
            return true;
        const qint64 last = (offset + count - 1) >> m_sectorShift;
        if (last >= qint64(blocks.size()))
            return false;
        while (count > 0) {
            const qint64 inner = offset & (m_sectorSize - 1);
            const qint64 n = std::min(count, m_sectorSize - inner);
            const qint64 at = sectorOffset(blocks[std::size_t(offset >> m_sectorShift)]) + inner;
            if (!inFile(at, n))
                return false;
            std::memcpy(to, m_file + at, std::size_t(n));
            to += n;
            offset += n;
            count -= n;
        }
        return true;
    }

    bool readLargeStream(const Dirent& d, QByteArray& data)
    {
        const qint64 size = d.size;
        if (size == 0) {
            data = QByteArray("");
            return true;
        }
        const qint64 needed = ((size - 1) >> m_sectorShift) + 1;
        const std::vector<std::uint32_t> blocks = m_fat.chain(d.firstBlock, std::size_t(needed));
        if (needed > qint64(blocks.size()))
            return false;
        if (m_share && size >= kSharedStreamBytes) {
            bool inOrder = true;
            for (qint64 i = 1; i < needed && inOrder; ++i)
                inOrder = blocks[std::size_t(i)] == blocks[std::size_t(i - 1)] + 1;
            const qint64 at = sectorOffset(blocks[0]);
            if (inOrder && inFile(at, size)) {
                data = QByteArray::fromRawData(reinterpret_cast<const char*>(m_file + at), size);
                m_shared = true;
                return true;
            }
        }
        data = takeBuffer(size);
        data.resize(size);
        return readSectors(blocks, 0, size, data.data());
    }

    // The small-block area: the root entry's stream, and the table of its blocks.
    void openSmallArea()
    {
        if (m_smallAreaOpen)
            return;
        m_smallAreaOpen = true;
        const Dirent& root = m_dirents[0];
        m_rootBlocks = m_fat.chain(root.firstBlock);
        m_rootSize = root.size;
        const std::vector<std::uint32_t> tableSectors = m_fat.chain(m_firstSmallTableSector);
        const std::size_t perSector = std::size_t(m_sectorSize / 4);
        m_small.listed = std::uint64_t(tableSectors.size()) * perSector;
        // Read up to a sector outside the file or a link past the table (kept).
        for (const std::uint32_t s : tableSectors) {
            const unsigned char* p = sector(s);
            if (!p)
                break;
            bool stop = false;
            for (std::size_t k = 0; k < perSector && !stop; ++k) {
                const std::uint32_t v = get32(p + 4 * k);
                m_small.next.push_back(v);
                stop = v >= m_small.listed && v < kDifatSector;
            }
            if (stop)
                break;
        }
    }

    bool readSmallStream(const Dirent& d, QByteArray& data)
    {
        openSmallArea();
        qint64 remaining = d.size;
        const std::vector<std::uint32_t> blocks
            = m_small.chain(d.firstBlock, std::size_t((remaining + m_smallSize - 1) >> m_smallShift));
        data = takeBuffer(remaining);
        data.resize(remaining);
        for (std::size_t i = 0; remaining > 0 && i < blocks.size(); ++i, remaining -= m_smallSize) {
            const qint64 offset = qint64(blocks[i]) << m_smallShift;
            const qint64 n = std::min(remaining, m_smallSize);
            if (offset > m_rootSize || n > m_rootSize - offset
                || !readSectors(m_rootBlocks, offset, n, data.data() + (qint64(i) << m_smallShift)))
                return false;
        }
        return remaining <= 0;
    }

    const unsigned char* m_file;
    qint64 m_fileSize;
    bool m_share;
    bool m_shared = false;

    unsigned m_sectorShift = 9;
    qint64 m_sectorSize = 512;
    unsigned m_smallShift = 6;
    qint64 m_smallSize = 64;
    std::uint32_t m_maxBlock = 0;
    std::uint32_t m_threshold = 4096;
    std::uint32_t m_firstDirSector = 0;
    std::uint32_t m_firstSmallTableSector = 0;

    LinkTable m_fat;
    std::vector<std::uint32_t> m_dirChain;
    std::vector<Dirent> m_dirents; // [0] is the root

    bool m_smallAreaOpen = false;
    LinkTable m_small;
    std::vector<std::uint32_t> m_rootBlocks;
    qint64 m_rootSize = 0;

    std::size_t m_entries = 0;
    qint64 m_totalBytes = 0;
};

// --- Writing -------------------------------------------------------------------------------

struct Node {
    const CompoundEntry* entry = nullptr; // null for the root
    std::vector<std::size_t> children;    // in the order written, then in name order
    std::u16string key;
    std::uint32_t next = kNoEntry;
    std::uint32_t firstBlock = kEndOfChain;
    qint64 blocks = 0;
    bool large = false;
};

void addNodes(const std::vector<CompoundEntry>& entries, std::size_t parent, std::vector<Node>& nodes)
{
    for (const CompoundEntry& e : entries) {
        Node n;
        n.entry = &e;
        n.key = orderKey(e.name);
        n.large = !e.isStorage && e.data.size() >= kSmallStreamLimit;
        const std::size_t index = nodes.size();
        nodes.push_back(std::move(n));
        nodes[parent].children.push_back(index);
        if (e.isStorage)
            addNodes(e.children, index, nodes);
    }
}

qint64 sectorsFor(qint64 bytes, qint64 unit) { return (bytes + unit - 1) / unit; }

} // namespace

CompoundFile read(const QByteArray& fileBytes, bool share)
{
    checkCompoundFileBytes(fileBytes);
    return Reader(fileBytes, share).read();
}

bool write(const CompoundFile& file, QByteArray& bytes, qsizetype prebuiltEnd)
{
    // The entries in the order they are written: the root, then each entry before its children.
    std::vector<Node> nodes(1);
    addNodes(file.entries, 0, nodes);
    for (Node& n : nodes) {
        std::stable_sort(n.children.begin(), n.children.end(), [&](std::size_t a, std::size_t b) {
            const int c = compareKeys(nodes[a].key, nodes[b].key);
            return c < 0 || (c == 0 && a > b);
        });
        for (std::size_t i = 0; i + 1 < n.children.size(); ++i)
            nodes[n.children[i]].next = std::uint32_t(n.children[i + 1]);
    }

    // Where everything goes, in sectors after the header.
    qint64 block = 0;
    const Node* firstLarge = nullptr;
    for (Node& n : nodes)
        if (n.large) {
            n.firstBlock = std::uint32_t(block);
            n.blocks = sectorsFor(n.entry->data.size(), kSector);
            block += n.blocks;
            if (!firstLarge)
                firstLarge = &n;
        }
    qint64 smallBlocks = 0;
    for (Node& n : nodes)
        if (n.entry && !n.entry->isStorage && !n.large && !n.entry->data.isEmpty()) {
            n.firstBlock = std::uint32_t(smallBlocks);
            n.blocks = sectorsFor(n.entry->data.size(), kSmallBlock);
            smallBlocks += n.blocks;
        }
    const qint64 smallStart = block;
    const qint64 smallBytes = smallBlocks * kSmallBlock;
    const qint64 smallSectors = sectorsFor(smallBytes, kSector);
    const qint64 smallTableStart = smallStart + smallSectors;
    const qint64 smallTableSectors = sectorsFor(smallBlocks * 4, kSector);
    const qint64 dirStart = smallTableStart + smallTableSectors;
    const qint64 dirSectors = sectorsFor(qint64(nodes.size()) * kEntryBytes, kSector);
    const qint64 fatStart = dirStart + dirSectors;
    // The table lists every sector, its own and those of its extension among them.
    qint64 fatSectors = 0;
    qint64 difatSectors = 0;
    for (;;) {
        const qint64 sectors = sectorsFor((fatStart + fatSectors + difatSectors) * 4, kSector);
        if (sectors != fatSectors) {
            fatSectors = sectors;
            continue;
        }
        const qint64 difat = fatSectors > kHeaderFatEntries
            ? 1 + (fatSectors - kHeaderFatEntries - 1) / (kSector / 4 - 1)
            : 0;
        if (difat != difatSectors) {
            difatSectors = difat;
            continue;
        }
        break;
    }
    const qint64 difatStart = fatStart + fatSectors;
    const qint64 total = kHeaderBytes + (difatStart + difatSectors) * kSector;
    if (total > qint64(0xFFFFFFFF))
        throw std::runtime_error("the compound file would be larger than 4 GiB");

    if (prebuiltEnd > kHeaderBytes) {
        // The first large stream was built where it goes: it must be that one, and stay put.
        if (!firstLarge || firstLarge->entry->data.constData() != bytes.constData() + kHeaderBytes
            || kHeaderBytes + firstLarge->entry->data.size() != prebuiltEnd || bytes.capacity() < total
            || !bytes.isDetached())
            return false;
    }
    bytes.resize(total);
    char* out = bytes.data();

    // Header.
    static const unsigned char kStart[0x3C] = {
        0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x3E, 0x00, 0x03, 0x00, 0xFE, 0xFF, 0x09, 0x00, 0x06, 0x00, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x00, 0x10, 0x00, 0x00};
    std::memcpy(out, kStart, sizeof kStart);
    std::memset(out + sizeof kStart, 0xFF, std::size_t(kHeaderBytes) - sizeof kStart);
    put32(out + 0x2C, std::uint32_t(fatSectors));
    put32(out + 0x30, std::uint32_t(dirStart));
    put32(out + 0x3C, smallTableSectors > 0 ? std::uint32_t(smallTableStart) : kEndOfChain);
    put32(out + 0x40, std::uint32_t(smallTableSectors));
    put32(out + 0x44, difatSectors > 0 ? std::uint32_t(difatStart) : kEndOfChain);
    put32(out + 0x48, std::uint32_t(difatSectors));
    for (qint64 i = 0; i < std::min<qint64>(fatSectors, kHeaderFatEntries); ++i)
        put32(out + 0x4C + 4 * i, std::uint32_t(fatStart + i));

    auto sectorAt = [&](qint64 b) { return out + kHeaderBytes + b * kSector; };

    // Large streams, each padded with zeros to its last sector's end.
    for (const Node& n : nodes)
        if (n.large) {
            char* to = sectorAt(n.firstBlock);
            const QByteArray& data = n.entry->data;
            if (data.constData() != to)
                std::memcpy(to, data.constData(), std::size_t(data.size()));
            std::memset(to + data.size(), 0, std::size_t(n.blocks * kSector - data.size()));
        }
    // Small streams in 64-byte blocks, and the table of their blocks.
    char* small = sectorAt(smallStart);
    char* smallTable = sectorAt(smallTableStart);
    for (const Node& n : nodes)
        if (n.entry && !n.entry->isStorage && !n.large && n.blocks > 0) {
            const QByteArray& data = n.entry->data;
            char* to = small + qint64(n.firstBlock) * kSmallBlock;
            std::memcpy(to, data.constData(), std::size_t(data.size()));
            std::memset(to + data.size(), 0, std::size_t(n.blocks * kSmallBlock - data.size()));
            for (qint64 i = 0; i < n.blocks; ++i)
                put32(smallTable + 4 * (n.firstBlock + i),
                      i + 1 < n.blocks ? std::uint32_t(n.firstBlock + i + 1) : kEndOfChain);
        }
    std::memset(small + smallBytes, 0, std::size_t(smallSectors * kSector - smallBytes));
    std::memset(smallTable + smallBlocks * 4, 0xFF, std::size_t(smallTableSectors * kSector - smallBlocks * 4));

    // The directory.
    char* dir = sectorAt(dirStart);
    std::memset(dir, 0, std::size_t(dirSectors * kSector));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        char* e = dir + qint64(i) * kEntryBytes;
        std::u16string name = n.entry ? utf16Name(n.entry->name).value_or(std::u16string()) : u"Root Entry";
        // The field holds 31 units and a zero.
        if (name.size() > kMaxNameBytes / 2 - 1) {
            name.resize(kMaxNameBytes / 2 - 1);
            if (name.back() >= 0xD800 && name.back() < 0xDC00)
                name.pop_back();
        }
        for (std::size_t k = 0; k < name.size(); ++k)
            put16(e + 2 * k, name[k]);
        put16(e + kNameLength, std::uint32_t((name.size() + 1) * 2));
        e[kColour] = 1;
        put32(e + kPrev, kNoEntry);
        put32(e + kNext, n.next);
        put32(e + kChild, n.children.empty() ? kNoEntry : std::uint32_t(n.children.front()));
        if (!n.entry) {
            e[kType] = char(kTypeRoot);
            put32(e + kFirstSector, smallBytes > 0 ? std::uint32_t(smallStart) : kEndOfChain);
            put32(e + kSize, std::uint32_t(smallBytes));
            std::memcpy(e + kClassId, file.classId.data(), 16);
        } else if (n.entry->isStorage) {
            e[kType] = char(kTypeStorage);
            put32(e + kFirstSector, kEndOfChain);
            std::memcpy(e + kClassId, n.entry->classId.data(), 16);
        } else {
            e[kType] = char(kTypeStream);
            put32(e + kFirstSector, n.firstBlock);
            put32(e + kSize, std::uint32_t(n.entry->data.size()));
        }
    }

    // The sector allocation table: every region a chain of consecutive sectors.
    char* fat = sectorAt(fatStart);
    qint64 at = 0;
    auto chainOf = [&](qint64 first, qint64 count) {
        for (qint64 i = 0; i < count; ++i, ++at)
            put32(fat + 4 * at, i + 1 < count ? std::uint32_t(first + i + 1) : kEndOfChain);
    };
    for (const Node& n : nodes)
        if (n.large)
            chainOf(n.firstBlock, n.blocks);
    chainOf(smallStart, smallSectors);
    chainOf(smallTableStart, smallTableSectors);
    chainOf(dirStart, dirSectors);
    for (qint64 i = 0; i < fatSectors; ++i, ++at)
        put32(fat + 4 * at, kFatSector);
    for (qint64 i = 0; i < difatSectors; ++i, ++at)
        put32(fat + 4 * at, kDifatSector);
    std::memset(fat + 4 * at, 0xFF, std::size_t(fatSectors * kSector - 4 * at));

    // Its extension: the table's sectors past the header's 109, 127 a sector and a link on.
    qint64 listed = std::min<qint64>(fatSectors, kHeaderFatEntries);
    for (qint64 d = 0; d < difatSectors; ++d) {
        char* s = sectorAt(difatStart + d);
        const qint64 count = std::min<qint64>(fatSectors - listed, kSector / 4 - 1);
        for (qint64 i = 0; i < count; ++i)
            put32(s + 4 * i, std::uint32_t(fatStart + listed + i));
        listed += count;
        std::memset(s + 4 * count, 0xFF, std::size_t(kSector - 4 - 4 * count));
        put32(s + kSector - 4, d + 1 < difatSectors ? std::uint32_t(difatStart + d + 1) : kEndOfChain);
    }
    return true;
}

} // namespace corvelle::xls::ownlayer
