// The shared-string table: strings across CONTINUE records in, and back out.

#include "store/xls/records.h"
#include "store/xls/sharedstrings.h"
#include "xlstest.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// Four bytes, the size of the single run the third string's header declares; after a rebuild it
// must come back byte for byte.
const QByteArray kRun = QByteArray::fromHex("01000500");             // char 1 -> font 5
// Ten bytes, matching the phonetic size of 10 that the third string declares; it is split 6 + 4 so
// that the block crosses into the last piece.
const QByteArray kExt = QByteArray::fromHex("0100080000000000aabb"); // a phonetic block

// SST: "abc" 8-bit, then UTF-16 "日本語" after the CONTINUE's option byte; "あい" UTF-16 then
// "uv" 8-bit; "ab" with one run and a phonetic block crossing into the last CONTINUE.
QByteArray handMadeWorkbook()
{
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    // The two u32 counts come first, then string 0 with a length of 6 and option 0. Only "abc"
    // fits in this piece, so the other three characters must come from the next piece under that
    // piece's own option byte.
    const QByteArray first = P().u32(3).u32(3).u16(6).u8(0).bytes("abc");
    // A leading option byte of 1 makes the rest of string 0 read as UTF-16. String 1 then declares
    // 4 wide characters, but only two follow here, so it has to continue in the next piece.
    const QByteArray second = P()
                                  .u8(1)
                                  .u16(0x65E5).u16(0x672C).u16(0x8A9E) // 日本語
                                  .u16(4).u8(1).u16(0x3042).u16(0x3044); // あい
    // The leading 0 is the option byte that switches string 1 to 8-bit for "uv". 0x0C sets the
    // 0x08 and 0x04 bits that the damaged cases use for runs and for the phonetic block; it is
    // followed by one run, a phonetic size of 10, and the characters "ab".
    const QByteArray third = P().u8(0).bytes("uv").u16(2).u8(0x0C).u16(1).u32(10).bytes("ab")
                                 .bytes(kRun).bytes(kExt.left(6));
    // Only the last 4 phonetic bytes, with no option byte: a piece that continues runs or phonetic
    // data, and not characters, must not have its first byte taken as an option.
    const QByteArray fourth = kExt.mid(6);
    b.sst(first, {second, third, fourth});
    b.endGlobals();
    b.beginSheet();
    b.rec(0x0200, P().u32(0).u32(1).u16(0).u16(3).u16(0));
    b.rec(0x0208, rowRecord(0, 0, 3));
    // Cell i of row 0 refers to shared string i, which the first test reads back.
    for (int i = 0; i < 3; ++i)
        b.rec(0x00FD, labelSst(0, i, 15, std::uint32_t(i)));
    b.endSheet();
    return wrap(b.finish());
}

// Finds the first 0x00FC record and skips its 8 bytes of counts. Each 0x003C record that directly
// follows becomes a further piece, up to the first record of another type. It gives an empty
// vector when there is no such record. The pieces point into `recs`, so reading must finish before
// this function returns.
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

// Each cell covers one crossing: 8-bit to wide, wide to 8-bit, and run and phonetic bytes split
// with no option byte. The runs and the phonetic block are not part of the text, so the third cell
// reads just "ab".
TEST(SharedStrings, OptionByteSwitchesMidStringAndRunsAndPhoneticsCrossPieces)
{
    const Workbook wb = Workbook::parse(handMadeWorkbook());
    EXPECT_EQ(wb.cellText(0, 0, 0), QString::fromUtf8("abc日本語"));
    EXPECT_EQ(wb.cellText(0, 0, 1), QString::fromUtf8("あいuv"));
    EXPECT_EQ(wb.cellText(0, 0, 2), QStringLiteral("ab"));
}

TEST(SharedStrings, RebuiltTableKeepsRunsAndPhoneticBlocks)
{
    Workbook wb = Workbook::parse(handMadeWorkbook());
    // A fourth distinct string means serialize writes the whole table again, and the rich string
    // must survive that unchanged.
    wb.setCellText(0, 1, 0, QStringLiteral("new"));
    const QByteArray out = workbookStream(wb.serialize());
    const std::vector<SharedString> strings = sstOf(out);
    // Three strings from the hand-made table plus "new".
    ASSERT_EQ(strings.size(), 4u);
    EXPECT_EQ(strings[0].text, QString::fromUtf8("abc日本語"));
    EXPECT_EQ(strings[2].text, QStringLiteral("ab"));
    EXPECT_EQ(strings[2].runs, kRun);
    EXPECT_EQ(strings[2].ext, kExt);
    EXPECT_EQ(strings[3].text, QStringLiteral("new"));

    // Parsing the written stream again proves that string 1, which arrived split across a width
    // switch, was written out whole.
    const Workbook again = Workbook::parse(wrap(out));
    EXPECT_EQ(again.cellText(0, 0, 1), QString::fromUtf8("あいuv"));
    EXPECT_EQ(again.cellText(0, 1, 0), QStringLiteral("new"));
}

TEST(SharedStrings, EqualPlainStringIsReusedRichOneIsNot)
{
    Workbook wb = Workbook::parse(handMadeWorkbook());
    wb.setCellText(0, 1, 0, QString::fromUtf8("abc日本語")); // a plain string already there
    wb.setCellText(0, 1, 1, QStringLiteral("ab"));           // there only with formatting runs
    const std::vector<Rec> recs = records(workbookStream(wb.serialize()));
    std::vector<std::uint32_t> indices;
    for (const Rec& r : recs)
        if (r.type == 0x00FD)
            indices.push_back(le32(reinterpret_cast<const unsigned char*>(r.data.constData()) + 6));
    // The plain copy reuses index 0, while "ab" gets a new index 3 because string 2 carries runs
    // and so does not count as equal.
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 3}));
    EXPECT_EQ(sstOf(workbookStream(wb.serialize())).size(), 4u);
}

// Walks written SST pieces by the writing rules (not by what a lenient reader accepts).
void expectWellFormedPieces(const QByteArray& stream, const std::vector<SharedString>& strings)
{
    const std::vector<Rec> recs = records(stream);
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].type, 0x00FC);
    std::size_t piece = 0;
    // Reading starts past the two counts in the first record's body.
    qsizetype off = 8;
    auto data = [&](std::size_t k) { return recs[k].data; };
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const SharedString& s = strings[i];
        // A string that starts exactly at a piece end begins the next piece at offset 0. There is
        // no option byte there, because its own header carries the width flag.
        if (off == data(piece).size()) {
            ++piece;
            off = 0;
            ASSERT_EQ(recs[piece].type, 0x003C);
        }
        const bool wide = std::any_of(s.text.begin(), s.text.end(),
                                      [](QChar c) { return c.unicode() > 0xFF; });
        // Two bytes of character count and the option byte, plus 2 for the run count and 4 for the
        // phonetic size. For example, "rich" has 3 + 2 + 4 = 9.
        const qsizetype header = 3 + (s.runs.isEmpty() ? 0 : 2) + (s.ext.isEmpty() ? 0 : 4);
        const qsizetype firstChar = s.text.isEmpty() ? 0 : (wide ? 2 : 1);
        // The header and the first character must share a piece; an empty string needs only its
        // header.
        ASSERT_LE(off + header + firstChar, data(piece).size()) << "string " << i << " header split";
        // Bit 0 of the option byte must be set exactly when some character is above 0xFF.
        EXPECT_EQ(std::uint8_t(data(piece)[off + 2]) & 1, wide ? 1 : 0) << "string " << i;
        off += header;
        qsizetype left = s.text.size();
        bool w = wide;
        while (left > 0) {
            // When characters continue into a new piece, that piece must start with an option byte
            // of 0 or 1, which alone sets the width for the rest of the string.
            if (off == data(piece).size()) {
                ++piece;
                ASSERT_LT(piece, recs.size());
                ASSERT_EQ(recs[piece].type, 0x003C);
                const auto option = std::uint8_t(data(piece)[0]);
                ASSERT_TRUE(option == 0 || option == 1) << "no option byte in piece " << piece;
                w = option == 1;
                off = 1;
            }
            // Room is counted in whole units. For example, a wide string with 5 bytes left gets
            // room 2 and advances 4, which leaves 1 byte; the assertion below then fails if
            // characters remain.
            const qsizetype room = (data(piece).size() - off) / (w ? 2 : 1);
            const qsizetype n = std::min(room, left);
            left -= n;
            off += n * (w ? 2 : 1);
            if (left > 0) { // the characters go on in the next piece: nothing may be left here
                ASSERT_EQ(off, data(piece).size()) << "string " << i << " split inside a unit";
            }
        }
        // Run and phonetic bytes carry on with no option byte and may split at any byte.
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
    // 8224 bytes is the largest body each record may have.
    for (const Rec& r : recs)
        EXPECT_LE(r.data.size(), 8224);
}

TEST(SharedStrings, WriterKeepsHeadersWholeAndStartsEachPieceWithAnOptionByte)
{
    std::vector<SharedString> strings;
    for (int i = 0; i < 3000; ++i)
        strings.push_back({QStringLiteral("s%1").arg(i), {}, {}});
    // 9600 wide characters take 19200 bytes, more than two full records.
    strings.push_back({QString(9600, QChar(0x65E5)), {}, {}});
    strings.push_back({QString(20000, QChar(u'x')), {}, {}});
    strings.push_back({QString(8000, QChar(u'a')) + QString::fromUtf8("日本"), {}, {}});
    // 4000 run bytes and 9000 phonetic bytes, so that the tail after the text crosses pieces.
    strings.push_back({QStringLiteral("rich"), QByteArray(4000, '\1'), QByteArray(9000, '\2')});
    strings.push_back({QString(), {}, {}});
    for (int pad = 0; pad < 12; ++pad) // headers landing on every offset near a piece end
        strings.push_back({QString(8210 + pad, QChar(u'b')), {}, {}});
    // The emoji counts as two UTF-16 units, so this text's size is 5002.
    strings.push_back({QString::fromUtf8("😀") + QString(5000, QChar(0x3042)), {}, {}});

    const std::uint32_t base = 1000;
    // 12345 must come back at offset 4 and the number of strings at offset 8. base is added to
    // every EXTSST position, and 8 is the number of strings per bucket.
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

    // EXTSST: every 8th string, its stream position and offset in its record.
    const std::vector<Rec> recs = records(out);
    ASSERT_EQ(recs.back().type, 0x00FF);
    const QByteArray ext = recs.back().data;
    EXPECT_EQ(le16(reinterpret_cast<const unsigned char*>(ext.constData())), 8);
    // For example, 3018 strings give (3018 + 7) / 8 = 378 buckets, which is 2 + 8 × 378 = 3026
    // bytes.
    const std::size_t buckets = (strings.size() + 7) / 8;
    ASSERT_EQ(std::size_t(ext.size()), 2 + 8 * buckets);
    for (std::size_t k = 0; k < buckets; ++k) {
        const auto* e = reinterpret_cast<const unsigned char*>(ext.constData()) + 2 + 8 * k;
        // The stored position minus base is an offset into `out`, and the u16 that follows is the
        // offset within the record. Subtracting that offset must land exactly on some record's
        // pos.
        const qsizetype at = qsizetype(le32(e)) - base;
        const qsizetype recordStart = at - le16(e + 4);
        const auto rec = std::find_if(recs.begin(), recs.end(),
                                      [&](const Rec& r) { return r.pos == recordStart; });
        ASSERT_NE(rec, recs.end()) << "bucket " << k;
        // The position must point at the bucket's first string, whose u16 character count is read
        // there.
        EXPECT_EQ(le16(reinterpret_cast<const unsigned char*>(out.constData()) + at),
                  strings[k * 8].text.size())
            << "bucket " << k;
    }
    // `out` starts with a 4-byte record header, so the two counts are at bytes 4 and 8.
    EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(out.constData()) + 4), 12345u);
    EXPECT_EQ(le32(reinterpret_cast<const unsigned char*>(out.constData()) + 8), strings.size());
}

TEST(SharedStrings, DamagedStringsAreRefused)
{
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
        // The bytes of each case are printed in hex, so that a failing case can be told apart.
        EXPECT_THROW(readSharedStrings(reader, 1), FormatError) << c.toHex().constData();
    }
}

} // namespace
