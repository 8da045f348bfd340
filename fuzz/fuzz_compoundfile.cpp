// libFuzzer target of the program's own compound file reader, against libgsf's where the build
// has it: any bytes are read or refused with FormatError, never read outside the buffer; what
// is read equals what libgsf reads (the same refusal, or the same streams in the same order);
// what is read is written back and reads again the same, with the same bytes as libgsf writes.
//
// Seeds: fuzz/corpus/*.xls (whole files).

#include "core/xls/compoundlayers.h"
#include "core/xls/workbook.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace corvelle::xls;

namespace {

struct Outcome {
    std::optional<CompoundFile> file;
    std::optional<FormatError::Kind> refused;
};

template <typename Read>
Outcome readWith(Read read, const QByteArray& bytes, bool share)
{
    Outcome o;
    try {
        o.file = read(bytes, share);
    } catch (const FormatError& e) {
        o.refused = e.kind();
    }
    return o;
}

bool sameEntries(const std::vector<CompoundEntry>& a, const std::vector<CompoundEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].isStorage != b[i].isStorage || a[i].classId != b[i].classId
            || a[i].data != b[i].data || !sameEntries(a[i].children, b[i].children))
            return false;
    return true;
}

bool namesFit(const std::vector<CompoundEntry>& entries)
{
    for (const CompoundEntry& e : entries)
        if (QString::fromUtf8(e.name).size() > 31 || !namesFit(e.children))
            return false;
    return true;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A buffer of its own, so that large streams may be left in it.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool share = size % 2 == 0;
    const Outcome own = readWith(ownlayer::read, bytes, share);
#ifdef CORVELLE_HAVE_GSF
    const Outcome gsf = readWith(gsflayer::read, bytes, share);
    if (own.refused != gsf.refused)
        fail("refused otherwise than by libgsf");
    if (own.file && !sameEntries(own.file->entries, gsf.file->entries))
        fail("read otherwise than by libgsf");
#endif
    if (!own.file)
        return 0;
    QByteArray written;
    if (!ownlayer::write(*own.file, written, 0))
        fail("not written");
#ifdef CORVELLE_HAVE_GSF
    if (namesFit(own.file->entries)) {
        QByteArray reference;
        if (gsflayer::write(*own.file, reference, 0) && reference != written)
            fail("written otherwise than by libgsf");
    }
#endif
    const Outcome again = readWith(ownlayer::read, written, false);
    if (!again.file || !sameEntries(again.file->entries, own.file->entries))
        fail("what was written does not read back");
    return 0;
}
