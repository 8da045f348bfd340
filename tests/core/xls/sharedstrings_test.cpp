// The shared-string table: strings across CONTINUE records in, and back out.

#include "core/xls/records.h"
#include "core/xls/sharedstrings.h"
#include "xlstest.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// Four bytes of one formatting run; handMadeWorkbook stores them after the text of "ab", and
// RebuiltTableKeepsRunsAndPhoneticBlocks expects the same bytes back after a rebuild.
const QByteArray kRun = QByteArray::fromHex("01000500");             // char 1 -> font 5
// Ten bytes, matching the u32(10) phonetic size in the header of "ab"; handMadeWorkbook puts the
// first six in the third piece and the last four in the fourth, so the block crosses a CONTINUE
// boundary.
const QByteArray kExt = QByteArray::fromHex("0100080000000000aabb"); // a phonetic block

// SST: "abc" 8-bit, then UTF-16 "日本語" after the CONTINUE's option byte; "あい" UTF-16 then
// "uv" 8-bit; "ab" with one run and a phonetic block crossing into the last CONTINUE.
QByteArray handMadeWorkbook()
{
    // The globals come first, with the bound sheet and the SST, then one worksheet substream;
    // finish and wrap turn the records into the file that Workbook::parse reads.
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    // The SST data opens with the total count and the unique count, three each. String 0 then
    // declares six characters with option byte 0 but holds only "abc", so the other three must
    // come from the next piece.
    const QByteArray first = P().u32(3).u32(3).u16(6).u8(0).bytes("abc");
    // A piece that continues characters starts with an option byte, here 1, so the rest of string
    // 0 is read as UTF-16. String 1 then declares four UTF-16 characters and supplies only two.
    const QByteArray second = P()
                                  .u8(1)
                                  .u16(0x65E5).u16(0x672C).u16(0x8A9E) // 日本語
                                  .u16(4).u8(1).u16(0x3042).u16(0x3044); // あい
    // Option byte 0 switches the last two characters of string 1 to 8-bit. String 2 sets the flags
    // 0x08 and 0x04 of runs and phonetic block, counts one run and ten phonetic bytes, then
    // carries "ab", the run and six bytes of the block.
    const QByteArray third = P().u8(0).bytes("uv").u16(2).u8(0x0C).u16(1).u32(10).bytes("ab")
                                 .bytes(kRun).bytes(kExt.left(6));
    // No option byte here: the piece continues the phonetic block, not characters, so its bytes
    // are taken as they are.
    const QByteArray fourth = kExt.mid(6);
    // The first piece goes into the SST record and each of the others into its own CONTINUE.
    b.sst(first, {second, third, fourth});
    b.endGlobals();
    b.beginSheet();
    // DIMENSIONS covering row 0 only and columns 0 up to 3, the three cells below.
    b.rec(0x0200, P().u32(0).u32(1).u16(0).u16(3).u16(0));
    b.rec(0x0208, rowRecord(0, 0, 3));
    // Cell i of row 0 names SST entry i, so every string of the table is named by exactly one
    // cell.
    for (int i = 0; i < 3; ++i)
        b.rec(0x00FD, labelSst(0, i, 15, std::uint32_t(i)));
    b.endSheet();
    return wrap(b.finish());
}

// The reader gets the SST data past its two 32-bit counts, then every CONTINUE that directly
// follows it, as pieces pointing into the buffers of recs, which stays alive until
// readSharedStrings returns. The scan stops at the first record that is not a CONTINUE, so EXTSST
// never becomes a piece. Only the first SST is read; with none the result is empty.
std::vector<SharedString> sstOf(const QByteArray& stream)
{
    const std::vector<Rec> recs = records(stream);
    for (std::size_t i = 0; i < recs.size(); ++i) {
        if (recs[i].type != 0x00FC)
            continue;
        std::vector<PieceReader::Piece> pieces{
            {reinterpret_cast<const unsigned char*>(recs[i].data.constData()) + 8,
             std::size_t(recs[i].data.size() - 8)}};
        for (std::size_t j = i + 1; j < recs.size() && recs[j].type == 0x003C; ++j)
            pieces.push_back({reinterpret_cast<const unsigned char*>(recs[j].data.constData()),
                              std::size_t(recs[j].data.size())});
        PieceReader reader(pieces);
        return readSharedStrings(reader, 1u << 30);
    }
    return {};
}

// Cell 0 needs the switch from 8-bit to UTF-16 inside one string, cell 1 the switch back, and cell
// 2 the run and phonetic bytes skipped across a piece boundary, leaving only "ab" as its text.
TEST(SharedStrings, OptionByteSwitchesMidStringAndRunsAndPhoneticsCrossPieces)
{
    const Workbook wb = Workbook::parse(handMadeWorkbook());
    EXPECT_EQ(wb.cellText(0, 0, 0), QString::fromUtf8("abc日本語"));
    EXPECT_EQ(wb.cellText(0, 0, 1), QString::fromUtf8("あいuv"));
    EXPECT_EQ(wb.cellText(0, 0, 2), QStringLiteral("ab"));
}

// Row 1 column 0 is a new cell. All three strings are named by cells, so "new" can take no slot
// and becomes entry 3, while the runs and phonetic bytes of entry 2 must be written back
// unchanged.
TEST(SharedStrings, RebuiltTableKeepsRunsAndPhoneticBlocks)
{
    Workbook wb = Workbook::parse(handMadeWorkbook());
    wb.setCellText(0, 1, 0, QStringLiteral("new"));
    const QByteArray out = workbookStream(wb.serialize());
    const std::vector<SharedString> strings = sstOf(out);
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0].text, QString::fromUtf8("abc日本語"));
    EXPECT_EQ(strings[2].text, QStringLiteral("ab"));
    EXPECT_EQ(strings[2].runs, kRun);
    EXPECT_EQ(strings[2].ext, kExt);
    EXPECT_EQ(strings[3].text, QStringLiteral("new"));

    // The rebuilt table must parse too: string 1 still goes from UTF-16 to 8-bit wherever the
    // writer splits it.
    const Workbook again = Workbook::parse(wrap(out));
    EXPECT_EQ(again.cellText(0, 0, 1), QString::fromUtf8("あいuv"));
    EXPECT_EQ(again.cellText(0, 1, 0), QStringLiteral("new"));
}

// An equal text is matched only with a string that has no runs or phonetic block, so "abc日本語"
// reuses entry 0, while "ab", held only by the rich entry 2, gets entry 3.
TEST(SharedStrings, EqualPlainStringIsReusedRichOneIsNot)
{
    Workbook wb = Workbook::parse(handMadeWorkbook());
    wb.setCellText(0, 1, 0, QString::fromUtf8("abc日本語")); // a plain string already there
    wb.setCellText(0, 1, 1, QStringLiteral("ab"));           // there only with formatting runs
    // LABELSST data holds row, column and XF as 16-bit values, so the string index is the 32-bit
    // value at offset 6.
    const std::vector<Rec> recs = records(workbookStream(wb.serialize()));
    std::vector<std::uint32_t> indices;
    for (const Rec& r : recs)
        if (r.type == 0x00FD)
            indices.push_back(le32(reinterpret_cast<const unsigned char*>(r.data.constData()) + 6));
    // In record order: row 0 names 0, 1 and 2; row 1 names 0 (reused) and 3 (new).
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 3}));
    EXPECT_EQ(sstOf(workbookStream(wb.serialize())).size(), 4u);
}

// Flags of runs and phonetic data with counts of zero still leave the string plain, so writing
// "ab" to another cell reuses entry 0 and the table keeps one string.
TEST(SharedStrings, PlainStringWithEmptyRunAndPhoneticFieldsIsReused)
{
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    // "ab" with the flags of runs and of a phonetic block, both empty.
    b.sst(P().u32(1).u32(1).u16(2).u8(0x0C).u16(0).u32(0).bytes("ab"));
    b.endGlobals();
    b.beginSheet();
    b.rec(0x00FD, labelSst(0, 0, 15, 0));
    b.endSheet();
    Workbook wb = Workbook::parse(wrap(b.finish()));
    wb.setCellText(0, 1, 0, QStringLiteral("ab"));
    const QByteArray stream = workbookStream(wb.serialize());
    EXPECT_EQ(sstOf(stream).size(), 1u);
    EXPECT_EQ(Workbook::parse(wrap(stream)).cellText(0, 1, 0), QStringLiteral("ab"));
}

// Walks written SST pieces by the writing rules (not by what a lenient reader accepts).
void expectWellFormedPieces(const QByteArray& stream, const std::vector<SharedString>& strings)
{
    // The walk starts at offset 8 of the SST data, past the two counts, and follows each string
    // through the pieces with the arithmetic a writer must use, so a byte out of place fails that
    // string or a later one.
    const std::vector<Rec> recs = records(stream);
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].type, 0x00FC);
    std::size_t piece = 0;
    qsizetype off = 8;
    auto data = [&](std::size_t k) { return recs[k].data; };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const SharedString& s = strings[i];
        // A string that starts exactly at the end of a piece begins the next CONTINUE at offset 0:
        // a header takes no option byte.
        if (off == data(piece).size()) {
            ++piece;
            off = 0;
            ASSERT_EQ(recs[piece].type, 0x003C);
        }
        // A string counts as UTF-16 when any unit is above 0xFF; QString units are UTF-16, so a
        // surrogate pair makes it wide too.
        const bool wide = std::any_of(s.text.begin(), s.text.end(),
                                      [](QChar c) { return c.unicode() > 0xFF; });
        // Three bytes of count and flags, two more for the run count and four for the phonetic
        // size when those parts exist. For example, a string with both needs 3 + 2 + 4 = 9 bytes,
        // plus 1 or 2 for its first character, before the piece ends.
        const qsizetype header = 3 + (s.runs.isEmpty() ? 0 : 2) + (s.ext.isEmpty() ? 0 : 4);
        const qsizetype firstChar = s.text.isEmpty() ? 0 : (wide ? 2 : 1);
        ASSERT_LE(off + header + firstChar, data(piece).size()) << "string " << i << " header split";
        EXPECT_EQ(std::uint8_t(data(piece)[off + 2]) & 1, wide ? 1 : 0) << "string " << i;
        off += header;
        qsizetype left = s.text.size();
        bool w = wide;
        // Characters continued in a new piece take that piece's option byte, 0 or 1, as their
        // width from then on and start after it, at offset 1.
        while (left > 0) {
            if (off == data(piece).size()) {
                ++piece;
                ASSERT_LT(piece, recs.size());
                ASSERT_EQ(recs[piece].type, 0x003C);
                const auto option = std::uint8_t(data(piece)[0]);
                ASSERT_TRUE(option == 0 || option == 1) << "no option byte in piece " << piece;
                w = option == 1;
                off = 1;
            }
            // Whole units that fit in what is left of the piece. With 5 bytes left and UTF-16,
            // room is 2 and one byte stays unused, which the check below refuses while characters
            // remain.
            const qsizetype room = (data(piece).size() - off) / (w ? 2 : 1);
            const qsizetype n = std::min(room, left);
            left -= n;
            off += n * (w ? 2 : 1);
            if (left > 0) { // the characters go on in the next piece: nothing may be left here
                ASSERT_EQ(off, data(piece).size()) << "string " << i << " split inside a unit";
            }
        }
        // Run and phonetic bytes follow the characters and cross pieces as plain bytes, with no
        // option byte at the start of a new piece.
        qsizetype tail = s.runs.size() + s.ext.size();
        while (tail > 0) {
            if (off == data(piece).size()) {
                ++piece;
                off = 0;
            }
            const qsizetype n = std::min(tail, data(piece).size() - off);
            tail -= n;
            off += n;
        }
    }
    // Every record, EXTSST included, must keep its data within 8224 bytes.
    for (const Rec& r : recs)
        EXPECT_LE(r.data.size(), 8224);
}

// EXTSST (the last record of `sst`, which starts with the SST record and stands at `base` in
// its stream): every bucket's stream position and offset in its record lead to the header of
// its first string.
void expectBucketsFindTheirStrings(const QByteArray& sst, std::uint32_t base,
                                   const std::vector<SharedString>& strings)
{
    // EXTSST data is a 16-bit count of strings per bucket, then 8 bytes per bucket: the 32-bit
    // stream position of the bucket's first string and a 16-bit offset from the start of its
    // record. With 3018 strings and 8 per bucket, (3018 + 7) / 8 = 378 buckets, so 2 + 8 * 378 =
    // 3026 bytes. Only each bucket's first string is checked.
    const std::vector<Rec> recs = records(sst);
    ASSERT_EQ(recs.back().type, 0x00FF);
    const QByteArray ext = recs.back().data;
    const std::size_t perBucket = le16(reinterpret_cast<const unsigned char*>(ext.constData()));
    ASSERT_GT(perBucket, 0u);
    const std::size_t buckets = (strings.size() + perBucket - 1) / perBucket;
    ASSERT_EQ(std::size_t(ext.size()), 2 + 8 * buckets);
    for (std::size_t k = 0; k < buckets; ++k) {
        const auto* e = reinterpret_cast<const unsigned char*>(ext.constData()) + 2 + 8 * k;
        // Subtracting base turns the stream position into an index into sst; subtracting the
        // in-record offset must then land on the header of one of its records.
        const qsizetype at = qsizetype(le32(e)) - base;
        const qsizetype recordStart = at - le16(e + 4);
        const auto rec = std::find_if(recs.begin(), recs.end(),
                                      [&](const Rec& r) { return r.pos == recordStart; });
        ASSERT_NE(rec, recs.end()) << "bucket " << k;
        // A string header begins with its 16-bit character count, so a wrong position shows up as
        // a count that differs.
        EXPECT_EQ(le16(reinterpret_cast<const unsigned char*>(sst.constData()) + at),
                  strings[k * perBucket].text.size())
            << "bucket " << k;
    }
}

TEST(SharedStrings, WriterKeepsHeadersWholeAndStartsEachPieceWithAnOptionByte)
{
    // 3000 short strings fill several pieces so that headers fall at many offsets. The long ones
    // cross pieces in UTF-16, in 8-bit, and with wide characters only at the end. The rich one has
    // run and phonetic bytes longer than a piece, the empty one has no first character, and the
    // last starts with a surrogate pair.
    std::vector<SharedString> strings;
    for (int i = 0; i < 3000; ++i)
        strings.push_back({QStringLiteral("s%1").arg(i), {}, {}});
    strings.push_back({QString(9600, QChar(0x65E5)), {}, {}});
    strings.push_back({QString(20000, QChar(u'x')), {}, {}});
    strings.push_back({QString(8000, QChar(u'a')) + QString::fromUtf8("日本"), {}, {}});
    strings.push_back({QStringLiteral("rich"), QByteArray(4000, '\1'), QByteArray(9000, '\2')});
    strings.push_back({QString(), {}, {}});
    // Strings of 8210 to 8221 characters move the next header one byte further each time, relative
    // to the 8224-byte limit.
    for (int pad = 0; pad < 12; ++pad) // headers landing on every offset near a piece end
        strings.push_back({QString(8210 + pad, QChar(u'b')), {}, {}});
    strings.push_back({QString::fromUtf8("😀") + QString(5000, QChar(0x3042)), {}, {}});

    const std::uint32_t base = 1000;
    // The arguments give the total count written into the SST, the stream position of the SST
    // record used for EXTSST, and the number of strings per bucket.
    const QByteArray out = writeSharedStrings(strings, 12345, base, 8);
    expectWellFormedPieces(out, strings);

    // Read back.
    const std::vector<SharedString> back = sstOf(out);
    ASSERT_EQ(back.size(), strings.size());
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(back[i].text, strings[i].text) << i;
        EXPECT_EQ(back[i].runs, strings[i].runs) << i;
        EXPECT_EQ(back[i].ext, strings[i].ext) << i;
    }

    expectBucketsFindTheirStrings(out, base, strings);
    EXPECT_EQ(le16(reinterpret_cast<const unsigned char*>(records(out).back().data.constData())), 8);
    // The output starts with the 4-byte record header, so the total count is at 4 and the unique
    // count, the number of strings, is at 8.
    EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(out.constData()) + 4), 12345u);
    EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(out.constData()) + 8), strings.size());
}

TEST(SharedStrings, DamagedStringsAreRefused)
{
    // The cases have no count header, since each reader starts at a string. Each must throw
    // FormatError: five 8-bit characters in three bytes; two UTF-16 characters in three bytes;
    // three runs of twelve bytes with none present; a phonetic size past any data; 65535 UTF-16
    // characters and no bytes.
    const QByteArray cases[] = {
        P().u16(5).u8(0).bytes("abc"),              // characters cut short
        P().u16(2).u8(1).bytes("abc"),              // half a UTF-16 unit
        P().u16(1).u8(0x08).u16(3).bytes("a"),      // runs missing
        P().u16(1).u8(0x04).u32(0xFFFFFFF0).bytes("a"), // huge phonetic block
        P().u16(0xFFFF).u8(1),                      // length past the data
    };
    for (const QByteArray& c : cases) {
        PieceReader reader({{reinterpret_cast<const unsigned char*>(c.constData()),
                             std::size_t(c.size())}});
        EXPECT_THROW(readSharedStrings(reader, 1), FormatError) << c.toHex().constData();
    }
}

// ---------------------------------------------------------------------------------------------
// Slots: a string no cell names any more is overwritten by the next new text; a named one never.

struct Cell {
    int sheet; // worksheet number
    int row;
    int col;
    QString text;
};

// SST: 0 "used" (sheet1), 1 "orphan" (no cell), 2 "other sheet" (only the worksheet "second"),
// 3 "macro sheet" (only a macro sheet, whose cells are never read), 4 "lost" (no cell).
QByteArray slotsWorkbook()
{
    // The third bound sheet is given type 1, a macro sheet. Each of the three substreams below
    // holds one cell at row 0, column 0, naming entries 0, 2 and 3, so entries 1 and 4 are named
    // by no cell.
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    b.boundSheet(QStringLiteral("second"));
    b.boundSheet(QStringLiteral("macros"), 1);
    b.sstOf({QStringLiteral("used"), QStringLiteral("orphan"), QStringLiteral("other sheet"),
             QStringLiteral("macro sheet"), QStringLiteral("lost")});
    b.endGlobals();
    for (std::uint32_t isst : {0u, 2u, 3u}) {
        b.beginSheet();
        b.rec(0x0200, P().u32(0).u32(1).u16(0).u16(1).u16(0));
        b.rec(0x0208, rowRecord(0, 0, 1));
        b.rec(0x00FD, labelSst(0, 0, 15, isst));
        b.endSheet();
    }
    return wrap(b.finish());
}

// The number of LABELSST records, and the string index of the one in the given substream
// (counted from 0 after the globals).
std::pair<std::uint32_t, std::uint32_t> labelSstCount(const QByteArray& stream, int substream = 2)
{
    // Counts BOF records: the globals' BOF makes 1, so substream n opens at BOF n + 2. The default
    // 2 is the macro sheet of slotsWorkbook, and ~0u stays when that substream has no LABELSST.
    std::uint32_t count = 0;
    std::uint32_t inSubstream = ~0u;
    int bofs = 0;
    for (const Rec& r : records(stream)) {
        bofs += r.type == 0x0809;
        if (r.type == 0x00FD) {
            ++count;
            if (bofs == substream + 2)
                inSubstream = le32(reinterpret_cast<const unsigned char*>(r.data.constData()) + 6);
        }
    }
    return {count, inSubstream};
}

// The first 32-bit value of the SST data is the total count; with no SST the result is 0.
std::uint32_t cstTotal(const QByteArray& stream)
{
    for (const Rec& r : records(stream))
        if (r.type == 0x00FC)
            return le32(reinterpret_cast<const unsigned char*>(r.data.constData()));
    return 0;
}

std::vector<QString> textsOf(const std::vector<SharedString>& strings)
{
    std::vector<QString> out;
    for (const SharedString& s : strings)
        out.push_back(s.text);
    return out;
}

// `what` also names the test instance, so it must stay unique and hold only letters, digits and
// underscores.
struct SlotCase {
    const char* what;
    std::vector<Cell> writes;
    std::vector<const char*> table; // the SST afterwards
};

class SharedStringSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SharedStringSlots, TakeUnnamedSlotsAndLeaveNamedStringsAlone)
{
    // All writes are applied before a single serialize, so the slots are given out from the final
    // state of the cells.
    const SlotCase& c = GetParam();
    Workbook wb = Workbook::parse(slotsWorkbook());
    for (const Cell& w : c.writes)
        wb.setCellText(w.sheet, w.row, w.col, w.text);
    const QByteArray stream = workbookStream(wb.serialize());

    std::vector<QString> expected;
    for (const char* t : c.table)
        expected.push_back(QString::fromUtf8(t));
    EXPECT_EQ(textsOf(sstOf(stream)), expected);
    const auto [labels, macroIndex] = labelSstCount(stream);
    // The total count must equal the number of LABELSST records, one per cell that names a string.
    EXPECT_EQ(cstTotal(stream), labels);
    EXPECT_EQ(macroIndex, 3u); // the macro sheet's cell was not renumbered...
    ASSERT_LT(macroIndex, expected.size());
    EXPECT_EQ(expected[macroIndex], QStringLiteral("macro sheet")); // ...nor its string replaced

    // A cell written more than once must read back only its last text.
    std::map<std::tuple<int, int, int>, QString> last; // the last text written to each cell
    for (const Cell& w : c.writes)
        last[{w.sheet, w.row, w.col}] = w.text;
    const Workbook again = Workbook::parse(wrap(stream));
    for (const auto& [at, text] : last) {
        const auto [sheet, row, col] = at;
        EXPECT_EQ(again.cellText(sheet, row, col), text) << sheet << ": " << row << ", " << col;
    }
    // Cells not written must keep their texts; the macro sheet's cell is checked through its index
    // above.
    auto written = [&](int sheet, int row, int col) {
        return std::any_of(c.writes.begin(), c.writes.end(), [&](const Cell& w) {
            return w.sheet == sheet && w.row == row && w.col == col;
        });
    };
    if (!written(0, 0, 0)) {
        EXPECT_EQ(again.cellText(0, 0, 0), QStringLiteral("used"));
    }
    if (!written(1, 0, 0)) {
        EXPECT_EQ(again.cellText(1, 0, 0), QStringLiteral("other sheet"));
    }
}

// In more_new_texts, n1 takes slot 1, n2 takes slot 4 and n3 is appended as entry 5. In
// cell_of_the_other_worksheet, x lands in entry 2, the slot of the "other sheet" text it replaced,
// and y takes entry 1, leaving "lost" in 4. In text_of_a_macro_sheet_cell, "macro sheet" is shared
// through entry 3, a takes entry 0 from the text it replaced, and b and c take 1 and 4.
INSTANTIATE_TEST_SUITE_P(
    Writes, SharedStringSlots,
    ::testing::Values(
        SlotCase{"new_text_takes_the_first_unnamed_slot",
                 {{0, 1, 0, QStringLiteral("new")}},
                 {"used", "new", "other sheet", "macro sheet", "lost"}},
        SlotCase{"more_new_texts_than_unnamed_slots_append",
                 {{0, 1, 0, QStringLiteral("n1")}, {0, 2, 0, QStringLiteral("n2")},
                  {0, 3, 0, QStringLiteral("n3")}},
                 {"used", "n1", "other sheet", "macro sheet", "n2", "n3"}},
        SlotCase{"text_of_an_unnamed_string_reuses_it",
                 {{0, 1, 0, QStringLiteral("lost")}},
                 {"used", "orphan", "other sheet", "macro sheet", "lost"}},
        SlotCase{"text_named_on_another_sheet_is_shared",
                 {{0, 1, 0, QStringLiteral("other sheet")}, {0, 2, 0, QStringLiteral("n")}},
                 {"used", "n", "other sheet", "macro sheet", "lost"}},
        SlotCase{"text_of_a_macro_sheet_cell_is_shared_not_overwritten",
                 {{0, 1, 0, QStringLiteral("macro sheet")}, {0, 0, 0, QStringLiteral("a")},
                  {0, 2, 0, QStringLiteral("b")}, {0, 3, 0, QStringLiteral("c")}},
                 {"a", "b", "other sheet", "macro sheet", "c"}},
        SlotCase{"replaced_text_gives_its_slot_to_the_new_one",
                 {{0, 0, 0, QStringLiteral("replaced")}},
                 {"replaced", "orphan", "other sheet", "macro sheet", "lost"}},
        SlotCase{"text_moved_to_another_cell_keeps_its_string",
                 {{0, 1, 0, QStringLiteral("used")}, {0, 0, 0, QStringLiteral("elsewhere")}},
                 {"used", "elsewhere", "other sheet", "macro sheet", "lost"}},
        SlotCase{"cell_of_the_other_worksheet",
                 {{1, 0, 0, QStringLiteral("x")}, {0, 5, 0, QStringLiteral("y")}},
                 {"used", "y", "x", "macro sheet", "lost"}},
        SlotCase{"same_cell_written_again_and_again",
                 {{0, 1, 0, QStringLiteral("v1")}, {0, 1, 0, QStringLiteral("v2")},
                  {0, 1, 0, QStringLiteral("v3")}},
                 {"used", "v3", "other sheet", "macro sheet", "lost"}}),
    [](const auto& p) { return std::string(p.param.what); });

// Rounds of edits of the same cells, with texts never seen before, some long enough to cross
// CONTINUE records: after the first round the table keeps its size.
class RepeatedEdits : public ::testing::TestWithParam<bool> {};

TEST_P(RepeatedEdits, KeepTheTableSizeAfterTheFirstRound)
{
    // With true, each round edits a workbook parsed from the previous save; with false, one
    // workbook goes through all four rounds.
    const bool reopenEachRound = GetParam();
    const QByteArray original = fixture("rich.xls");
    const Workbook before = Workbook::parse(original);
    QByteArray file = original;
    Workbook wb = Workbook::parse(file);
    std::vector<Cell> cells;
    // Twelve cells in rows 1 to 6 and columns 1 and 2 (i % 6 and i / 6), plus one cell that did
    // not exist.
    for (int i = 0; i < 12; ++i)
        cells.push_back({0, 1 + i % 6, 1 + i / 6, {}});
    cells.push_back({0, 400, 2, {}}); // a new cell
    std::vector<std::size_t> sizes;
    for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Every text is new because it starts with the round and cell numbers. Every fourth
            // one has 5000 characters and so crosses CONTINUE records, and odd cells get UTF-16
            // text; for example, round 1, cell 3 is "1-3 " followed by 40 × 日.
            const QString text = QStringLiteral("%1-%2 ").arg(round).arg(i)
                + QString(i % 4 == 0 ? 5000 : 40, QChar(i % 2 ? 0x65E5 : u'x'));
            cells[i].text = text;
            wb.setCellText(0, cells[i].row, cells[i].col, text);
        }
        file = wb.serialize();
        const QByteArray stream = workbookStream(file);
        sizes.push_back(sstOf(stream).size());
        // In every round the total count must still equal the number of LABELSST records.
        EXPECT_EQ(cstTotal(stream), labelSstCount(stream).first) << "round " << round;
        if (reopenEachRound)
            wb = Workbook::parse(file);
    }
    // Texts of the previous round lose their cells and their slots are reused, so from round 1 on
    // the table keeps the size of round 0.
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[0]);
    EXPECT_EQ(sizes[3], sizes[0]);

    const Workbook again = Workbook::parse(file);
    for (const Cell& c : cells)
        EXPECT_EQ(again.cellText(0, c.row, c.col), c.text);
    // allCells lists 256 columns per row, so index i is row i / 256, column i % 256. Only the
    // written cells of sheet 0 may differ from the fixture.
    for (int sheet = 0; sheet < before.sheetCount(); ++sheet) {
        const std::vector<QString> a = allCells(before, sheet, 380);
        const std::vector<QString> b = allCells(again, sheet, 380);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int row = int(i / 256);
            const int col = int(i % 256);
            const bool written = sheet == 0 && std::any_of(cells.begin(), cells.end(), [&](const Cell& c) {
                return c.row == row && c.col == col;
            });
            if (!written) {
                EXPECT_EQ(a[i], b[i]) << sheet << ": " << row << ", " << col;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, RepeatedEdits, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "ReopenedEachRound" : "OneSession"; });

// Strings copied as they were read land elsewhere once an earlier slot holds a longer text: the
// table is still split by the writing rules and EXTSST still finds every bucket.
TEST(SharedStringSlots, CopiedStringsAreSplitAgainWhereTheyNoLongerFit)
{
    // Entry 0 is named by no cell, so the new text below takes it, and the total count is one less
    // than the number of strings.
    std::vector<SharedString> strings{{QStringLiteral("o"), {}, {}}}; // no cell names it
    for (int i = 0; i < 1500; ++i)
        strings.push_back({QStringLiteral("s%1").arg(i), {}, {}});
    strings.push_back({QString(6000, QChar(0x3042)), {}, {}});
    strings.push_back({QStringLiteral("rich"), QByteArray(400, '\1'), QByteArray(3000, '\2')});
    for (int i = 0; i < 1500; ++i)
        strings.push_back({QString::fromUtf8("日%1").arg(i), {}, {}});
    strings.push_back({QString(9000, QChar(u'z')), {}, {}});

    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    // The SST goes straight into the globals at the current end of b.out, which is therefore its
    // stream position for EXTSST.
    const QByteArray table = writeSharedStrings(strings, std::uint32_t(strings.size() - 1),
                                                std::uint32_t(b.out.size()), 8);
    b.out.append(table);
    b.endGlobals();
    b.beginSheet();
    b.rec(0x0200, P().u32(0).u32(std::uint32_t(strings.size())).u16(0).u16(1).u16(0));
    // Row i names entry i, for every entry but 0.
    for (std::size_t i = 1; i < strings.size(); ++i)
        b.rec(0x00FD, labelSst(int(i), 0, 15, std::uint32_t(i)));
    b.endSheet();

    Workbook wb = Workbook::parse(wrap(b.finish()));
    // 700 UTF-16 characters take 1400 bytes in place of the single byte of "o", so every later
    // string moves and the piece boundaries read from the file no longer fit.
    const QString longer = QString(700, QChar(0x4E00));
    wb.setCellText(0, 0, 1, longer);
    strings[0] = {longer, {}, {}};

    const QByteArray stream = workbookStream(wb.serialize());
    const std::vector<Rec> recs = records(stream);
    const auto sst = std::find_if(recs.begin(), recs.end(), [](const Rec& r) { return r.type == 0x00FC; });
    ASSERT_NE(sst, recs.end());
    const auto extSst = std::find_if(sst, recs.end(), [](const Rec& r) { return r.type == 0x00FF; });
    ASSERT_NE(extSst, recs.end());
    // From the start of the SST record to the end of EXTSST: its position, plus its 4-byte header,
    // plus its data.
    const QByteArray written = stream.mid(sst->pos, extSst->pos + 4 + extSst->data.size() - sst->pos);
    expectWellFormedPieces(written, strings);
    expectBucketsFindTheirStrings(written, std::uint32_t(sst->pos), strings);
    const std::vector<SharedString> back = sstOf(stream);
    ASSERT_EQ(back.size(), strings.size());
    for (std::size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(back[i].text, strings[i].text) << i;
        EXPECT_EQ(back[i].runs, strings[i].runs) << i;
        EXPECT_EQ(back[i].ext, strings[i].ext) << i;
    }
    // Every entry is now named, by the 3003 cells from before and the new one, 3004 in all.
    EXPECT_EQ(cstTotal(stream), strings.size());
    const Workbook again = Workbook::parse(wrap(stream));
    EXPECT_EQ(again.cellText(0, 0, 1), longer);
    // Rows 1501 and 3003 hold the 6000-character UTF-16 string and the 9000-character 8-bit one,
    // both of which cross pieces.
    EXPECT_EQ(again.cellText(0, 1501, 0), strings[1501].text);
    EXPECT_EQ(again.cellText(0, 3003, 0), strings[3003].text);
}

} // namespace
