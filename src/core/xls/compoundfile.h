#pragma once

// The OLE2 compound file around the workbook: every storage and stream with its name, order and
// bytes, and the class ids, so that a file can be written back with only one stream changed.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

namespace corvelle::xls {

struct CompoundEntry {
    QByteArray name; // UTF-8, as the compound file layer gives it
    bool isStorage = false;
    QByteArray data;                     // streams only
    std::array<std::uint8_t, 16> classId{}; // storages only
    std::vector<CompoundEntry> children; // storages only, in the order read
};

struct CompoundFile {
    std::array<std::uint8_t, 16> classId{};
    std::vector<CompoundEntry> entries; // the root storage's children

    // Throws FormatError (NotCompoundFile, TooLarge).
    static CompoundFile read(const QByteArray& fileBytes);
    // The same, but a large stream that lies whole, in order, in `fileBytes` is not copied: its
    // data then points into the memory of `fileBytes` (sharesFileBytes is set), which must stay
    // as it is for as long as the streams are used. Needs a buffer of its own (not fromRawData).
    static CompoundFile readSharing(const QByteArray& fileBytes);
    // Some stream's data points into the bytes it was read from (see readSharing()).
    bool sharesFileBytes = false;
    // Writes with 512-byte sectors (larger ones break common readers).
    QByteArray write() const;
    // The same into `bytes`, whose memory is used again when no one else holds it and it is
    // large enough.
    void write(QByteArray& bytes) const;

    // Writing with one large stream built in place, where the file will hold it, so that it is
    // never copied: beginInPlace() readies `bytes` (header room, capacity for a stream of
    // `likelyStreamBytes` and the rest) and returns it for the stream to be appended to, or nullptr
    // when libgsf would place it elsewhere. finishInPlace() writes the file around it (the
    // entry's data is ignored); false when it could not (the stream too small for that, or
    // another layout): `bytes` then still starts with the header room and the stream.
    QByteArray* beginInPlace(QByteArray& bytes, std::size_t entry, qsizetype likelyStreamBytes) const;
    bool finishInPlace(QByteArray& bytes, std::size_t entry);

    // The root-level stream of that name (ASCII, case-insensitive), or nullptr.
    CompoundEntry* findStream(const char* name);
    const CompoundEntry* findStream(const char* name) const;

private:
    static CompoundFile readFrom(const QByteArray& fileBytes, bool share);
    bool writeInto(QByteArray& bytes, qsizetype prebuiltEnd) const;
};

// The most a workbook file, or all its streams together, may hold.
inline constexpr qsizetype kMaxFileBytes = qsizetype(256) * 1024 * 1024;

} // namespace corvelle::xls
