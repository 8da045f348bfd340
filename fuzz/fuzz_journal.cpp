// libFuzzer target for the recovery journal's reader: any bytes are read without failing, and
// every line that is not empty is either a record read or counted as damaged, so that a damaged
// journal never loses a record without a word; no line whose checksum is wrong is read. What is
// read is then put as the question at start puts it: where each text belongs, and what it
// changes, short and never cutting a character in half.

#include "core/diary/journal.h"

#include <QByteArray>
#include <QByteArrayView>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace corvelle::diary;

namespace {

// The lines that are not empty, and of them those whose checksum fits their payload, counted
// apart from the reader.
struct Lines {
    int lines = 0;
    int checked = 0;
};

Lines countLines(QByteArrayView bytes)
{
    Lines count;
    for (QByteArrayView rest = bytes; !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.isEmpty())
            continue;
        ++count.lines;
        if (line.size() < 9 || line[8] != ' ')
            continue;
        bool ok = false;
        const uint sum = line.first(8).toByteArray().toUInt(&ok, 16);
        const QByteArrayView payload = line.sliced(9);
        const auto crc = ::crc32(0L, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size()));
        count.checked += ok && sum == crc;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const Journal::Contents contents = Journal::parse(bytes);
    const Lines count = countLines(bytes);
    if (contents.records + contents.damaged != count.lines)
        std::abort(); // a line neither read nor counted: lost without a word
    if (contents.records > count.checked)
        std::abort(); // a line with a wrong checksum was read
    if (contents.entries.size() > contents.records)
        std::abort();

    const SchoolYear year = SchoolYear::starting(2026);
    for (const JournalEntry& entry : contents.entries) {
        if (!entry.text.isValidUtf16() || !entry.loaded.isValidUtf16())
            std::abort(); // the reader gives whole characters only
        const QString change = changeOf(entry);
        if (change.size() > 64 || !change.isValidUtf16())
            std::abort(); // too long for a line of the question, or a character cut in half
        if (placeOf(entry, year).isEmpty())
            std::abort();
    }
    if (!contents.entries.isEmpty() && describeEntries(contents.entries).isEmpty())
        std::abort();
    return 0;
}
