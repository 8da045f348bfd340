#pragma once

// Large byte buffers kept for the next workbook access. A file, its workbook stream and the
// stream rebuilt for a save each take as much memory as the file; memory fresh from the system
// costs a page fault per 4 KiB on first touch, which at ten megabytes costs more than writing
// the file to disk. Buffers given back here keep their pages, and the next access of the same
// workbook finds them ready.

#include <QByteArray>
#include <QFile>

namespace corvelle::xls {

// An empty buffer, not shared, able to hold at least `capacity` bytes without growing.
QByteArray takeBuffer(qsizetype capacity);
// Keeps `buffer` for a later takeBuffer() when no one else holds it and it is large (the three
// largest are kept).
void giveBackBuffer(QByteArray&& buffer);

// The rest of an open file, read into a buffer from takeBuffer() with room to spare for a saved
// version a little larger. On a read error the file's error() says why.
QByteArray readWholeFile(QFile& file);

} // namespace corvelle::xls
