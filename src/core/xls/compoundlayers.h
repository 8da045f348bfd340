#pragma once

// The two implementations of the compound file container behind CompoundFile: libgsf's (the
// default where libgsf is at hand) and the program's own (where it is not: Windows). The build
// picks one for CompoundFile (CORVELLE_OWN_COMPOUND_FILE); the tests link both and compare them.

#include "core/xls/compoundfile.h"

namespace corvelle::xls {

// Both read and write alike: read() throws FormatError (NotCompoundFile, Damaged, TooLarge) and
// leaves large streams in `fileBytes` when `share` allows it; write() lays the file out into
// `bytes` with 512-byte sectors and, when `prebuiltEnd` is past the header, expects the first
// large stream to lie at [512, prebuiltEnd) already: false when it cannot be kept there.
namespace gsflayer {
CompoundFile read(const QByteArray& fileBytes, bool share);
bool write(const CompoundFile& file, QByteArray& bytes, qsizetype prebuiltEnd);
} // namespace gsflayer

namespace ownlayer {
CompoundFile read(const QByteArray& fileBytes, bool share);
bool write(const CompoundFile& file, QByteArray& bytes, qsizetype prebuiltEnd);
} // namespace ownlayer

// Checks every compound file reader makes before it looks inside: empty, larger than
// kMaxFileBytes, shorter than a header, no signature (FormatError).
void checkCompoundFileBytes(const QByteArray& fileBytes);

// Streams at least this large are left where they lie in the file when they can be.
inline constexpr qsizetype kSharedStreamBytes = 64 * 1024;
// Limits of every reader: storages nested this deep, this many entries.
inline constexpr int kMaxStorageDepth = 32;
inline constexpr std::size_t kMaxCompoundEntries = 100000;

} // namespace corvelle::xls
