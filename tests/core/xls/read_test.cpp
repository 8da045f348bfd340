// Reading the workbooks a real spreadsheet program wrote (tests/fixtures, made by
// tools/make_workbooks.py).

#include "xlstest.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// Checks what Workbook::parse reads from fixture workbooks and from workbooks built record by
// record with BiffBuilder: cell texts of every cell kind, sheet names and their order, merged
// areas, and case-insensitive sheet lookup. Most tests read one shared rich.xls through rich().
// The parameterised suites carry the expected text or index in each case. Sheets, rows and cells
// out of range read as empty strings rather than failing. The built workbooks cover 1904-mode
// dates, custom number formats, rarely written cell records and sheets that are not worksheets.
const Workbook& rich()
{
    // A function-local static, so rich.xls is parsed once, on the first call, and every test after
    // that reads the same const object.
    static const Workbook wb = Workbook::parse(fixture("rich.xls"));
    return wb;
}

// One expected reading of one cell; what names the case in the failure message, since this suite
// gives no names to its cases.
struct CellCase {
    const char* what;
    int sheet;
    int row; // 0-based
    int col;
    const char* text; // UTF-8
};

class RichCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(RichCell, ReadsAsShown)
{
    const CellCase& c = GetParam();
    // The expected text is converted from UTF-8 so that the Japanese, emoji and control-character
    // cases compare as the same UTF-16 text that cellText returns.
    EXPECT_EQ(rich().cellText(c.sheet, c.row, c.col), QString::fromUtf8(c.text)) << c.what;
}

// The last cases include reads outside the data: sheet 7, row -1 and cell (500, 100) all give an
// empty string. Blanks from MULBLANK also read as empty, and a formula cell with a date format is
// shown as a date like a plain number.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, RichCell,
    ::testing::Values(
        CellCase{"bold header", 0, 0, 0, "日付"}, CellCase{"header", 0, 0, 18, "出欠"},
        CellCase{"date", 0, 1, 0, "2002/04/01"}, CellCase{"last date", 0, 370, 0, "2003/04/05"},
        CellCase{"weekday", 0, 1, 2, "月"}, CellCase{"weekday", 0, 7, 2, "日"},
        CellCase{"integer (RK)", 0, 15, 4, "3"}, CellCase{"fraction", 0, 15, 11, "2.5"},
        CellCase{"15 digits", 0, 15, 1, "3.14159265358979"}, CellCase{"negative", 0, 15, 17, "-1"},
        CellCase{"large number", 0, 15, 13, "1E+20"}, CellCase{"boolean", 0, 15, 12, "TRUE"},
        CellCase{"formula text result", 0, 16, 10, "復習プリント"},
        CellCase{"formula number", 0, 16, 12, "6"},
        CellCase{"formula error", 0, 16, 13, "#DIV/0!"},
        CellCase{"formula boolean", 0, 16, 14, "TRUE"},
        CellCase{"text like a number", 0, 14, 10, "0123"},
        CellCase{"text like a date", 0, 14, 11, "2002/4/1"},
        CellCase{"text like a formula", 0, 14, 13, "=1+1"},
        CellCase{"text like a boolean", 0, 14, 14, "TRUE"},
        CellCase{"ends with a line break", 0, 9, 1, "遠足の準備\n"},
        CellCase{"tab", 0, 10, 1, "予定A\t予定B"},
        CellCase{"CR LF", 0, 10, 4, "改行\r\nCRLF"},
        CellCase{"outside the BMP", 0, 12, 3, "理科🧪"},
        CellCase{"spaces", 0, 13, 1, "  前後に空白  "},
        CellCase{"ideographic spaces", 0, 13, 17, "\u3000全角空白\u3000"},
        CellCase{"rich text", 0, 17, 17, "今日は本当に楽しかった"},
        CellCase{"awkward characters", 0, 18, 17, "波ダッシュ〜全角チルダ～ﾊﾝｶｸｶﾅ①㈱髙﨑"},
        CellCase{"numbers side by side (MULRK)", 0, 29, 18, "0"},
        CellCase{"numbers side by side (MULRK)", 0, 29, 19, "300"},
        CellCase{"numbers side by side (MULRK)", 0, 30, 18, "1"},
        CellCase{"formatted blanks (MULBLANK)", 0, 20, 5, ""},
        CellCase{"after the school year", 0, 366, 1, "春休みの予定1"},
        CellCase{"no cell", 0, 500, 100, ""}, CellCase{"no sheet", 7, 0, 0, ""},
        CellCase{"negative row", 0, -1, 0, ""},
        CellCase{"second sheet", 1, 0, 0, "科目"},
        CellCase{"formula with a date format", 1, 14, 1, "2002/04/01"}));

TEST(RichWorkbook, LongStringsAcrossContinueRecords)
{
    // The lengths are exact, 9600 and 10000 characters, so a piece dropped or doubled where the
    // text is split across records makes the count fail even when the start and middle still
    // match.
    const QString japanese = rich().cellText(0, 11, 17);
    EXPECT_EQ(japanese.size(), 9600);
    EXPECT_TRUE(japanese.startsWith(QString::fromUtf8("（1）")));
    EXPECT_TRUE(japanese.contains(QString::fromUtf8("（700）")));
    const QString ascii = rich().cellText(0, 11, 10);
    EXPECT_EQ(ascii.size(), 10000);
    EXPECT_TRUE(ascii.startsWith(QStringLiteral("[00000] The quick brown fox")));
    EXPECT_TRUE(ascii.contains(QStringLiteral("[00150] The quick")));
}

TEST(RichWorkbook, SheetsAreWorksheetsInOrder)
{
    ASSERT_EQ(rich().sheetCount(), 2);
    EXPECT_EQ(rich().sheetName(0), QStringLiteral("sheet1"));
    EXPECT_EQ(rich().sheetName(1), QString::fromUtf8("統計"));
    // Index 2 is one past the last sheet and gives an empty name; reading alone never marks the
    // workbook modified.
    EXPECT_EQ(rich().sheetName(2), QString());
    EXPECT_FALSE(rich().isModified());
}

// The areas a spreadsheet shows as one cell, as LibreOffice wrote them (plan-notes.xls), and
// still there after a cell beside one is written.
TEST(MergedAreas, ReadAsWrittenAndKeptByAWrite)
{
    Workbook wb = Workbook::parse(fixture("plan-notes.xls"));
    const int timetable = *wb.findSheet(QString::fromUtf8("時間割"));
    const int calendar = *wb.findSheet(QString::fromUtf8("行事予定"));
    // The expected areas of the timetable sheet, compared in the order the sheet holds them.
    const std::vector<CellArea> notes = {{0, 1, 9, 10}, {19, 21, 0, 6}};
    EXPECT_EQ(wb.mergedAreas(timetable), notes);
    EXPECT_EQ(wb.mergedAreas(calendar), (std::vector<CellArea>{{4, 5, 6, 7}}));
    EXPECT_TRUE(wb.mergedAreas(*wb.findSheet(QStringLiteral("sheet1"))).empty());
    // Sheet 7 does not exist, and it gives an empty list.
    EXPECT_TRUE(wb.mergedAreas(7).empty());
    // After a cell is written and the file is read again, the timetable's areas must come back
    // equal, and in the same order.
    wb.setCellText(timetable, 22, 0, QStringLiteral("下の行"));
    EXPECT_EQ(Workbook::parse(wb.serialize()).mergedAreas(timetable), notes);
}

struct LookupCase {
    const char* file;
    const char* name;
    int expected; // -1: not found
};

class FindSheet : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindSheet, IgnoresCaseAnywhereInTheOrder)
{
    const Workbook wb = Workbook::parse(fixture(GetParam().file));
    const std::optional<int> found = wb.findSheet(QString::fromUtf8(GetParam().name));
    if (GetParam().expected < 0)
        EXPECT_FALSE(found.has_value());
    else
        EXPECT_EQ(found, std::optional<int>(GetParam().expected));
}

// Matching ignores case, and the position found is the sheet's own: in other-first.xls "sheet1" is
// at index 1, behind "一覧". An empty name never matches.
INSTANTIATE_TEST_SUITE_P(Names, FindSheet,
                         ::testing::Values(LookupCase{"case-sheet.xls", "sheet1", 0},
                                           LookupCase{"case-sheet.xls", "SHEET1", 0},
                                           LookupCase{"case-sheet.xls", "Sheet1", 0},
                                           LookupCase{"case-sheet.xls", "sheet2", -1},
                                           LookupCase{"other-first.xls", "sheet1", 1},
                                           LookupCase{"other-first.xls", "Sheet1", 1},
                                           LookupCase{"other-first.xls", "一覧", 0},
                                           LookupCase{"other-first.xls", "", -1},
                                           LookupCase{"rich.xls", "統計", 1}));

TEST(OtherFirst, ReadsTheSheetItNames)
{
    const Workbook wb = Workbook::parse(fixture("other-first.xls"));
    // Cells are read by sheet index in workbook order, so index 1 is the sheet that findSheet
    // finds as "sheet1".
    EXPECT_EQ(wb.cellText(1, 1, 1), QString::fromUtf8("二枚目のシート"));
    EXPECT_EQ(wb.cellText(0, 0, 0), QString::fromUtf8("一覧のセル"));
}

// Cases no spreadsheet program here writes: built record by record.
TEST(BuiltWorkbook, DatesIn1904ModeCustomFormatsAndCellKinds)
{
    BiffBuilder b;
    // XF 16: built-in date 14; XF 17: custom date; XF 18: custom non-date.
    b.globals({14, 164, 165}, /*date1904=*/true);
    b.format(164, QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
    b.format(165, QStringLiteral("0.0\"d\""));
    b.boundSheet(QStringLiteral("sheet1"));
    b.sstOf({});
    b.endGlobals();
    b.beginSheet();
    // In 1900 mode the same date is serial 37347, which is 1462 more; the 1904 base has to be
    // applied to read 35885 as 2002-04-01.
    b.rec(0x0203, number(0, 0, 16, 35885));    // 2002-04-01 in 1904 mode
    b.rec(0x0203, number(0, 1, 17, 35885));
    // XF 18's format is custom and not a date, so the same serial reads back as the plain number
    // "35885".
    b.rec(0x0203, number(0, 2, 18, 35885));
    b.rec(0x0204, P().u16(1).u16(0).u16(15).str(QStringLiteral("caf\u00e9"))); // LABEL, 8-bit
    b.rec(0x0204, P().u16(1).u16(1).u16(15).str(QString::fromUtf8("ラベル")));  // LABEL, UTF-16
    b.rec(0x0205, P().u16(1).u16(2).u16(15).u8(0x2A).u8(1));                  // BOOLERR #N/A
    b.rec(0x0205, P().u16(1).u16(3).u16(15).u8(0).u8(0));                     // FALSE
    // Bit 1 of the RK value marks an integer and bit 0 divides it by 100, so 250 is read as 2.5.
    b.rec(0x027E, P().u16(1).u16(4).u16(15).u32((250u << 2) | 3u));           // RK 2.5
    // FORMULA with an empty text result, then one with a text result in STRING.
    b.rec(0x0006, P().u16(2).u16(0).u16(15).u8(3).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF)
                      .u16(0).u32(0).u16(0));
    b.rec(0x0006, P().u16(2).u16(1).u16(15).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF)
                      .u16(0).u32(0).u16(0));
    // The STRING record right after the second FORMULA holds its text result, which cell (2, 1)
    // reads as "cached".
    b.rec(0x0207, P().str(QStringLiteral("cached")));
    b.rec(0x00BE, P().u16(3).u16(0).u16(15).u16(15).u16(2)); // MULBLANK 0..2
    b.endSheet();
    const Workbook wb = Workbook::parse(wrap(b.finish()));
    // Built-in format 14 and the custom format with 年月日 are both taken as dates, and both show the
    // date in the same "yyyy/mm/dd" form.
    EXPECT_EQ(wb.cellText(0, 0, 0), QStringLiteral("2002/04/01"));
    EXPECT_EQ(wb.cellText(0, 0, 1), QStringLiteral("2002/04/01"));
    EXPECT_EQ(wb.cellText(0, 0, 2), QStringLiteral("35885"));
    EXPECT_EQ(wb.cellText(0, 1, 0), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(wb.cellText(0, 1, 1), QString::fromUtf8("ラベル"));
    EXPECT_EQ(wb.cellText(0, 1, 2), QStringLiteral("#N/A"));
    EXPECT_EQ(wb.cellText(0, 1, 3), QStringLiteral("FALSE"));
    EXPECT_EQ(wb.cellText(0, 1, 4), QStringLiteral("2.5"));
    EXPECT_EQ(wb.cellText(0, 2, 0), QString());
    EXPECT_EQ(wb.cellText(0, 2, 1), QStringLiteral("cached"));
    EXPECT_EQ(wb.cellText(0, 3, 1), QString());
}

TEST(BuiltWorkbook, ChartAndMacroSheetsAreNotCounted)
{
    BiffBuilder b;
    b.globals();
    // The second argument is the sheet type, 2 for a chart and 0 for a worksheet. The chart still
    // gets its own empty substream, so the data sheet's cells are found in the second one.
    b.boundSheet(QStringLiteral("Chart1"), 2);
    b.boundSheet(QStringLiteral("data"), 0);
    b.endGlobals();
    b.beginSheet();
    b.endSheet();
    b.beginSheet();
    b.rec(0x0203, number(0, 0, 15, 7));
    b.endSheet();
    const Workbook wb = Workbook::parse(wrap(b.finish()));
    // Only the worksheet is counted, so index 0 is "data", and the chart's name is not found even
    // when the case is ignored.
    ASSERT_EQ(wb.sheetCount(), 1);
    EXPECT_EQ(wb.sheetName(0), QStringLiteral("data"));
    EXPECT_EQ(wb.findSheet(QStringLiteral("chart1")), std::nullopt);
    EXPECT_EQ(wb.cellText(0, 0, 0), QStringLiteral("7"));
}

} // namespace
