/*
 * Reads and writes the OLE2 compound file that holds a workbook, through one of two container
 * layers chosen at build time. Reading checks the header first and can let the streams share the
 * file's memory. Writing estimates the output size from the streams and reserves it up front,
 * reusing a buffer the caller passes in when that buffer is unshared and large enough. The
 * in-place pair lets a caller build one large stream directly behind a blank header in the output
 * buffer. beginInPlace sets up that buffer, the caller appends the stream, and finishInPlace
 * writes the rest of the file around it.
 */
#include "core/xls/compoundfile.h"

#include "core/xls/compoundlayers.h"
#include "core/xls/workbook.h"

#include <string>

namespace corvelle::xls {

namespace {

// The container this build uses.
#ifdef CORVELLE_OWN_COMPOUND_FILE
namespace layer = ownlayer;
#else
namespace layer = gsflayer;
#endif

constexpr qsizetype kHeader = 512;

// Recursive over storages; each storage adds 512 bytes on top of its children for its own share of
// the structure.
qsizetype streamBytes(const std::vector<CompoundEntry>& entries)
{
    qsizetype total = 0;
    for (const CompoundEntry& e : entries)
        total += e.isStorage ? streamBytes(e.children) + 512 : e.data.size();
    return total;
}

// Streams, one 512-byte sector in 128 for the allocation table, the directory, the header.
qsizetype compoundBytes(const std::vector<CompoundEntry>& entries)
{
    const qsizetype streams = streamBytes(entries);
    // With 1 MB of streams this reserves 1,000,000 + 10,000 + 8,192 bytes.
    return streams + streams / 100 + 8192;
}

// Streams under 4,096 bytes go to the small-block area, written last; the first larger stream
// written goes right after the header.
constexpr qsizetype kSmallStream = 4096;

// Stream names are matched case-insensitively, so "workbook" finds "Workbook".
bool sameAsciiName(const QByteArray& a, const char* b)
{
    return a.compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

} // namespace

void checkCompoundFileBytes(const QByteArray& fileBytes)
{
    auto notCompound = [](const std::string& why) {
        throw FormatError(FormatError::Kind::NotCompoundFile, "not an OLE2 compound file: " + why);
    };
    if (fileBytes.isEmpty())
        notCompound("the file is empty");
    // Size is checked before the signature, so an oversized file reports TooLarge even when it is
    // no compound file.
    if (fileBytes.size() > kMaxFileBytes)
        throw FormatError(FormatError::Kind::TooLarge, "the file is larger than 256 MiB");
    static const char kMagic[8] = {char(0xD0), char(0xCF), char(0x11), char(0xE0),
                                   char(0xA1), char(0xB1), char(0x1A), char(0xE1)};
    if (fileBytes.size() < 512 || !fileBytes.startsWith(QByteArray(kMagic, 8)))
        notCompound(fileBytes.size() < 512 ? "shorter than an OLE2 header"
                                           : "the OLE2 signature is missing");
}

CompoundFile CompoundFile::read(const QByteArray& fileBytes)
{
    return readFrom(fileBytes, false);
}

CompoundFile CompoundFile::readSharing(const QByteArray& fileBytes)
{
    // Memory not its own (fromRawData) could go away under the streams.
    return readFrom(fileBytes, fileBytes.capacity() >= fileBytes.size());
}

CompoundFile CompoundFile::readFrom(const QByteArray& fileBytes, bool share)
{
    // With share set, the layer may leave the entries pointing into fileBytes, which must then
    // outlive them.
    return layer::read(fileBytes, share);
}

QByteArray CompoundFile::write() const
{
    QByteArray bytes;
    write(bytes);
    return bytes;
}

void CompoundFile::write(QByteArray& bytes) const
{
    const qsizetype expected = compoundBytes(entries);
    // Writing into a buffer that is still shared would detach it and copy the file, and a buffer
    // that is too small would have to grow. In either case a fresh array is cheaper.
    if (!bytes.isDetached() || bytes.capacity() < expected)
        bytes = QByteArray(); // not reused: another owner, or too small to hold the file
    bytes.resize(0);
    bytes.reserve(expected);
    if (!writeInto(bytes, 0))
        throw std::runtime_error("cannot write the compound file");
}

bool CompoundFile::writeInto(QByteArray& bytes, qsizetype prebuiltEnd) const
{
    return layer::write(*this, bytes, prebuiltEnd);
}

QByteArray* CompoundFile::beginInPlace(QByteArray& bytes, std::size_t entry, qsizetype likelyStreamBytes) const
{
    // Only when the stream is the first large one libgsf will write.
    for (std::size_t i = 0; i < entry && i < entries.size(); ++i)
        if (entries[i].isStorage || entries[i].data.size() >= kSmallStream)
            return nullptr;
    qsizetype others = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i != entry)
            others += entries[i].isStorage ? streamBytes(entries[i].children) + 512 : entries[i].data.size();
    const qsizetype all = others + likelyStreamBytes;
    const qsizetype needed = kHeader + all + all / 100 + 8192;
    if (!bytes.isDetached() || bytes.capacity() < needed)
        bytes = QByteArray();
    bytes.resize(0);
    bytes.reserve(needed);
    // The blank header reserves the file's first sector; the caller appends the stream right after
    // it, where the layer writes that stream anyway.
    bytes.append(QByteArray(kHeader, '\0'));
    return &bytes;
}

bool CompoundFile::finishInPlace(QByteArray& bytes, std::size_t entry)
{
    // A stream that turns out small belongs in the small-block area and cannot stay after the
    // header, so the caller writes the file normally.
    const qsizetype streamSize = bytes.size() - kHeader;
    if (streamSize < kSmallStream)
        return false;
    // The entry borrows the buffer's memory without copying. The buffer must not reallocate while
    // the entry holds it, which the capacity check below ensures.
    entries[entry].data = QByteArray::fromRawData(bytes.constData() + kHeader, streamSize);
    if (bytes.capacity() < kHeader + compoundBytes(entries)) {
        entries[entry].data = QByteArray();
        return false;
    }
    const bool done = writeInto(bytes, kHeader + streamSize);
    // The borrowed view is dropped whether or not the write succeeded, so no entry keeps pointing
    // into bytes.
    entries[entry].data = QByteArray();
    return done;
}

CompoundEntry* CompoundFile::findStream(const char* name)
{
    // Only top-level streams are searched, not the children of storages.
    for (CompoundEntry& e : entries)
        if (!e.isStorage && sameAsciiName(e.name, name))
            return &e;
    return nullptr;
}

const CompoundEntry* CompoundFile::findStream(const char* name) const
{
    // The non-const search changes nothing, so casting away const here is harmless.
    return const_cast<CompoundFile*>(this)->findStream(name);
}

} // namespace corvelle::xls
