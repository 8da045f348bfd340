#pragma once

// Unicode strings as BIFF8 stores them (XLUnicodeRichExtendedString), read across CONTINUE
// pieces, and the shared-string table (SST, CONTINUE, EXTSST) written back.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelle::xls {

struct SharedString {
    QString text;
    QByteArray runs; // formatting runs, 4 bytes each
    QByteArray ext;  // phonetic (ExtRst) block, as read
    bool isPlain() const { return runs.isEmpty() && ext.isEmpty(); }
};

// Reads through a chain of record payloads (a record and its CONTINUE records). Every read is
// bounds-checked; a read past the last piece throws FormatError (Damaged).
class PieceReader {
public:
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };
    explicit PieceReader(std::vector<Piece> pieces);

    bool atEnd();
    std::size_t remaining() const { return m_left; }
    std::uint8_t byte();
    std::uint16_t u16();
    std::uint32_t u32();
    void bytes(std::size_t n, QByteArray* into); // crosses pieces freely
    // A string with a 16-bit (wide) or 8-bit length, as in SST, LABEL and STRING records. At each
    // piece boundary inside the characters a fresh option byte says 8-bit or UTF-16.
    SharedString string(bool wideLength = true);

private:
    void skipEmptyPieces();
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    std::size_t m_offset = 0;
    std::size_t m_left = 0;
};

// The SST strings in payload order, at most `count` of them (fewer if the data ends between two
// strings). Throws FormatError (Damaged) for a string cut short.
std::vector<SharedString> readSharedStrings(PieceReader& reader, std::uint32_t count);

// The SST record (with CONTINUE records as needed) followed by EXTSST. `streamPos` is where the
// SST record will stand in the Workbook stream.
QByteArray writeSharedStrings(const std::vector<SharedString>& strings, std::uint32_t totalRefs,
                              std::uint32_t streamPos, std::uint16_t stringsPerBucket);

} // namespace corvelle::xls
