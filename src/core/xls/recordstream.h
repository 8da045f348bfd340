#pragma once

// The Workbook stream as a list of BIFF8 records. The stream is split once, when it is read:
// every record is known by its place (index) in that list, and its bytes stay where they were
// read. A record longer than one record may hold goes on in the CONTINUE records that follow it;
// those are found here too. Records travel back to a saved stream as raw bytes unless their
// owner rebuilds them (see records.h for writing a record of one's own).

#include "core/xls/records.h"
#include "core/xls/workbook.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

namespace corvelle::xls {

// Throws FormatError (Damaged) with "damaged workbook: " and `what`.
[[noreturn]] void damaged(const std::string& what);
// "0x0809" for a record type in a message.
std::string hex(std::uint32_t v);

struct Record {
    std::uint32_t pos; // of the 4-byte header in the Workbook stream
    std::uint16_t type;
    std::uint16_t len;
};

struct RecordStream {
    QByteArray bytes; // the Workbook stream as read
    std::vector<Record> records;
    qsizetype tailPos = 0; // zero padding after the last whole record

    // Splits `bytes` into records. Throws FormatError (Damaged) for a record that runs past the
    // end of the stream, or for anything but zero bytes after the last whole record.
    void split();

    int size() const { return int(records.size()); }
    const Record& operator[](int rec) const { return records[std::size_t(rec)]; }
    const unsigned char* payload(int rec) const
    {
        return reinterpret_cast<const unsigned char*>(bytes.constData()) + records[std::size_t(rec)].pos
            + kRecordHeader;
    }
    // The record whose header starts at stream offset `pos`, or -1.
    int recordAt(std::uint32_t pos) const;
    // One past the last of the CONTINUE records that follow `rec`.
    int continuationEnd(int rec) const;

    // Appends record `rec` as read, header and payload, to `out`.
    void copy(int rec, QByteArray& out) const
    {
        const Record& r = records[std::size_t(rec)];
        out.append(bytes.constData() + r.pos, r.len + kRecordHeader);
    }
    // Appends what followed the last whole record (zero padding) to `out`.
    void copyTail(QByteArray& out) const
    {
        out.append(bytes.constData() + tailPos, bytes.size() - tailPos);
    }
};

} // namespace corvelle::xls
