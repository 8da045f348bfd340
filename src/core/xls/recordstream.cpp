/*
 * Splits the Workbook stream into a table of (offset, type, length) entries and answers lookups on
 * that table. split() reads the headers twice. The first pass only counts them, so the table is
 * reserved once. The second pass checks each length and fills the table. Records are pushed in
 * stream order, so the table is sorted by offset; recordAt() relies on that for its binary search.
 */
#include "core/xls/recordstream.h"

#include <algorithm>
#include <cstdio>

namespace corvelle::xls {

void damaged(const std::string& what)
{
    throw FormatError(FormatError::Kind::Damaged, "damaged workbook: " + what);
}

std::string hex(std::uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

void RecordStream::split()
{
    const auto size = std::uint32_t(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Counted first, so that the table is allocated once.
    std::size_t count = 0;
    ReadAhead ahead;
    // The 64-bit offset keeps `at + 4 + len` from wrapping near the end; this pass checks nothing,
    // because the next one throws on any overrun.
    for (std::uint64_t at = 0; at + 4 <= size; ++count) {
        ahead.at(data + at);
        at += 4 + le16(data + at + 2);
    }
    records.reserve(count);
    std::uint32_t pos = 0;
    // pos never exceeds size here, so the subtraction cannot wrap.
    while (size - pos >= 4) {
        const unsigned char* p = data + pos;
        const std::uint16_t type = le16(p);
        const std::uint16_t len = le16(p + 2);
        if (len > size - pos - 4) {
            damaged("record " + hex(type) + " at offset " + std::to_string(pos) + " has length "
                    + std::to_string(len) + ", past the end of the Workbook stream ("
                    + std::to_string(size) + " bytes)");
        }
        records.push_back({pos, type, len});
        pos += 4 + len;
    }
    // Leftover bytes too few for a header are accepted only as zero padding; e.g. a 10-byte stream
    // holding one record with a 4-byte payload leaves 2 bytes, and both must be zero.
    for (std::uint32_t i = pos; i < size; ++i)
        if (bytes.at(i) != 0)
            damaged("the Workbook stream ends inside a record header");
    tailPos = pos;
}

int RecordStream::recordAt(std::uint32_t pos) const
{
    const auto it = std::lower_bound(records.begin(), records.end(), pos,
                                     [](const Record& r, std::uint32_t v) { return r.pos < v; });
    if (it == records.end() || it->pos != pos)
        return -1;
    return int(it - records.begin());
}

int RecordStream::continuationEnd(int rec) const
{
    int end = rec + 1;
    while (end < size() && records[std::size_t(end)].type == rt::Continue)
        ++end;
    return end;
}

} // namespace corvelle::xls
