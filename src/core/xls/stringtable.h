#pragma once

// The workbook's shared-string table (SST) as the cells use it: which strings there are, how
// many LABELSST cells name each one, a text's slot for a cell being written, and the table
// written back. A string stays encoded where it was read (in the SST record and its CONTINUE
// records) until something asks for its text; a slot overwritten or added holds its own text.
// The encoding itself (strings across CONTINUE pieces, the SST and EXTSST records) is
// sharedstrings.h's.

#include "core/xls/recordstream.h"
#include "core/xls/sharedstrings.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelle::xls {

class StringTable {
public:
    // Reads the SST record `rec` and the CONTINUE records after it; returns one past the last of
    // them. Throws FormatError (Damaged) for a second SST, a short one or a string cut short.
    int read(const RecordStream& stream, int rec);
    // Notes the EXTSST record `rec` (dropped when the table is written again).
    void readExtSst(const RecordStream& stream, int rec);
    // Counts the LABELSST records of the whole stream that name each string: every substream
    // counts, read or not, so that a string some cell names is never overwritten.
    void countRefs(const RecordStream& stream);
    // Lets go of the pointers into the stream's bytes.
    void release() { m_pieces.clear(); }

    std::size_t size() const { return m_entries.size(); }
    QString text(std::size_t i) const;

    // The (lowest) slot of a plain string equal to `text`, else a slot no cell names any more,
    // overwritten, else a new one; counted as named once more.
    int take(const QString& text);
    // One cell less names string `i`; at none its slot may be taken again.
    void drop(std::uint32_t i);

    // The SST record, one past its last CONTINUE, the EXTSST record: -1 when there is none.
    int record() const { return m_record; }
    int end() const { return m_end; }
    int extSstRecord() const { return m_extSstRecord; }
    // True once a string was overwritten or added: the table is written again.
    bool changed() const { return m_changed; }
    // How many cells name a string, as the file said and as it is now.
    std::uint32_t fileRefTotal() const { return m_fileRefTotal; }
    std::uint32_t refTotal() const { return m_refTotal; }

    // Appends the SST (with CONTINUE records) and EXTSST to `out`, the SST standing at
    // `streamPos` in the Workbook stream.
    void write(QByteArray& out, std::uint32_t streamPos) const;

private:
    struct Entry {
        StringSpan span;
        QString own;
        bool isOwn = false;
        bool isPlain() const { return isOwn || span.plain; }
    };
    const unsigned char* encodedBytes(const Entry& e, std::size_t* size) const;
    std::uint32_t fingerprint(std::size_t i) const;
    bool equals(std::size_t i, const QString& value) const;
    void fingerprintAll();
    void indexPlain();
    void addPlain(int slot);
    void removePlain(int slot);
    int findPlain(std::uint32_t fingerprint, const QString& text) const;

    std::vector<PieceReader::Piece> m_pieces; // of the SST as read, pointing into the stream
    std::vector<Entry> m_entries;
    // LABELSST records anywhere in the stream that name each slot. A slot at 0 may be overwritten.
    std::vector<std::uint32_t> m_refs;
    std::uint32_t m_refTotal = 0;
    std::vector<int> m_free; // slots whose count fell to 0 (some may have been taken since)
    int m_record = -1;
    int m_end = -1;
    int m_extSstRecord = -1;
    std::uint32_t m_fileRefTotal = 0;
    std::uint16_t m_perBucket = 0;
    bool m_changed = false;
    // Finding a plain string equal to a text being written, without reading every string in
    // full: a fingerprint of every slot's text (its length and a few of its characters), made on
    // the first take(). A day's few writes compare the text with the slots of an equal
    // fingerprint, scanning the fingerprints; after many writes in one access an open-addressing
    // table of the plain slots by fingerprint (kEmptyEntry, kDeletedEntry) takes over. Either
    // way the lowest equal slot is taken.
    std::vector<std::uint32_t> m_fingerprints; // per slot, once made
    bool m_fingerprinted = false;
    int m_takes = 0;
    std::vector<int> m_plainTable;
    std::size_t m_plainTableUsed = 0; // entries and deleted entries
    bool m_plainReady = false;
};

} // namespace corvelle::xls
