// Writing cells and serializing: what changes, and everything that must not.

#include "core/xls/records.h"
#include "xlstest.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// The rows that allCells compares; the cells the tests create at row 400 lie beyond them.
constexpr int kRichRows = 380;

// The fixture is read once, on the first call, and every test parses the same bytes.
const QByteArray& richBytes()
{
    static const QByteArray bytes = fixture("rich.xls");
    return bytes;
}

struct Written {
    int row;
    int col;
};

// Every cell of both sheets of `after` equals `before`, except the written ones.
void expectOnlyWrittenChanged(const Workbook& before, const Workbook& after,
                              const std::vector<Written>& written)
{
    // Sheets are counted from before, and the written list applies to sheet 0 only. allCells gives
    // 256 columns per row, so index i maps to row i / 256, column i % 256.
    for (int sheet = 0; sheet < before.sheetCount(); ++sheet) {
        const std::vector<QString> a = allCells(before, sheet, kRichRows);
        const std::vector<QString> b = allCells(after, sheet, kRichRows);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const int row = int(i / 256);
            const int col = int(i % 256);
            const bool isWritten = sheet == 0
                && std::any_of(written.begin(), written.end(),
                               [&](Written w) { return w.row == row && w.col == col; });
            if (!isWritten) {
                EXPECT_EQ(a[i], b[i]) << "sheet " << sheet << " cell (" << row << ", " << col << ")";
            }
        }
    }
}

// The cell records of a sheet's row, as (type, first column) pairs.
std::vector<std::pair<int, int>> rowRecords(const QByteArray& stream, int row)
{
    // Every cell record starts with its row and first column, and shorter records are skipped
    // because they cannot hold both. A multi-cell record appears once, under its first column, in
    // stream order over every sheet of the stream.
    std::vector<std::pair<int, int>> out;
    for (const Rec& r : records(stream)) {
        if (!isCellRecord(r.type) || r.data.size() < 6)
            continue;
        const auto* p = reinterpret_cast<const unsigned char*>(r.data.constData());
        if (le16(p) == row)
            out.emplace_back(r.type, le16(p + 2));
    }
    return out;
}

// Returns the XF at offset 4 of the first cell record, in any sheet, that starts at that row and
// column, or -1. A column inside a multi-cell record other than its first is not found.
int xfOf(const QByteArray& stream, int row, int col)
{
    for (const Rec& r : records(stream)) {
        if (!isCellRecord(r.type) || r.data.size() < 6)
            continue;
        const auto* p = reinterpret_cast<const unsigned char*>(r.data.constData());
        if (le16(p) == row && le16(p + 2) == col)
            return le16(p + 4);
    }
    return -1;
}

struct TextCase {
    const char* what;
    QString text;
};

// Texts that must stay text and come back unchanged: characters outside the BMP as surrogate
// pairs, line breaks and tabs, leading and trailing spaces, strings that look like other cell
// kinds, text with no unit above 0xFF, and kMaxCellChars characters in each width.
std::vector<TextCase> awkwardTexts()
{
    return {
        {"japanese", QString::fromUtf8("理科の実験：電流と電圧")},
        {"outside the BMP", QString::fromUtf8("楽しかった😀🧪")},
        {"line feed", QStringLiteral("one\ntwo")},
        {"CR LF", QStringLiteral("one\r\ntwo\r\n")},
        {"tab", QStringLiteral("a\tb")},
        {"spaces", QStringLiteral("  padded  ")},
        {"ideographic spaces", QString::fromUtf8("\u3000全角\u3000")},
        {"looks like a number", QStringLiteral("0123")},
        {"looks like a date", QStringLiteral("2002/4/1")},
        {"looks like a formula", QStringLiteral("=1+1")},
        {"looks like a boolean", QStringLiteral("TRUE")},
        {"latin-1 only", QStringLiteral("caf\u00e9 na\u00efve")},
        {"longest 8-bit", QString(kMaxCellChars, QChar(u'x'))},
        {"longest UTF-16", QString(kMaxCellChars, QChar(0x3042))},
    };
}

class AwkwardText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AwkwardText, RoundTripsThroughNewReplacedTextAndReplacedNumberCells)
{
    const Workbook original = Workbook::parse(richBytes());
    Workbook wb = Workbook::parse(richBytes());
    const QString& text = GetParam().text;
    // Four ways a text cell can arise: in a new row, over a text, over a number, and as a new cell
    // in a row that already has cells.
    const std::vector<Written> cells = {{400, 3},  // new cell in a new row
                                        {1, 1},    // replaces text
                                        {15, 4},   // replaces a number
                                        {1, 19}};  // new cell in an existing row
    for (Written w : cells)
        wb.setCellText(0, w.row, w.col, text);
    // The edited workbook shows the new text at once, before any save.
    for (Written w : cells)
        EXPECT_EQ(wb.cellText(0, w.row, w.col), text) << "before saving";

    const QByteArray saved = wb.serialize();
    const Workbook again = Workbook::parse(saved);
    for (Written w : cells)
        EXPECT_EQ(again.cellText(0, w.row, w.col), text) << "(" << w.row << ", " << w.col << ")";
    // Nothing outside the four cells may change, and the cell-table links of the saved stream must
    // still hold.
    expectOnlyWrittenChanged(original, again, cells);
    expectCellTableLinksValid(workbookStream(saved));
    // A workbook parsed from a save starts unmodified.
    EXPECT_FALSE(again.isModified());
}

// Test names allow only letters, digits and underscores, so every other character becomes '_'; for
// example, "CR LF" becomes "CR_LF".
INSTANTIATE_TEST_SUITE_P(Texts, AwkwardText, ::testing::ValuesIn(awkwardTexts()),
                         [](const auto& p) {
                             std::string name = p.param.what;
                             std::replace_if(name.begin(), name.end(),
                                             [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// One character over kMaxCellChars is refused for an existing cell in 8-bit text and for a new
// cell in UTF-16 text. The workbook stays unmodified and saves to the same stream.
TEST(SetCellText, TooLongIsRefusedAndChangesNothing)
{
    Workbook wb = Workbook::parse(richBytes());
    const QString before = wb.cellText(0, 1, 1);
    EXPECT_THROW(wb.setCellText(0, 1, 1, QString(kMaxCellChars + 1, QChar(u'x'))), CellTooLong);
    EXPECT_THROW(wb.setCellText(0, 400, 0, QString(kMaxCellChars + 1, QChar(0x3042))), CellTooLong);
    EXPECT_FALSE(wb.isModified());
    EXPECT_EQ(wb.cellText(0, 1, 1), before);
    EXPECT_EQ(workbookStream(wb.serialize()), workbookStream(richBytes()));
}

// Each refusal leaves the workbook unmodified.
TEST(SetCellText, OutsideTheSheetIsRefused)
{
    Workbook wb = Workbook::parse(richBytes());
    EXPECT_THROW(wb.setCellText(2, 0, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(wb.setCellText(0, 65536, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(wb.setCellText(0, 0, 256, QStringLiteral("x")), std::out_of_range);
    EXPECT_FALSE(wb.isModified());
}

// Writing each cell's shown text back to it, absent cells included, must not count as a change, so
// the saved stream equals the fixture's.
TEST(SetCellText, WritingWhatIsShownChangesNothing)
{
    Workbook wb = Workbook::parse(richBytes());
    // Every kind of cell: text, date, number, boolean, formulas, blanks, MULRK, absent.
    for (int sheet = 0; sheet < wb.sheetCount(); ++sheet)
        for (int row = 0; row < kRichRows; ++row)
            for (int col = 0; col < 24; ++col)
                wb.setCellText(sheet, row, col, wb.cellText(sheet, row, col));
    EXPECT_FALSE(wb.isModified());
    const QByteArray saved = wb.serialize();
    EXPECT_EQ(workbookStream(saved), workbookStream(richBytes()));
}

// One edit changes only the Workbook stream; every other stream and the class id of the compound
// file come back byte for byte.
TEST(Serialize, OtherStreamsAndClassIdArePreserved)
{
    Workbook wb = Workbook::parse(richBytes());
    wb.setCellText(0, 2, 1, QStringLiteral("changed"));
    const CompoundFile before = CompoundFile::read(richBytes());
    const CompoundFile after = CompoundFile::read(wb.serialize());
    EXPECT_EQ(after.classId, before.classId);
    ASSERT_EQ(after.entries.size(), before.entries.size());
    int others = 0;
    for (const CompoundEntry& e : before.entries) {
        const auto it = std::find_if(after.entries.begin(), after.entries.end(),
                                     [&](const CompoundEntry& x) { return x.name == e.name; });
        ASSERT_NE(it, after.entries.end()) << e.name.constData();
        if (e.name == "Workbook") {
            EXPECT_NE(it->data, e.data);
        } else {
            EXPECT_EQ(it->data, e.data) << e.name.constData();
            ++others;
        }
    }
    EXPECT_GE(others, 2); // compound object and document properties at least
}

// With no edit, serialize must reproduce the workbook stream exactly, for each of the three
// fixtures.
TEST(Serialize, UnmodifiedRoundTripIsByteIdenticalForEveryFixture)
{
    for (const char* name : {"rich.xls", "case-sheet.xls", "other-first.xls"}) {
        const QByteArray bytes = fixture(name);
        const Workbook wb = Workbook::parse(bytes);
        const QByteArray saved = wb.serialize();
        EXPECT_EQ(workbookStream(saved), workbookStream(bytes)) << name;
        EXPECT_EQ(CompoundFile::read(saved).classId, CompoundFile::read(bytes).classId) << name;
    }
}

// Two cells of row 16 are replaced with text. The formula at column 13 keeps its cached text, the
// only STRING record must be gone, and the row keeps the same number of cell records.
TEST(SetCellText, FormulaReplacedDropsItsCachedTextOthersKeepTheirs)
{
    Workbook wb = Workbook::parse(richBytes());
    wb.setCellText(0, 16, 10, QStringLiteral("no longer a formula"));
    wb.setCellText(0, 16, 12, QStringLiteral("nor this"));
    const QByteArray stream = workbookStream(wb.serialize());
    const Workbook again = Workbook::parse(wrap(stream));
    EXPECT_EQ(again.cellText(0, 16, 10), QStringLiteral("no longer a formula"));
    EXPECT_EQ(again.cellText(0, 16, 12), QStringLiteral("nor this"));
    EXPECT_EQ(again.cellText(0, 16, 13), QStringLiteral("#DIV/0!"));
    EXPECT_EQ(again.cellText(1, 1, 1), wb.cellText(1, 1, 1)); // formulas of the other sheet
    int strings = 0;
    for (const Rec& r : records(stream))
        strings += r.type == 0x0207;
    EXPECT_EQ(strings, 0); // the only STRING record belonged to the replaced formula
    EXPECT_EQ(rowRecords(stream, 16).size(), rowRecords(workbookStream(richBytes()), 16).size());
}

struct SplitCase {
    const char* what;
    int row;
    int col;
    std::vector<std::pair<int, int>> expected; // (record type, first column) of that row
};

class SplitMulti : public ::testing::TestWithParam<SplitCase> {};

// Writes one column inside a MULRK or MULBLANK. The last records of the row must be the split
// pieces listed in expected, and every other column must keep the XF it had in the multi-cell
// record.
TEST_P(SplitMulti, WritesAroundTheOthersKeepingTheirValuesAndFormats)
{
    const SplitCase& c = GetParam();
    const Workbook original = Workbook::parse(richBytes());
    const QByteArray before = workbookStream(richBytes());
    Workbook wb = Workbook::parse(richBytes());
    wb.setCellText(0, c.row, c.col, QStringLiteral("split"));
    const QByteArray saved = wb.serialize();
    const QByteArray stream = workbookStream(saved);
    std::vector<std::pair<int, int>> row = rowRecords(stream, c.row);
    // The last expected.size() records of the row; any records before them are not compared.
    std::vector<std::pair<int, int>> tail(row.end() - std::ptrdiff_t(c.expected.size()), row.end());
    EXPECT_EQ(tail, c.expected);
    for (const auto& [type, col] : c.expected) {
        if (col == c.col)
            continue;
        // The lambda reads the XF from the original multi-cell record of the row. After row and
        // first column, MULRK entries are 6 bytes (XF and RK value) and MULBLANK entries 2 bytes;
        // for example, column 19 of the MULRK starting at 18 is read at offset 4 + 6 = 10.
        EXPECT_EQ(xfOf(stream, c.row, col), [&] {
                // The XF of that column inside the original multi-cell record.
                for (const Rec& r : records(before)) {
                    const auto* p = reinterpret_cast<const unsigned char*>(r.data.constData());
                    if ((r.type == 0x00BD || r.type == 0x00BE) && le16(p) == c.row) {
                        const int first = le16(p + 2);
                        return int(le16(p + 4 + (r.type == 0x00BD ? 6 : 2) * (col - first)));
                    }
                }
                return -1;
            }()) << "column " << col;
    }
    const Workbook again = Workbook::parse(saved);
    EXPECT_EQ(again.cellText(0, c.row, c.col), QStringLiteral("split"));
    expectOnlyWrittenChanged(original, again, {{c.row, c.col}});
}

// In mulblank_middle, writing column 5 of columns 4-7 leaves a BLANK at 4, the label at 5 and a
// MULBLANK of 6-7. In mulblank_first, the label goes at 4 and a MULBLANK covers 5-7.
INSTANTIATE_TEST_SUITE_P(
    Records, SplitMulti,
    ::testing::Values(
        // MULRK of columns 18-19 in row 29: a run of one becomes RK.
        SplitCase{"mulrk_first", 29, 18, {{0x00FD, 18}, {0x027E, 19}}},
        SplitCase{"mulrk_last", 29, 19, {{0x027E, 18}, {0x00FD, 19}}},
        // MULBLANK of columns 4-7 in row 20: split in the middle.
        SplitCase{"mulblank_middle", 20, 5, {{0x0201, 4}, {0x00FD, 5}, {0x00BE, 6}}},
        SplitCase{"mulblank_first", 20, 4, {{0x00FD, 4}, {0x00BE, 5}}}),
    [](const auto& p) { return std::string(p.param.what); });

// A sheet with INDEX, DBCELL, COLINFO and DIMENSIONS, followed by a sheet that must move.
QByteArray indexedWorkbook()
{
    BiffBuilder b;
    b.globals({0, 0, 0, 0, 0}); // XF 16..20
    b.boundSheet(QStringLiteral("sheet1"));
    b.boundSheet(QStringLiteral("second"));
    b.sstOf({QStringLiteral("a"), QStringLiteral("b")});
    b.endGlobals();

    auto sheet = [&](int rows) {
        b.beginSheet();
        // The INDEX record is written with zeros first and patched below once the positions it
        // lists are known.
        const qsizetype indexAt = b.out.size();
        b.rec(0x020B, P().u32(0).u32(0).u32(rows).u32(0).u32(0));
        // The position of the next record goes into INDEX as its fourth 32-bit value.
        const auto defColWidthAt = std::uint32_t(b.out.size());
        b.rec(0x0055, P().u16(8));
        b.rec(0x007D, P().u16(2).u16(3).u16(2000).u16(20).u16(0).u16(0)); // columns 2-3: XF 20
        // DIMENSIONS: rows 0 up to rows, columns 0 up to 2.
        b.rec(0x0200, P().u32(0).u32(std::uint32_t(rows)).u16(0).u16(2).u16(0));
        const auto firstRowAt = std::uint32_t(b.out.size());
        for (int r = 0; r < rows; ++r)
            b.rec(0x0208, rowRecord(r, 0, 2));
        std::vector<std::uint32_t> cellAt;
        // Each row holds the string "a" in column 0 and the number r with XF 16 in column 1;
        // cellAt keeps the position of each row's first cell record.
        for (int r = 0; r < rows; ++r) {
            cellAt.push_back(std::uint32_t(b.out.size()));
            b.rec(0x00FD, labelSst(r, 0, 15, 0));
            b.rec(0x0203, number(r, 1, 16, r));
        }
        const auto dbCellAt = std::uint32_t(b.out.size());
        P db;
        // DBCELL data: first the distance back to the first ROW record; then the offset of row 0's
        // first cell from the second ROW record, 20 bytes on, the size of one ROW record; then the
        // distance from each row's first cell to the next row's first cell.
        db.u32(dbCellAt - firstRowAt).u16(cellAt[0] - (firstRowAt + 20));
        for (int r = 1; r < rows; ++r)
            db.u16(cellAt[r] - cellAt[r - 1]);
        b.rec(0x00D7, db);
        // Overwrites the 20 data bytes after the 4-byte INDEX header in place, with first row 0,
        // the row after the last, the position saved above and the single DBCELL position. The
        // size does not change, so no position taken so far moves.
        b.out.replace(indexAt + 4, 20, P().u32(0).u32(0).u32(rows).u32(defColWidthAt).u32(dbCellAt).m);
        b.rec(0x023E, P().u16(0x06B6).u32(0).u32(0).u32(0).u16(0));
        b.endSheet();
    };
    // The first sheet has three rows and the second two; growing the first must move the second
    // and every position that points into it.
    sheet(3);
    sheet(2);
    return wrap(b.finish());
}

TEST(CellTable, IndexDbCellRowAndDimensionsAreRebuiltAndTheNextSheetMoves)
{
    const QByteArray original = indexedWorkbook();
    expectCellTableLinksValid(workbookStream(original));
    Workbook wb = Workbook::parse(original);
    // Row 40 lies past the first block of 32 rows, so the rebuilt INDEX lists two DBCELLs. Column
    // 2 falls in the COLINFO range, and column 1 of row 0 held a number with XF 16.
    wb.setCellText(0, 40, 3, QStringLiteral("new block")); // row 40: a second block of 32
    wb.setCellText(0, 1, 2, QStringLiteral("c"));          // new cell in an existing row
    wb.setCellText(0, 0, 1, QStringLiteral("was a number"));
    const QByteArray stream = workbookStream(wb.serialize());
    expectCellTableLinksValid(stream);

    std::vector<Rec> recs = records(stream);
    int indexes = 0;
    int dbCells = 0;
    for (const Rec& r : recs) {
        const auto* p = reinterpret_cast<const unsigned char*>(r.data.constData());
        // Only the first INDEX is checked: first row 0, row after the last 41, and 16 bytes plus
        // two 4-byte DBCELL positions.
        if (r.type == 0x020B && indexes++ == 0) {
            EXPECT_EQ(le32(p + 4), 0u);  // first row
            EXPECT_EQ(le32(p + 8), 41u); // last row + 1
            EXPECT_EQ(r.data.size(), 16 + 2 * 4);
        }
        // The first sheet's DIMENSIONS, met while only one INDEX has been seen: rows 0 up to 41,
        // and columns 0 up to 4, since column 3 is now the last.
        if (r.type == 0x0200 && indexes == 1) {
            EXPECT_EQ(le32(p), 0u);
            EXPECT_EQ(le32(p + 4), 41u);
            EXPECT_EQ(le16(p + 8), 0);
            EXPECT_EQ(le16(p + 10), 4);
        }
        dbCells += r.type == 0x00D7;
    }
    // One INDEX per sheet, with two DBCELLs for the first sheet and one for the second.
    EXPECT_EQ(indexes, 2);
    EXPECT_EQ(dbCells, 3);
    EXPECT_EQ(xfOf(stream, 40, 3), 20); // from COLINFO
    EXPECT_EQ(xfOf(stream, 1, 2), 20);
    EXPECT_EQ(xfOf(stream, 0, 1), 16);  // kept from the number it replaced

    const Workbook again = Workbook::parse(wrap(stream));
    EXPECT_EQ(again.cellText(0, 40, 3), QStringLiteral("new block"));
    EXPECT_EQ(again.cellText(0, 1, 2), QStringLiteral("c"));
    EXPECT_EQ(again.cellText(0, 2, 1), QStringLiteral("2"));
    EXPECT_EQ(again.cellText(1, 1, 0), QStringLiteral("a"));
    EXPECT_EQ(again.cellText(1, 1, 1), QStringLiteral("1"));
}

// Column 7 has no COLINFO, so a new cell there takes XF 15.
TEST(CellTable, NewCellWithoutColumnFormatTakesTheDefaultXf)
{
    Workbook wb = Workbook::parse(indexedWorkbook());
    wb.setCellText(0, 5, 7, QStringLiteral("x"));
    EXPECT_EQ(xfOf(workbookStream(wb.serialize()), 5, 7), 15);
}

// The globals carry no SST and the sheet has no cell, with DIMENSIONS all zero. After the write,
// DIMENSIONS must cover row 3 up to 4 and column 2 up to 3, the first value and the one after the
// last.
TEST(CellTable, EmptySheetGetsItsFirstCellAndSharedStringTable)
{
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    b.endGlobals(); // no SST at all
    b.beginSheet();
    b.rec(0x0200, P().u32(0).u32(0).u16(0).u16(0).u16(0));
    b.rec(0x023E, P().u16(0x06B6).u32(0).u32(0).u32(0).u16(0));
    b.endSheet();
    Workbook wb = Workbook::parse(wrap(b.finish()));
    wb.setCellText(0, 3, 2, QStringLiteral("first"));
    const QByteArray stream = workbookStream(wb.serialize());
    expectCellTableLinksValid(stream);
    const Workbook again = Workbook::parse(wrap(stream));
    EXPECT_EQ(again.cellText(0, 3, 2), QStringLiteral("first"));
    for (const Rec& r : records(stream))
        if (r.type == 0x0200) {
            EXPECT_EQ(r.data.toHex(), P().u32(3).u32(4).u16(2).u16(3).u16(0).m.toHex());
        }
}

// Parsing a save and saving it again must give the same stream. The 12000-character UTF-16 text
// crosses CONTINUE records, so its split must come out the same both times.
TEST(Serialize, ReparsedOutputSerializesToTheSameStream)
{
    Workbook wb = Workbook::parse(richBytes());
    wb.setCellText(0, 2, 1, QString::fromUtf8("再読込"));
    wb.setCellText(0, 370, 17, QString(12000, QChar(0x3042)));
    const QByteArray first = wb.serialize();
    const Workbook again = Workbook::parse(first);
    for (int sheet = 0; sheet < 2; ++sheet)
        EXPECT_EQ(allCells(again, sheet, kRichRows), allCells(wb, sheet, kRichRows));
    EXPECT_EQ(workbookStream(again.serialize()), workbookStream(first));
}

// Five writes to one new cell leave a single record in row 400, holding the last text.
TEST(Serialize, ManyWritesToTheSameCellKeepOneCell)
{
    Workbook wb = Workbook::parse(richBytes());
    for (int i = 0; i < 5; ++i)
        wb.setCellText(0, 400, 0, QStringLiteral("v%1").arg(i));
    const QByteArray stream = workbookStream(wb.serialize());
    EXPECT_EQ(rowRecords(stream, 400).size(), 1u);
    EXPECT_EQ(Workbook::parse(wrap(stream)).cellText(0, 400, 0), QStringLiteral("v4"));
}

} // namespace

namespace {

// A save builds the file in memory the workbook keeps for the next one: a file handed out
// earlier must stay what it was.
TEST(SerializedFile, StaysAsItWasAfterLaterSaves)
{
    Workbook wb = Workbook::parse(fixture("rich.xls"));
    wb.setCellText(0, 1, 1, QStringLiteral("一回目"));
    const QByteArray first = wb.serialize();
    // A deep copy made from the raw bytes, so the comparison below sees any change made in place
    // to the memory behind first.
    const QByteArray firstCopy(first.constData(), first.size());
    wb.setCellText(0, 1, 1, QStringLiteral("二回目"));
    const QByteArray second = wb.serialize();
    // The second save must not have written into the buffer handed out by the first.
    EXPECT_EQ(first, firstCopy);
    EXPECT_EQ(Workbook::parse(first).cellText(0, 1, 1), QStringLiteral("一回目"));
    EXPECT_EQ(Workbook::parse(second).cellText(0, 1, 1), QStringLiteral("二回目"));
    EXPECT_EQ(wb.cellText(0, 1, 1), QStringLiteral("二回目"));
    // A third save once no one holds the earlier ones, in their memory.
    Workbook again = Workbook::parse(QByteArray(second.constData(), second.size()));
    again.setCellText(0, 2, 2, QStringLiteral("三回目"));
    const QByteArray third = again.serialize();
    EXPECT_EQ(allCells(Workbook::parse(third), 0, 40), allCells(again, 0, 40));
}

// Streams the compound file writes before the workbook stream, large or small, and a workbook
// stream too small for the large-stream area: every stream comes back as it was (the three ways
// a save builds the file: the stream in place, copied in after all, or built apart).
TEST(SerializedFile, KeepsEveryStreamWhateverTheirOrderAndSize)
{
    // A small and a large workbook stream, each placed after a stream of 0, 100 or 9000 bytes; 100
    // and 9000 fall on either side of the compound-file cutoff of 4096 bytes between small and
    // large streams.
    const QByteArray small = workbookStream(fixture("other-first.xls"));
    const QByteArray large = workbookStream(fixture("rich.xls"));
    for (const QByteArray& stream : {small, large}) {
        for (qsizetype before : {0, 100, 9000}) {
            CompoundFile cf;
            if (before > 0) {
                CompoundEntry e;
                e.name = "Before";
                e.data = QByteArray(before, 'b');
                cf.entries.push_back(e);
            }
            CompoundEntry wbEntry;
            wbEntry.name = "Workbook";
            wbEntry.data = stream;
            cf.entries.push_back(wbEntry);
            CompoundEntry after; // a long name: listed, and so written, after "Workbook"
            after.name = "LargeStreamAfterTheWorkbook";
            after.data = QByteArray(5000, 'a');
            cf.entries.push_back(after);
            // The cells of the first 40 rows are kept so they can be compared after the edit.
            Workbook wb = Workbook::parse(cf.write());
            const std::vector<QString> cells = allCells(wb, 0, 40);
            wb.setCellText(0, 30, 3, QStringLiteral("書いた"));
            const CompoundFile saved = CompoundFile::read(wb.serialize());
            ASSERT_EQ(saved.entries.size(), cf.entries.size());
            // The stream listed after the workbook must survive the save whatever the size of the
            // streams before it.
            EXPECT_EQ(saved.findStream("LargeStreamAfterTheWorkbook")->data, after.data);
            if (before > 0) {
                EXPECT_EQ(saved.findStream("Before")->data, QByteArray(before, 'b'));
            }
            // A second serialize of the same workbook must still carry the edit.
            const Workbook back = Workbook::parse(wb.serialize());
            std::vector<QString> expected = cells;
            // The allCells index of row 30, column 3.
            expected[30 * 256 + 3] = QStringLiteral("書いた");
            EXPECT_EQ(allCells(back, 0, 40), expected) << stream.size() << " " << before;
        }
    }
}

} // namespace
