// The compound file through libgsf: its OLE2 reader over the file's bytes in memory, and its
// OLE2 writer into a QByteArray.

#include "core/xls/bufferpool.h"
#include "core/xls/compoundlayers.h"
#include "core/xls/workbook.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <mutex>
#include <string>

namespace corvelle::xls::gsflayer {

namespace {

constexpr int kMaxDepth = kMaxStorageDepth;
constexpr std::size_t kMaxEntries = kMaxCompoundEntries;
// Streams are read in pieces of at most this many bytes, so the sharing path can check after each
// piece whether libgsf still points into the file at the expected place.
constexpr std::size_t kReadChunk = 64 * 1024;

// Runs gsf_init() and installs the silent log handlers once per process, however many threads call
// it; read() and write() both call it before any other libgsf use.
void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // Damaged files make the compound file reader log warnings; we report them ourselves
        // as FormatError.
        auto quiet = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain,
                              GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL
                                             | G_LOG_LEVEL_MESSAGE),
                              quiet, nullptr);
    });
}

// Owns one GObject reference.
template <typename T>
struct GRef {
    T* p = nullptr;
    // Takes over a reference the caller already holds, without adding one; a null pointer is
    // allowed, and the destructor then does nothing.
    explicit GRef(T* o) : p(o) {}
    // Copying is refused so that each reference is released exactly once.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
};

// One instance is passed down the whole recursion, so the byte and entry limits apply to the file
// as a whole, not to each storage.
struct ReadState {
    qsizetype totalBytes = 0;
    std::size_t entries = 0;
    // The file's own bytes, where a large stream may be left instead of copied; null if none.
    const guint8* file = nullptr;
    std::size_t fileSize = 0;
    bool shared = false;
};

constexpr gsf_off_t kSharedStream = kSharedStreamBytes;

[[noreturn]] void notCompound(const std::string& why)
{
    throw FormatError(FormatError::Kind::NotCompoundFile, "not an OLE2 compound file: " + why);
}

// Appends the children of `storage` to `into` in libgsf's index order, descending into
// sub-storages. The entry counter rises before each child is opened, so a huge directory is
// refused early.
void readStorage(GsfInfile* storage, std::vector<CompoundEntry>& into, ReadState& state, int depth)
{
    if (depth > kMaxDepth)
        throw FormatError(FormatError::Kind::Damaged,
                          "compound file storages are nested more than " + std::to_string(kMaxDepth)
                              + " deep");
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        if (++state.entries > kMaxEntries)
            throw FormatError(FormatError::Kind::TooLarge, "compound file has too many entries");
        const char* name = gsf_infile_name_by_index(storage, i);
        GRef<GsfInput> child(gsf_infile_child_by_index(storage, i));
        if (!child.p)
            throw FormatError(FormatError::Kind::Damaged,
                              "compound file entry " + std::string(name ? name : "?")
                                  + " cannot be opened");
        CompoundEntry entry;
        entry.name = QByteArray(name ? name : "");
        // A child is a storage only if it is an infile that reports a non-negative child count;
        // any other child is read as a stream.
        if (GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0) {
            entry.isStorage = true;
            if (GSF_IS_INFILE_MSOLE(child.p))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.p), entry.classId.data());
            readStorage(GSF_INFILE(child.p), entry.children, state, depth + 1);
        } else {
            const gsf_off_t size = gsf_input_size(child.p);
            // The limit is checked by subtraction so the sum cannot overflow. For example, with
            // 200 MiB already counted, a 60 MiB stream exceeds the 56 MiB left and is refused.
            if (size < 0 || size > kMaxFileBytes - state.totalBytes)
                throw FormatError(FormatError::Kind::TooLarge,
                                  "compound file streams hold more than 256 MiB");
            state.totalBytes += qsizetype(size);
            auto cannotRead = [&] {
                throw FormatError(FormatError::Kind::Damaged, "compound file stream " + entry.name.toStdString()
                                                                  + " cannot be read to its end");
            };
            gsf_off_t done = 0;
            if (state.file && size >= kSharedStream) {
                // Asked for no copy, libgsf points into the file where the sectors read lie one
                // after another; while the whole stream does so, it is left there.
                const guint8* first = nullptr;
                while (done < size) {
                    const std::size_t n = std::size_t(std::min<gsf_off_t>(size - done, kReadChunk));
                    const guint8* at = gsf_input_read(child.p, n, nullptr);
                    if (!at)
                        cannotRead();
                    // `first` is set only on the first piece, and only if that pointer lies inside
                    // the file's bytes with room for the whole stream after it.
                    if (done == 0 && at >= state.file && std::size_t(at - state.file) + std::size_t(size) <= state.fileSize)
                        first = at;
                    // Once a piece is not where a contiguous stream would put it, the stream is
                    // copied instead. The bytes read so far (`done` of them, from `first`) and
                    // this piece go into a new buffer, and the loop below reads the rest. If
                    // `first` was never set, `done` is 0 and only the piece is copied.
                    if (!first || at != first + done) {
                        // Elsewhere: copied, with what was read so far.
                        entry.data = takeBuffer(qsizetype(size));
                        entry.data.resize(qsizetype(size));
                        if (first)
                            std::memcpy(entry.data.data(), first, std::size_t(done));
                        std::memcpy(entry.data.data() + done, at, n);
                        done += gsf_off_t(n);
                        break;
                    }
                    done += gsf_off_t(n);
                }
                // The data is still null only if no copy was started, so every piece followed the
                // previous one inside the file.
                if (done == size && first && entry.data.isNull()) {
                    // No copy: the entry's data points into `fileBytes`, which must outlive it.
                    entry.data = QByteArray::fromRawData(reinterpret_cast<const char*>(first), qsizetype(size));
                    state.shared = true;
                }
            } else {
                entry.data = takeBuffer(qsizetype(size));
                entry.data.resize(qsizetype(size));
            }
            // Fills the copy buffer with whatever is still unread; after a fully shared stream
            // `done` equals `size`, so this loop does nothing.
            while (done < size) {
                const std::size_t n = std::size_t(std::min<gsf_off_t>(size - done, kReadChunk));
                if (!gsf_input_read(child.p, n, reinterpret_cast<guint8*>(entry.data.data() + done)))
                    cannotRead();
                done += gsf_off_t(n);
            }
        }
        into.push_back(std::move(entry));
    }
}

// Children are created in the order of `entries`. Each child is closed before the next one is
// made, and an empty stream is created without any write.
void writeStorage(GsfOutfile* storage, const std::vector<CompoundEntry>& entries)
{
    for (const CompoundEntry& e : entries) {
        GRef<GsfOutput> child(gsf_outfile_new_child(storage, e.name.constData(), e.isStorage));
        if (!child.p)
            throw std::runtime_error("cannot create compound file entry " + e.name.toStdString());
        if (e.isStorage) {
            if (GSF_IS_OUTFILE_MSOLE(child.p))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.p), e.classId.data());
            writeStorage(GSF_OUTFILE(child.p), e.children);
        } else if (!e.data.isEmpty()
                   && !gsf_output_write(child.p, std::size_t(e.data.size()),
                                        reinterpret_cast<const guint8*>(e.data.constData()))) {
            throw std::runtime_error("cannot write compound file stream " + e.name.toStdString());
        }
        gsf_output_close(child.p);
    }
}

// A libgsf output that writes into a QByteArray, so that the compound file is built where the
// caller wants it (a buffer it already has, its pages already in memory) and never copied.
// Bytes [kHeader, prebuiltEnd) may already hold the first large stream, laid out where libgsf
// puts it: its write is then no copy. Any other write there means another layout, and fails.
struct ByteArrayOutput {
    // The libgsf instance must be the first member, so a GsfOutput pointer can be cast to this
    // struct.
    GsfOutput base;
    QByteArray* bytes;
    // Zero when nothing is prebuilt; otherwise the end of the stream already built after the
    // header.
    qsizetype prebuiltEnd;
    // Set when a write does not fit the prebuilt layout; write() then returns false rather than
    // throwing.
    bool unexpected;
};
struct ByteArrayOutputClass {
    GsfOutputClass base;
};

constexpr qsizetype kHeader = 512;

gboolean byteArrayWrite(GsfOutput* output, size_t count, const guint8* data)
{
    auto* self = reinterpret_cast<ByteArrayOutput*>(output);
    QByteArray& bytes = *self->bytes;
    // libgsf moves cur_offset itself after a seek or a write.
    const auto at = qsizetype(output->cur_offset);
    const auto end = at + qsizetype(count);
    // A write that overlaps the prebuilt region past the header is accepted without copying, but
    // only if its source is those very bytes or identical content, and it ends at or before
    // `prebuiltEnd`. Example: for a stream built at offset 512, libgsf writes it from a pointer
    // equal to `bytes.constData() + 512`, so nothing moves.
    if (at < self->prebuiltEnd && end > kHeader) {
        const bool inPlace = reinterpret_cast<const char*>(data) == bytes.constData() + at
            || (end <= bytes.size() && std::memcmp(data, bytes.constData() + at, count) == 0);
        if (!inPlace || end > self->prebuiltEnd) {
            self->unexpected = true;
            return FALSE;
        }
        return TRUE;
    }
    // With a prebuilt stream, growing past capacity would reallocate `bytes`, and the entry's data
    // libgsf is still reading would dangle.
    if (end > bytes.capacity() && self->prebuiltEnd > 0) {
        self->unexpected = true; // growing would move the stream libgsf is reading from
        return FALSE;
    }
    // A seek past the current end leaves a gap, which is filled with zero bytes before the data.
    if (at > bytes.size())
        bytes.append(QByteArray(at - bytes.size(), '\0'));
    if (end > bytes.size())
        bytes.resize(end);
    std::memcpy(bytes.data() + at, data, count);
    return TRUE;
}

// Seeking needs no action here: libgsf updates cur_offset, and byteArrayWrite places data by that
// offset.
gboolean byteArraySeek(GsfOutput*, gsf_off_t, GSeekType) { return TRUE; }
gboolean byteArrayClose(GsfOutput*) { return TRUE; }

void byteArrayOutputClassInit(gpointer klass, gpointer)
{
    auto* output = static_cast<GsfOutputClass*>(klass);
    output->Write = byteArrayWrite;
    output->Seek = byteArraySeek;
    output->Close = byteArrayClose;
}

GType byteArrayOutputType()
{
    // The type is registered once, on first use, through the function-local static.
    static const GType type = g_type_register_static_simple(
        GSF_OUTPUT_TYPE, "CorvelleByteArrayOutput", sizeof(ByteArrayOutputClass),
        byteArrayOutputClassInit, sizeof(ByteArrayOutput), nullptr, GTypeFlags(0));
    return type;
}


} // namespace

CompoundFile read(const QByteArray& fileBytes, bool share)
{
    checkCompoundFileBytes(fileBytes);
    initGsf();
    // The memory input does not take ownership of `fileBytes`, so the buffer must stay valid
    // during reading, and afterwards too while any shared stream is in use.
    GRef<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(fileBytes.constData()),
                                              gsf_off_t(fileBytes.size()), FALSE));
    GError* err = nullptr;
    GRef<GsfInfile> root(gsf_infile_msole_new(input.p, &err));
    if (!root.p) {
        std::string why = err && err->message ? err->message : "unreadable directory";
        if (err)
            g_error_free(err);
        notCompound(why);
    }
    CompoundFile cf;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(root.p), cf.classId.data());
    ReadState state;
    // Without `share`, `state.file` stays null and every stream is copied.
    if (share) {
        state.file = reinterpret_cast<const guint8*>(fileBytes.constData());
        state.fileSize = std::size_t(fileBytes.size());
    }
    readStorage(root.p, cf.entries, state, 0);
    cf.sharesFileBytes = state.shared;
    return cf;
}

bool write(const CompoundFile& file, QByteArray& bytes, qsizetype prebuiltEnd)
{
    initGsf();
    // The sink's fields are set right after construction, before libgsf can write to it.
    GRef<GsfOutput> sink(GSF_OUTPUT(g_object_new(byteArrayOutputType(), nullptr)));
    auto* self = reinterpret_cast<ByteArrayOutput*>(sink.p);
    self->bytes = &bytes;
    self->prebuiltEnd = prebuiltEnd;
    self->unexpected = false;
    // The arguments give 512-byte sectors and 64-byte small blocks.
    GRef<GsfOutfile> root(gsf_outfile_msole_new_full(sink.p, 512, 64));
    if (!root.p)
        throw std::runtime_error("cannot create a compound file");
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root.p), file.classId.data());
    // An error caused by the sink refusing a write is turned into a false return below; any other
    // write error propagates.
    try {
        writeStorage(root.p, file.entries);
    } catch (const std::runtime_error&) {
        if (!self->unexpected)
            throw;
    }
    if (!gsf_output_close(GSF_OUTPUT(root.p)) || self->unexpected) // closes the sink too
        return false;
    // `bytes` may have been a larger reused buffer, so it is cut to the length libgsf wrote.
    bytes.resize(qsizetype(gsf_output_size(sink.p)));
    return true;
}

} // namespace corvelle::xls::gsflayer
