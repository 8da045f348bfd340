#pragma once

// Unicode strings as BIFF8 stores them (XLUnicodeRichExtendedString), read across CONTINUE
// pieces, and the shared-string table (SST, CONTINUE, EXTSST) written back.

#include "core/xls/records.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace corvelle::xls {

struct SharedString {
    QString text;
    QByteArray runs; // formatting runs, 4 bytes each
    QByteArray ext;  // phonetic (ExtRst) block, as read
    bool isPlain() const { return runs.isEmpty() && ext.isEmpty(); }
};

struct StringSpan;

// Reads through a chain of record payloads (a record and its CONTINUE records). Every read is
// bounds-checked; a read past the last piece throws FormatError (Damaged).
class PieceReader {
public:
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };
    explicit PieceReader(std::vector<Piece> pieces);

    // Where the next byte will be read from (after any empty pieces).
    struct Position {
        std::size_t piece;
        std::size_t offset;
    };

    bool atEnd();
    Position position();
    // Just past the last byte read (in the piece that byte is in).
    Position endOfLastRead() const { return {m_piece, m_offset}; }
    std::size_t remaining() const { return m_left; }
    std::uint8_t byte();
    std::uint16_t u16();
    std::uint32_t u32();
    void bytes(std::size_t n, QByteArray* into); // crosses pieces freely
    // A string with a 16-bit (wide) or 8-bit length, as in SST, LABEL and STRING records. At each
    // piece boundary inside the characters a fresh option byte says 8-bit or UTF-16.
    SharedString string(bool wideLength = true);
    // Steps over a string as string() reads it, checking it the same way, without decoding it.
    // True when it has neither formatting runs nor a phonetic block.
    bool skipString(bool wideLength = true);

    // Steps over the SST strings (16-bit lengths) that lie whole in the current piece, at most
    // `most` of them, adding where each lies to `spans`; stops before one that runs on into the
    // next piece. Returns how many.
    std::uint32_t skipStringsInPiece(std::vector<StringSpan>& spans, std::uint32_t most);

private:
    void skipEmptyPieces();
    bool readString(bool wideLength, SharedString* into);
    std::vector<Piece> m_pieces;
    std::size_t m_piece = 0;
    std::size_t m_offset = 0;
    std::size_t m_left = 0;
};

// The SST strings in payload order, at most `count` of them (fewer if the data ends between two
// strings). Throws FormatError (Damaged) for a string cut short.
std::vector<SharedString> readSharedStrings(PieceReader& reader, std::uint32_t count);

// Where one SST string lies in the pieces it was read from: from (piece, offset) to
// (endPiece, endOffset), the end being one past its last byte. Nothing is decoded.
struct StringSpan {
    std::uint32_t piece = 0;
    std::uint32_t offset = 0;
    std::uint32_t endPiece = 0;
    std::uint32_t endOffset = 0;
    bool plain = true; // no formatting runs, no phonetic block

    bool inOnePiece() const { return piece == endPiece; }
};

// Like readSharedStrings(), with the same checks, but only finds where the strings are.
std::vector<StringSpan> locateSharedStrings(PieceReader& reader, std::uint32_t count);

// The string a span covers, read from the same pieces the span was found in.
SharedString readSpan(const std::vector<PieceReader::Piece>& pieces, const StringSpan& span);

// Writes the SST record (with CONTINUE records as needed) and then EXTSST at the end of `out`,
// one string after the other. `streamPos` is where the SST record will stand in the Workbook
// stream.
class SharedStringWriter {
public:
    SharedStringWriter(QByteArray& out, std::uint32_t totalRefs, std::uint32_t count,
                       std::uint32_t streamPos, std::uint16_t stringsPerBucket);
    // Encodes a string.
    void add(const SharedString& s);
    // Copies a string already encoded as one piece (header, characters, runs, phonetic block)
    // when it fits in the record being filled; false, with nothing written, when it does not
    // (add() then splits it across records).
    bool addEncoded(const unsigned char* encoded, std::size_t size);
    // Copies strings already encoded, each as one piece, lying one after another from `encoded`
    // (`size` bytes in all, string k starting startOf(k) bytes in), as one copy. The caller
    // takes only as many as fit in the record being filled (room()): the bytes are then those
    // that addEncoded() for each in turn would write.
    template <typename StartOf>
    void addEncodedRun(const unsigned char* encoded, std::size_t size, std::size_t count, StartOf startOf)
    {
        // Every stringsPerBucket-th string has its place in EXTSST.
        const qsizetype runAt = m_out.size();
        for (std::size_t k = (m_perBucket - m_written % m_perBucket) % m_perBucket; k < count; k += m_perBucket)
            bucketEntryAt(runAt + qsizetype(startOf(k)));
        m_written += count;
        std::memcpy(grow(qsizetype(size)), encoded, size);
    }
    // Bytes left in the record being filled.
    int room() const { return kMaxRecordPayload - m_used; }
    // Ends the last record and writes EXTSST.
    void finish();

private:
    void begin(std::uint16_t type);
    void endRecord();
    void nextRecord();
    void bucketEntry();
    void bucketEntryAt(qsizetype at);
    char* grow(qsizetype n);

    QByteArray& m_out;
    qsizetype m_start;
    std::uint32_t m_streamPos;
    std::size_t m_perBucket;
    std::size_t m_written = 0;
    qsizetype m_recordStart = 0;
    int m_used = 0;
    QByteArray m_buckets;
};

// The whole SST and EXTSST for `strings`.
QByteArray writeSharedStrings(const std::vector<SharedString>& strings, std::uint32_t totalRefs,
                              std::uint32_t streamPos, std::uint16_t stringsPerBucket);

} // namespace corvelle::xls
