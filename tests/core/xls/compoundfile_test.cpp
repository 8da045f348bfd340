// The program's own compound file layer against libgsf's: the same streams read from every
// fixture and corpus file, the same bytes written for the workbooks the store writes, and the
// same refusals of damaged containers (or safer ones). Without libgsf (a Windows build) the
// own layer is held to the expected outcomes alone.

#include "core/xls/compoundlayers.h"
#include "xlstest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

#ifdef CORVELLE_HAVE_GSF
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>
#endif

#include <functional>
#include <map>
#include <optional>
#include <random>

using namespace corvelle::xls;
using Kind = FormatError::Kind;

namespace {

using ReadFn = CompoundFile (*)(const QByteArray&, bool);
using WriteFn = bool (*)(const CompoundFile&, QByteArray&, qsizetype);

// The result of one read: a file when the layer accepts the bytes, otherwise the kind of
// FormatError it threw and its message.
struct Outcome {
    std::optional<CompoundFile> file;
    std::optional<Kind> refused;
    std::string why;
};

Outcome readWith(ReadFn read, const QByteArray& bytes, bool share)
{
    Outcome o;
    // Only FormatError is caught; any other exception leaves the test and fails it.
    try {
        o.file = read(bytes, share);
    } catch (const FormatError& e) {
        o.refused = e.kind();
        o.why = e.what();
    }
    return o;
}

QByteArray writeWith(WriteFn write, const CompoundFile& file)
{
    QByteArray bytes;
    // A failed write is reported, but its bytes are still returned, so later comparisons show what
    // it left.
    EXPECT_TRUE(write(file, bytes, 0));
    return bytes;
}

// Compares two entry trees in order, down through every storage; where carries the path reached,
// so a failure names the entry that differed.
void expectSameEntries(const std::vector<CompoundEntry>& a, const std::vector<CompoundEntry>& b,
                       const std::string& where)
{
    // An ASSERT inside a helper returns from this call only, so trees with different counts at
    // this level are not compared entry by entry.
    ASSERT_EQ(a.size(), b.size()) << where;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string at = where + "/" + a[i].name.toStdString();
        EXPECT_EQ(a[i].name, b[i].name) << at;
        EXPECT_EQ(a[i].isStorage, b[i].isStorage) << at;
        EXPECT_EQ(a[i].classId, b[i].classId) << at;
        // Data is compared with == and only sizes are printed, so large streams do not flood the
        // log.
        EXPECT_TRUE(a[i].data == b[i].data) << at << ": " << a[i].data.size() << " against " << b[i].data.size()
                                            << " bytes";
        expectSameEntries(a[i].children, b[i].children, at);
    }
}

// Every entry by its path, for comparing trees whatever their order.
std::map<std::string, std::string> byPath(const std::vector<CompoundEntry>& entries, const std::string& under = "")
{
    // Maps each path, such as /Sub/Deeper/y, to its kind and content: a storage by its 16-byte
    // class id in hex, a stream by its bytes. Two trees then compare equal whatever their sibling
    // order.
    std::map<std::string, std::string> all;
    for (const CompoundEntry& e : entries) {
        const std::string path = under + "/" + e.name.toStdString();
        all[path] = e.isStorage ? "storage " + QByteArray(reinterpret_cast<const char*>(e.classId.data()), 16).toHex().toStdString()
                                : "stream " + e.data.toStdString();
        // Children's paths begin with the parent's, so merging them cannot clash with entries at
        // other levels.
        all.merge(byPath(e.children, path));
    }
    return all;
}

// Whether libgsf's writer is the reference for this tree: it writes names longer than the
// directory's field over the entry's other fields; ours cuts them to the field.
bool namesFit(const std::vector<CompoundEntry>& entries)
{
    // The name is decoded from UTF-8 and counted in UTF-16 units, so 𠮷 counts as two; the children
    // of any storage are checked too.
    for (const CompoundEntry& e : entries)
        if (QString::fromUtf8(e.name).size() > 31 || !namesFit(e.children))
            return false;
    return true;
}

// Reads four bytes at the offset as a little-endian number: bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
}
// The inverse of le32, overwriting four bytes in place.
void setLe32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

CompoundEntry stream(const char* name, const QByteArray& data)
{
    CompoundEntry e;
    e.name = name;
    e.data = data;
    return e;
}

CompoundEntry storage(const char* name, std::vector<CompoundEntry> children)
{
    CompoundEntry e;
    e.name = name;
    e.isStorage = true;
    // A nonzero class id, so the round trips carry a value that can actually differ.
    e.classId[0] = 0x42;
    e.children = std::move(children);
    return e;
}

// Bytes from a Mersenne Twister seeded with seed: the same seed gives the same bytes on every run,
// and each case uses its own seed so streams differ.
QByteArray pattern(qsizetype size, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray b(size, '\0');
    for (char& c : b)
        c = char(gen() & 0xFF);
    return b;
}

// --- Every fixture and corpus file ------------------------------------------------------------

struct SampleFile {
    std::string label;
    QString path;
    bool wrapped; // a corpus stream, wrapped in a container as the fuzzer does
};

// Collects every .xls fixture and every file in the fuzzer's corpus directories, sorted by label
// so the parameter list has the same order on every run.
std::vector<SampleFile> sampleFiles()
{
    std::vector<SampleFile> files;
    auto add = [&](const QString& path, bool wrapped) {
        // The label joins the parent directory's name and the file name, so files of the same name
        // in different corpora stay apart.
        std::string label = QFileInfo(path).dir().dirName().toStdString() + "_"
            + QFileInfo(path).fileName().toStdString() + (wrapped ? "_wrapped" : "");
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes an underscore: corpus/a.biff gives corpus_a_biff.
        for (char& c : label)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        files.push_back({label, path, wrapped});
    };
    QDirIterator fixtures(QStringLiteral(CORVELLE_FIXTURES), {QStringLiteral("*.xls")}, QDir::Files);
    while (fixtures.hasNext())
        add(fixtures.next(), false);
    for (const QFileInfo& corpus :
         QDir(QStringLiteral(CORVELLE_FUZZ_DIR)).entryInfoList({QStringLiteral("corpus*")}, QDir::Dirs)) {
        QDirIterator it(corpus.filePath(), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            add(path, false);
            // A corpus .biff file is a bare workbook stream; it is added once as it stands and
            // once wrapped in a container.
            if (path.endsWith(QLatin1String(".biff")))
                add(path, true);
        }
    }
    std::sort(files.begin(), files.end(), [](const SampleFile& a, const SampleFile& b) { return a.label < b.label; });
    return files;
}

class SameAsLibgsf : public testing::TestWithParam<SampleFile> {};

TEST_P(SameAsLibgsf, ReadsTheSameStreamsAndWritesTheSameBytes)
{
    QFile f(GetParam().path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The wrapped case puts the file's bytes into a container with one stream named Workbook,
    // written by the program's own layer.
    if (GetParam().wrapped)
        bytes = writeWith(ownlayer::write, CompoundFile{{}, {stream("Workbook", bytes)}});
    // Each file is read twice, once copying its bytes and once with the result sharing them.
    for (const bool share : {false, true}) {
        SCOPED_TRACE(share ? "sharing the file's bytes" : "copying");
        const Outcome own = readWith(ownlayer::read, bytes, share);
#ifdef CORVELLE_HAVE_GSF
        const Outcome gsf = readWith(gsflayer::read, bytes, share);
        // Both layers must accept alike or refuse with the same kind; the messages are printed
        // when they differ.
        ASSERT_EQ(own.refused, gsf.refused) << "own: " << own.why << "; libgsf: " << gsf.why;
        if (!own.file)
            continue;
        EXPECT_EQ(own.file->classId, gsf.file->classId);
        EXPECT_EQ(own.file->sharesFileBytes, gsf.file->sharesFileBytes);
        expectSameEntries(own.file->entries, gsf.file->entries, "");
        // Bytes are compared only when every name fits the directory's 31-character field, as
        // namesFit explains.
        if (namesFit(own.file->entries)) {
            EXPECT_TRUE(writeWith(ownlayer::write, *own.file) == writeWith(gsflayer::write, *gsf.file));
        }
#endif
        // Without libgsf, refused files end here, as they do above with it.
        if (!own.file)
            continue;
        // What is written reads back the same.
        const QByteArray written = writeWith(ownlayer::write, *own.file);
        // The own layer's output is read again by the own layer and must give the same tree in the
        // same order.
        const Outcome again = readWith(ownlayer::read, written, share);
        ASSERT_TRUE(again.file) << again.why;
        expectSameEntries(again.file->entries, own.file->entries, "");
    }
}

// Labels are already sanitised in sampleFiles, so they serve as test names.
INSTANTIATE_TEST_SUITE_P(FixturesAndCorpora, SameAsLibgsf, testing::ValuesIn(sampleFiles()),
                         [](const testing::TestParamInfo<SampleFile>& p) { return p.param.label; });

// --- Writing the files the store writes -------------------------------------------------------

// A workbook of `days` rows with `fields` texts of about a hundred Japanese characters each.
CompoundFile diary(int days, int fields)
{
    // About a hundred characters of Japanese diary text; each cell prefixes it with its day and
    // field, so no two cells hold the same text.
    static const QString base = QStringLiteral(
        "今日は国語の授業で漢字の書き取りをした。みんなよく集中していたが、宿題を忘れた子が三人いた。"
        "明日は理科の実験があるので、準備を忘れないようにすること。給食は残さず食べた。");
    Workbook wb = Workbook::createBlank(QStringLiteral("sheet1"));
    // Texts fill rows from index 8 on, one per day, and columns 1 to fields: full_year writes 366
    // × 16 = 5856 cells.
    for (int day = 1; day <= days; ++day)
        for (int field = 0; field < fields; ++field)
            wb.setCellText(0, day + 7, field + 1, QStringLiteral("%1-%2 ").arg(day).arg(field) + base);
    // The workbook as serialize writes it, read into a container so further streams can be added.
    CompoundFile cf = CompoundFile::read(wb.serialize());
    // The property streams a spreadsheet program leaves beside the workbook.
    cf.entries.push_back(stream("\x05SummaryInformation", pattern(236, 1)));
    // The literal is split after \x05 and \x01 because the D and C that follow are hex digits and
    // would otherwise join the escape.
    cf.entries.push_back(stream("\x05" "DocumentSummaryInformation", pattern(212, 2)));
    cf.entries.push_back(stream("\x01" "CompObj", pattern(73, 3)));
    return cf;
}

// A case name and a function that builds the container afresh each time a test asks.
struct WriteCase {
    const char* name;
    std::function<CompoundFile()> file;
};

std::vector<WriteCase> writeCases()
{
    return {
        {"empty", [] { return CompoundFile{}; }},
        {"small_diary", [] { return diary(7, 16); }},
        {"full_year", [] { return diary(366, 16); }},
        // Past 109 sectors of the allocation table, which then needs its extension sectors.
        {"extended_table", [] {
             CompoundFile cf;
             // 9 MiB plus 17 bytes is 18433 sectors of 512 bytes; at 128 four-byte entries per
             // table sector, that needs 145 table sectors.
             cf.entries = {stream("Workbook", pattern(9 * 1024 * 1024 + 17, 4)), stream("Small", pattern(100, 5))};
             return cf;
         }},
        {"sizes_around_the_small_limit", [] {
             CompoundFile cf;
             // Streams just under, at and just over 4096 bytes, an empty one and two small ones,
             // so both sides of the small-stream limit are written.
             cf.entries = {stream("a4095", pattern(4095, 6)), stream("a4096", pattern(4096, 7)),
                           stream("a4097", pattern(4097, 8)), stream("empty", QByteArray()),
                           stream("a1", pattern(1, 9)), stream("a512", pattern(512, 10))};
             return cf;
         }},
        {"storages_and_name_order", [] {
             CompoundFile cf;
             // A root class id with one nonzero byte, checked against what each layer reads back.
             cf.classId[3] = 0x10;
             // Names that differ only by case, differ in length, are non-Latin, have several case
             // forms or lie beyond the basic plane, with nested and empty storages, test how the
             // directory orders names; the last name is exactly 31 characters.
             cf.entries = {stream("b", pattern(10, 11)), stream("B", pattern(11, 12)), stream("aa", pattern(12, 13)),
                           stream("Z", pattern(13, 14)), stream("日本語", pattern(14, 15)), stream("straße", pattern(15, 16)),
                           stream("ǆ", pattern(16, 17)), stream("𠮷", pattern(17, 18)),
                           storage("Sub", {stream("x", pattern(5000, 19)), storage("Deeper", {stream("y", pattern(7, 20))}),
                                           storage("Empty", {})}),
                           stream("A31characters" "AAAAAAAAAAAAAAAAAA", pattern(3, 21))};
             return cf;
         }},
    };
}

class ContainerWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(ContainerWrites, TheSameBytesAsLibgsfAndReadsThemBack)
{
    const CompoundFile cf = GetParam().file();
    // The own layer's bytes, compared with libgsf's when it is built in and read back below.
    const QByteArray own = writeWith(ownlayer::write, cf);
#ifdef CORVELLE_HAVE_GSF
    const QByteArray gsf = writeWith(gsflayer::write, cf);
    // Sizes must match before the byte loop, so every index stays in range for both.
    ASSERT_EQ(own.size(), gsf.size());
    for (qsizetype i = 0; i < own.size(); ++i)
        if (own[i] != gsf[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            break;
        }
#endif
#ifdef CORVELLE_HAVE_GSF
    // Read in the same order (names equal but for case included).
    const Outcome ownRead = readWith(ownlayer::read, own, false);
    // Both layers read the own layer's bytes and must list entries in the same order.
    const Outcome gsfRead = readWith(gsflayer::read, own, false);
    ASSERT_TRUE(ownRead.file && gsfRead.file);
    expectSameEntries(ownRead.file->entries, gsfRead.file->entries, "");
#endif
    for (ReadFn read : {ReadFn(ownlayer::read)
#ifdef CORVELLE_HAVE_GSF
                        , ReadFn(gsflayer::read)
#endif
         }) {
        const Outcome back = readWith(read, own, false);
        ASSERT_TRUE(back.file) << back.why;
        // The root class id comes back as set on the input.
        EXPECT_EQ(back.file->classId, cf.classId);
        // Read back in name order.
        EXPECT_EQ(byPath(back.file->entries), byPath(cf.entries));
    }
}

// The first large stream built in place: written around it, never moved, the same file.
TEST_P(ContainerWrites, InPlaceAsWhenCopied)
{
    // Looks for the first entry that is a stream of 4096 bytes or more, stopping early at a
    // storage.
    const CompoundFile cf = GetParam().file();
    std::size_t entry = 0;
    while (entry < cf.entries.size() && !cf.entries[entry].isStorage && cf.entries[entry].data.size() < 4096)
        ++entry;
    // Stopping at the end or at a storage skips the case: storages_and_name_order meets Sub before
    // any large stream, and empty has no entries at all.
    if (entry == cf.entries.size() || cf.entries[entry].isStorage)
        GTEST_SKIP() << "no first large stream to build in place";
    // The same container written with its stream copied; the in-place write must match these bytes
    // exactly.
    const QByteArray copied = writeWith(ownlayer::write, cf);
    for (WriteFn write : {WriteFn(ownlayer::write)
#ifdef CORVELLE_HAVE_GSF
                          , WriteFn(gsflayer::write)
#endif
         }) {
        CompoundFile file = cf;
        QByteArray bytes;
        // Room for the whole file plus 4096 bytes, so writing around the stream needs no new
        // allocation; 512 zero bytes lie before the stream's data.
        bytes.reserve(copied.size() + 4096);
        bytes.append(QByteArray(512, '\0'));
        bytes.append(cf.entries[entry].data);
        // The buffer's address before the write; if the buffer reallocated, the check after the
        // write fails.
        const char* const where = bytes.constData();
        // The entry's data now points into the buffer without a copy, so the writer finds the
        // stream already where it is to stay.
        file.entries[entry].data = QByteArray::fromRawData(bytes.constData() + 512, cf.entries[entry].data.size());
        // The third argument is the buffer's current length, where writeWith passes 0.
        ASSERT_TRUE(write(file, bytes, bytes.size()));
        EXPECT_EQ(bytes.constData(), where) << "the buffer moved";
        EXPECT_TRUE(bytes == copied);
    }
    // Too small a buffer to hold the file around it: refused, the stream left as it was. (Not
    // asked of libgsf's layer, whose writer loops for ever on a failing output;
    // CompoundFile::finishInPlace() never gives it such a buffer.)
    CompoundFile file = cf;
    QByteArray tight;
    // Room for the leading 512 bytes and the stream only, so the rest of the file cannot fit
    // without reallocating.
    tight.reserve(512 + cf.entries[entry].data.size());
    tight.append(QByteArray(512, '\0'));
    tight.append(cf.entries[entry].data);
    file.entries[entry].data = QByteArray::fromRawData(tight.constData() + 512, cf.entries[entry].data.size());
    // The own layer refuses rather than grow the buffer, and the stream's bytes after the first
    // 512 stay as they were.
    EXPECT_FALSE(ownlayer::write(file, tight, tight.size()));
    EXPECT_TRUE(tight.mid(512, cf.entries[entry].data.size()) == cf.entries[entry].data);
}

INSTANTIATE_TEST_SUITE_P(StoreSizes, ContainerWrites, testing::ValuesIn(writeCases()),
                         [](const testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

#ifdef CORVELLE_HAVE_GSF
// Files with other sector sizes (4,096 bytes: what some writers use) are read alike; libgsf
// writes them here.
QByteArray writtenByLibgsf(unsigned sectorSize)
{
    // Readies the library before any of its objects are made.
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    // A container writer into a memory output, with the parameter's sector size and small blocks
    // of 64 bytes.
    GsfOutfile* root = gsf_outfile_msole_new_full(memory, sectorSize, 64);
    // Writes one stream child, then closes and releases it before the next is made.
    auto add = [](GsfOutfile* storage, const char* name, const QByteArray& data) {
        GsfOutput* child = gsf_outfile_new_child(storage, name, FALSE);
        gsf_output_write(child, std::size_t(data.size()), reinterpret_cast<const guint8*>(data.constData()));
        gsf_output_close(child);
        g_object_unref(child);
    };
    // Workbook and Inner are large and SummaryInformation and Tiny are small under the 4096-byte
    // limit, so both areas are used at every sector size.
    add(root, "Workbook", pattern(20000, 60));
    add(root, "\x05SummaryInformation", pattern(300, 61));
    // A storage child that holds two streams; with the root's two streams, that makes five paths
    // in all.
    GsfOutput* sub = gsf_outfile_new_child(root, "Sub", TRUE);
    add(GSF_OUTFILE(sub), "Inner", pattern(5000, 62));
    add(GSF_OUTFILE(sub), "Tiny", pattern(10, 63));
    gsf_output_close(sub);
    g_object_unref(sub);
    // Closing the root finishes the container in the memory output, which stays alive until its
    // bytes are copied.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    // The QByteArray copies the memory output's bytes before that output is released.
    const QByteArray bytes(reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
                           qsizetype(gsf_output_size(memory)));
    g_object_unref(memory);
    return bytes;
}

class SectorSize : public testing::TestWithParam<unsigned> {};

TEST_P(SectorSize, ReadAsByLibgsf)
{
    const QByteArray bytes = writtenByLibgsf(GetParam());
    for (const bool share : {false, true}) {
        const Outcome own = readWith(ownlayer::read, bytes, share);
        const Outcome gsf = readWith(gsflayer::read, bytes, share);
        ASSERT_TRUE(own.file && gsf.file) << own.why << " / " << gsf.why;
        expectSameEntries(own.file->entries, gsf.file->entries, "");
        // Workbook, SummaryInformation, Sub, Inner and Tiny: five paths.
        EXPECT_EQ(byPath(own.file->entries).size(), 5u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SectorSize, testing::Values(128u, 256u, 1024u, 4096u));
#endif

// --- Damaged containers -----------------------------------------------------------------------

// A container of known layout: a large stream, two small ones (one in a storage).
QByteArray goodContainer()
{
    // Written by the own layer, so the offsets below follow its layout: the Workbook stream is
    // large and the other two are small.
    CompoundFile cf;
    cf.entries = {stream("Workbook", pattern(10000, 30)), stream("\x05SummaryInformation", pattern(200, 31)),
                  storage("Sub", {stream("Inner", pattern(100, 32))})};
    return writeWith(ownlayer::write, cf);
}

// Offsets in that container.
qsizetype sectorAt(const QByteArray& b, std::uint32_t sector) { Q_UNUSED(b); return 512 + qsizetype(sector) * 512; }
// Sectors are taken as 512 bytes after a 512-byte header, so sector 3 begins at byte 2048;
// directory entries are 128 bytes, counted from the directory sector named at header offset 0x30,
// so entry 3 (Sub) is 384 bytes in.
qsizetype dirEntry(const QByteArray& b, int i) { return sectorAt(b, le32(b, 0x30)) + 128 * i; }
// Entry i of the allocation table, 4 bytes each, in the table sector named at 0x4C; this reaches
// only that sector's 128 entries, enough for the small indices the cases use.
qsizetype fatEntry(const QByteArray& b, int i) { return sectorAt(b, le32(b, 0x4C)) + 4 * i; }
// The same for the small-block table, whose first sector is named at 0x3C.
qsizetype smallTableEntry(const QByteArray& b, int i) { return sectorAt(b, le32(b, 0x3C)) + 4 * i; }
// Directory entries in the order written: 0 root, 1 Workbook, 2 SummaryInformation, 3 Sub, 4 Inner.
enum { kRoot = 0, kWorkbook = 1, kSummary = 2, kSub = 3, kInner = 4 };

// A fresh good container with one change applied, so each case damages only the field it names.
QByteArray patched(const std::function<void(QByteArray&)>& damage)
{
    QByteArray b = goodContainer();
    damage(b);
    return b;
}

// depth storages, each wrapping the one before, around one small stream: nested(2) is s/s/leaf.
CompoundFile nested(int depth)
{
    CompoundEntry inner = stream("leaf", pattern(10, 40));
    for (int i = 0; i < depth; ++i)
        inner = storage("s", {inner});
    CompoundFile cf;
    cf.entries.push_back(inner);
    return cf;
}

struct DamageCase {
    const char* name;
    std::function<QByteArray()> bytes;
    std::optional<Kind> refused; // nullopt: read (the damaged entries left out)
};

std::vector<DamageCase> damageCases()
{
    // Written into a chain link to end the chain early in the cut_short cases.
    constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    // Each case gives its bytes and the refusal expected: NotCompoundFile for bad headers and
    // table links, Damaged for broken stream chains, small areas and too deep nesting, TooLarge
    // for the entry count, and nullopt where the read succeeds with the damaged entries left out.
    return {
        {"empty", [] { return QByteArray(); }, Kind::NotCompoundFile},
        {"random_bytes", [] { return pattern(16384, 50); }, Kind::NotCompoundFile},
        {"text", [] { return QByteArray("日付,予定\n2002/04/01,委員会\n"); }, Kind::NotCompoundFile},
        {"header_only", [] { return goodContainer().left(512); }, Kind::NotCompoundFile},
        {"cut_in_half", [] { return goodContainer().left(goodContainer().size() / 2); }, Kind::NotCompoundFile},
        {"sector_shift_too_small", [] { return patched([](QByteArray& b) { b[0x1E] = 5; }); }, Kind::NotCompoundFile},
        {"sector_shift_too_large", [] { return patched([](QByteArray& b) { b[0x1E] = 31; }); }, Kind::NotCompoundFile},
        {"small_blocks_larger_than_sectors", [] { return patched([](QByteArray& b) { b[0x20] = 10; }); },
         Kind::NotCompoundFile},
        {"table_sectors_past_the_file", [] { return patched([](QByteArray& b) { setLe32(b, 0x2C, 1000); }); },
         Kind::NotCompoundFile},
        {"table_sector_outside_the_file", [] { return patched([](QByteArray& b) { setLe32(b, 0x4C, 5000); }); },
         Kind::NotCompoundFile},
        {"table_link_outside_the_table",
         [] { return patched([](QByteArray& b) { setLe32(b, fatEntry(b, 3), 0x00100000); }); }, Kind::NotCompoundFile},
        {"extension_sectors_without_sectors", [] { return patched([](QByteArray& b) { setLe32(b, 0x48, 3); }); },
         Kind::NotCompoundFile},
        {"directory_outside_the_file", [] { return patched([](QByteArray& b) { setLe32(b, 0x30, 9999); }); },
         Kind::NotCompoundFile},
        {"root_entry_of_unknown_type", [] { return patched([](QByteArray& b) { b[dirEntry(b, kRoot) + 0x42] = 7; }); },
         Kind::NotCompoundFile},
        {"directory_chain_cycle",
         [] {
             return patched([](QByteArray& b) {
                 // The directory's first sector links to itself in the table, yet the read is
                 // expected to succeed.
                 const std::uint32_t dir = le32(b, 0x30);
                 setLe32(b, fatEntry(b, int(dir)), dir);
             });
         },
         std::nullopt},
        {"stream_chain_cut_short", [] { return patched([](QByteArray& b) { setLe32(b, fatEntry(b, 5), kEnd); }); },
         Kind::Damaged},
        {"stream_chain_cycle", [] { return patched([](QByteArray& b) { setLe32(b, fatEntry(b, 10), 2); }); },
         Kind::Damaged},
        {"stream_sector_outside_the_file", [] { return patched([](QByteArray& b) { setLe32(b, fatEntry(b, 10), 100); }); },
         Kind::Damaged},
        {"stream_starts_outside_the_table",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kWorkbook) + 0x74, 100000); }); },
         Kind::Damaged},
        {"stream_larger_than_the_file",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kWorkbook) + 0x78, 0x7FFFFFFF); }); },
         std::nullopt},
        {"stream_of_unknown_type", [] { return patched([](QByteArray& b) { b[dirEntry(b, kSummary) + 0x42] = 9; }); },
         std::nullopt},
        {"small_chain_cut_short",
         [] { return patched([](QByteArray& b) { setLe32(b, smallTableEntry(b, 1), kEnd); }); }, Kind::Damaged},
        {"small_chain_cycle", [] { return patched([](QByteArray& b) { setLe32(b, smallTableEntry(b, 2), 0); }); },
         Kind::Damaged},
        {"small_block_outside_the_table",
         [] { return patched([](QByteArray& b) { setLe32(b, smallTableEntry(b, 1), 0x00FFFFFF); }); }, Kind::Damaged},
        {"small_area_shorter_than_its_blocks",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kRoot) + 0x78, 64); }); }, Kind::Damaged},
        {"small_table_outside_the_file", [] { return patched([](QByteArray& b) { setLe32(b, 0x3C, 7777); }); },
         Kind::Damaged},
        {"child_link_back_to_the_root",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kSub) + 0x4C, 0); }); }, std::nullopt},
        {"entry_its_own_sibling",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kWorkbook) + 0x48, kWorkbook); }); },
         std::nullopt},
        {"sibling_link_outside_the_directory",
         [] { return patched([](QByteArray& b) { setLe32(b, dirEntry(b, kWorkbook) + 0x48, 0x00FFFFFF); }); },
         std::nullopt},
        {"storages_nested_too_deep", [] { return writeWith(ownlayer::write, nested(40)); }, Kind::Damaged},
        {"storages_nested_to_the_limit", [] { return writeWith(ownlayer::write, nested(32)); }, std::nullopt},
        {"too_many_entries",
         [] {
             // 400 storages of 251 empty streams: past 100,000 entries.
             CompoundFile cf;
             // 400 storages, each itself an entry holding 251 streams, make 400 × 252 = 100,800
             // entries, and the root makes 100,801.
             std::vector<CompoundEntry> streams;
             for (int i = 0; i < 251; ++i)
                 streams.push_back(stream(QByteArray::number(i).constData(), QByteArray()));
             for (int i = 0; i < 400; ++i) {
                 // storage takes a fixed name, so each storage is renamed s0, s1 and so on to keep
                 // the 400 names apart.
                 CompoundEntry s = storage("", streams);
                 s.name = "s" + QByteArray::number(i);
                 cf.entries.push_back(std::move(s));
             }
             // The own layer writes this container; only reading it back is expected to refuse.
             return writeWith(ownlayer::write, cf);
         },
         Kind::TooLarge},
    };
}

class DamagedContainer : public testing::TestWithParam<DamageCase> {};

// Reads with shared bytes only; the own layer must give the expected outcome, and libgsf, when
// built in, must give the same.
TEST_P(DamagedContainer, RefusedAsByLibgsfOrSafer)
{
    const QByteArray bytes = GetParam().bytes();
    const Outcome own = readWith(ownlayer::read, bytes, true);
    EXPECT_EQ(own.refused, GetParam().refused) << own.why;
#ifdef CORVELLE_HAVE_GSF
    const Outcome gsf = readWith(gsflayer::read, bytes, true);
    EXPECT_EQ(gsf.refused, own.refused) << "libgsf: " << gsf.why;
    // When both layers read the file, they must leave out the same damaged entries.
    if (own.file && gsf.file)
        expectSameEntries(own.file->entries, gsf.file->entries, "");
#endif
}

INSTANTIATE_TEST_SUITE_P(Containers, DamagedContainer, testing::ValuesIn(damageCases()),
                         [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

} // namespace
