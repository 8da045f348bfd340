// New workbooks, dates, headings and column widths: what our reader and an independent one
// (Debian's python3-xlrd) read back from a written file.

#include "core/xls/cellformat.h"
#include "xlstest.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// Builds workbooks with Workbook::createBlank and its setters, serializes them, and reads them
// back with Workbook::parse and, where python3-xlrd is installed, with the xlrdDump lines. Dates
// are checked both ways: dateSerial turns a QDate into a day serial in the 1900 or 1904 system,
// and serialDate turns it back. The CellDate cases build raw BIFF streams with BiffBuilder to pin
// down which cells read as dates. Other tests cover isModified after equal and changed writes, the
// exceptions for bad sheet names and dates, and splitting a COLINFO range when one column's width
// changes.
constexpr int kDays = 370;
const QDate kFirstDay(2002, 4, 1);

// A diary-like sheet: a bold header row, then one row a day with its date in column 0 and a
// text in column 2.
Workbook makeDiary()
{
    Workbook wb = Workbook::createBlank(QStringLiteral("日誌"));
    wb.setCellHeading(0, 0, 0, QStringLiteral("日付"));
    wb.setCellHeading(0, 0, 2, QStringLiteral("曜日"));
    for (int i = 0; i < kDays; ++i) {
        // Row 0 holds the headings, so day i goes to row i + 1 and the last day lands in row 370.
        wb.setCellDate(0, i + 1, 0, kFirstDay.addDays(i));
        wb.setCellText(0, i + 1, 2, QStringLiteral("予定 %1").arg(i));
    }
    // Widths are in 1/256 of a character, so 12 * 256 = 3072 and 30 * 256 = 7680, the numbers the
    // xlrd dump expects.
    wb.setColumnWidth(0, 0, 12 * 256);
    wb.setColumnWidth(0, 2, 30 * 256);
    return wb;
}

TEST(CreatedWorkbook, BlankOneReadsBackEmpty)
{
    const Workbook wb = Workbook::createBlank(QStringLiteral("日誌"));
    // A workbook that has only been created counts as unmodified.
    EXPECT_FALSE(wb.isModified());
    const Workbook back = Workbook::parse(wb.serialize());
    ASSERT_EQ(back.sheetCount(), 1);
    EXPECT_EQ(back.sheetName(0), QStringLiteral("日誌"));
    EXPECT_EQ(back.cellText(0, 0, 0), QString());
    EXPECT_FALSE(back.cellDate(0, 0, 0));
}

TEST(CreatedWorkbook, RefusesNamesNoSheetCanHave)
{
    // The list holds an empty name, names with each of / [ ] ? : * and \, and a name 32 characters
    // long.
    for (const QString& name : {QString(), QStringLiteral("a/b"), QStringLiteral("[x]"),
                                QStringLiteral("q?"), QStringLiteral("a:b"), QStringLiteral("*"),
                                QStringLiteral("a\\b"), QString(32, u'x')}) {
        EXPECT_THROW(Workbook::createBlank(name), std::invalid_argument) << name.toStdString();
    }
}

TEST(CreatedWorkbook, OurReaderReadsDatesTextsAndHeadings)
{
    Workbook wb = makeDiary();
    EXPECT_TRUE(wb.isModified());
    const QByteArray file = wb.serialize();
    // The raw Workbook stream is checked with expectCellTableLinksValid before any value is read
    // back.
    expectCellTableLinksValid(workbookStream(file));
    const Workbook back = Workbook::parse(file);
    EXPECT_EQ(back.sheetName(0), QStringLiteral("日誌"));
    EXPECT_EQ(back.cellText(0, 0, 0), QStringLiteral("日付"));
    EXPECT_EQ(back.cellText(0, 0, 2), QStringLiteral("曜日"));
    EXPECT_FALSE(back.cellDate(0, 0, 0));
    for (int i = 0; i < kDays; ++i) {
        const QDate day = kFirstDay.addDays(i);
        EXPECT_EQ(back.cellDate(0, i + 1, 0), day) << i;
        // A date cell's text is its date as yyyy/MM/dd, so row 1 reads 2002/04/01.
        EXPECT_EQ(back.cellText(0, i + 1, 0), day.toString(QStringLiteral("yyyy/MM/dd"))) << i;
        EXPECT_EQ(back.cellText(0, i + 1, 2), QStringLiteral("予定 %1").arg(i)) << i;
        EXPECT_FALSE(back.cellDate(0, i + 1, 2));
    }
    // Row 371 lies past the last written day, so it reads as empty.
    EXPECT_EQ(back.cellText(0, kDays + 1, 0), QString());
}

TEST(CreatedWorkbook, WritingTheSameAgainChangesNothing)
{
    // Row 1 already holds kFirstDay and cell (0, 0) already holds 日付, so the next two calls write
    // equal values and must leave isModified false.
    Workbook wb = Workbook::parse(makeDiary().serialize());
    wb.setCellDate(0, 1, 0, kFirstDay);
    wb.setCellHeading(0, 0, 0, QStringLiteral("日付"));
    EXPECT_FALSE(wb.isModified());
    // After this change rows 1 and 2 both hold the second day, which the parse below confirms.
    wb.setCellDate(0, 1, 0, kFirstDay.addDays(1));
    EXPECT_TRUE(wb.isModified());
    const Workbook back = Workbook::parse(wb.serialize());
    EXPECT_EQ(back.cellDate(0, 1, 0), kFirstDay.addDays(1));
    EXPECT_EQ(back.cellDate(0, 2, 0), kFirstDay.addDays(1));
}

TEST(CreatedWorkbook, IndependentReaderSeesValuesFormatsNameAndWidths)
{
    const std::optional<QStringList> lines = xlrdDump(makeDiary().serialize());
    if (!lines)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // The fields are tab-separated: sheet index and name; sheet, column and width; then sheet,
    // row, column, xlrd cell type (1 text, 3 date), value, font weight (700 bold, 400 normal) and
    // number format.
    QStringList expected;
    expected << QStringLiteral("sheet\t0\t日誌") << QStringLiteral("colwidth\t0\t0\t3072")
             << QStringLiteral("colwidth\t0\t2\t7680")
             << QStringLiteral("cell\t0\t0\t0\t1\t'日付'\t700\tGeneral")
             << QStringLiteral("cell\t0\t0\t2\t1\t'曜日'\t700\tGeneral");
    for (int i = 0; i < kDays; ++i) {
        // For the first day the serial is 37347, so row 1's line carries 37347.0.
        const int serial = *dateSerial(kFirstDay.addDays(i), false);
        expected << QStringLiteral("cell\t0\t%1\t0\t3\t%2.0\t400\tyyyy/mm/dd").arg(i + 1).arg(serial)
                 << QStringLiteral("cell\t0\t%1\t2\t1\t'予定 %2'\t400\tGeneral").arg(i + 1).arg(i);
    }
    EXPECT_EQ(*lines, expected);
}

// Our reader on workbooks other programs wrote, in either date system.
struct DateCellCase {
    const char* name;
    // Passed to BiffBuilder::globals to choose the 1904 date system.
    bool date1904;
    std::uint16_t xfFormat; // of XF 16
    // The NUMBER cell's value; unused when asText is set.
    double value;
    bool asText;                 // a LABELSST cell "2002/04/01" instead of a number
    // nullopt where the cell must not read as a date.
    std::optional<QDate> expected;
};

class CellDate : public ::testing::TestWithParam<DateCellCase> {};

TEST_P(CellDate, ReadsOnlyNumbersWithADateFormat)
{
    const DateCellCase& c = GetParam();
    BiffBuilder b;
    // XF 16 gets the case's format; 164 is a custom date format and 165 a custom number format.
    b.globals({c.xfFormat}, c.date1904);
    b.format(164, QStringLiteral("yyyy/mm/dd"));
    b.format(165, QStringLiteral("0.00"));
    b.boundSheet(QStringLiteral("s"));
    b.sstOf({QStringLiteral("2002/04/01")});
    b.endGlobals();
    b.beginSheet();
    // A ROW record for row 0; the single cell at (0, 0) is then either a LABELSST pointing at SST
    // string 0 or a NUMBER holding c.value.
    b.rec(0x0208, rowRecord(0, 0, 1));
    if (c.asText)
        b.rec(0x00FD, labelSst(0, 0, 16, 0));
    else
        b.rec(0x0203, number(0, 0, 16, c.value));
    b.endSheet();
    const Workbook wb = Workbook::parse(wrap(b.finish()));
    EXPECT_EQ(wb.cellDate(0, 0, 0), c.expected);
    // Column 1 and row 5 hold no cell.
    EXPECT_FALSE(wb.cellDate(0, 0, 1)); // empty
    EXPECT_FALSE(wb.cellDate(0, 5, 0));
}

// 37347 in the 1900 system and 35885 in the 1904 system both give 2002-04-01, 1462 days apart. The
// fraction in 37347.75 is dropped. Format 14 is a built-in date format and format 0 is General.
// Serial 60 is the 29 February 1900 the 1900 system counts, so it has no date, while 59 is 28
// February.
INSTANTIATE_TEST_SUITE_P(
    Workbooks, CellDate,
    ::testing::Values(
        DateCellCase{"Mode1900Custom", false, 164, 37347, false, QDate(2002, 4, 1)},
        DateCellCase{"Mode1900Builtin", false, 14, 37347.75, false, QDate(2002, 4, 1)},
        DateCellCase{"Mode1904", true, 164, 35885, false, QDate(2002, 4, 1)},
        DateCellCase{"Mode1904DayZero", true, 14, 0, false, QDate(1904, 1, 1)},
        DateCellCase{"BeforeLeapDay1900", false, 14, 59, false, QDate(1900, 2, 28)},
        DateCellCase{"LeapDay1900NeverWas", false, 14, 60, false, std::nullopt},
        DateCellCase{"PlainNumber", false, 0, 37347, false, std::nullopt},
        DateCellCase{"NumberFormat", false, 165, 37347, false, std::nullopt},
        DateCellCase{"TextThatLooksLikeADate", false, 164, 0, true, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DateSerial, RoundTripsInBothSystems)
{
    // Every date, up to 9999-12-31, must map to a serial and back unchanged in both systems.
    for (bool mode1904 : {false, true}) {
        for (QDate d : {QDate(1904, 1, 1), QDate(1904, 3, 1), QDate(2002, 4, 1), QDate(9999, 12, 31)}) {
            const std::optional<int> serial = dateSerial(d, mode1904);
            ASSERT_TRUE(serial) << d.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(serialDate(*serial, mode1904), d);
        }
    }
    EXPECT_EQ(dateSerial(QDate(2002, 4, 1), false), 37347);
    // 1900-01-01 is serial 1 and 1900-03-01 is 61, one past the day count, because serial 60 is
    // skipped.
    EXPECT_EQ(dateSerial(QDate(1900, 1, 1), false), 1);
    EXPECT_EQ(dateSerial(QDate(1900, 3, 1), false), 61);
    EXPECT_EQ(serialDate(61, false), QDate(1900, 3, 1));
    // Days before each system's first day have no serial.
    EXPECT_FALSE(dateSerial(QDate(1899, 12, 31), false));
    EXPECT_FALSE(dateSerial(QDate(1903, 12, 31), true));
}

TEST(ReadWorkbook, HeadingNeedsItsFormat)
{
    Workbook wb = Workbook::parse(fixture("other-first.xls"));
    const QByteArray before = wb.serialize();
    // This file has a "yyyy/mm/dd" format, and a bold font with a "General" format of its own.
    wb.setCellDate(0, 40, 0, QDate(2002, 4, 1));
    wb.setCellHeading(0, 41, 0, QStringLiteral("見出し"));
    const Workbook back = Workbook::parse(wb.serialize());
    EXPECT_EQ(back.cellDate(0, 40, 0), QDate(2002, 4, 1));
    EXPECT_EQ(back.cellText(0, 41, 0), QStringLiteral("見出し"));

    // Bare workbook from BiffBuilder's default globals: a heading throws logic_error, a date
    // before 1900-01-01 throws out_of_range, and neither call marks the workbook modified.
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("s"));
    b.endGlobals();
    b.beginSheet();
    b.endSheet();
    Workbook bare = Workbook::parse(wrap(b.finish()));
    EXPECT_THROW(bare.setCellHeading(0, 0, 0, QStringLiteral("x")), std::logic_error);
    EXPECT_THROW(bare.setCellDate(0, 0, 0, QDate(1899, 12, 31)), std::out_of_range);
    EXPECT_FALSE(bare.isModified());
    // A created workbook refuses the same date in the same way.
    EXPECT_THROW(Workbook::createBlank(QStringLiteral("s")).setCellDate(0, 0, 0, QDate(1899, 12, 31)),
                 std::out_of_range);
}

TEST(ColumnWidth, SplitsARangeAndKeepsTheRestAsItWas)
{
    // In this file one COLINFO record covers columns 3 to 9, and others every further column.
    const QByteArray original = fixture("rich.xls");
    const std::optional<QStringList> before = xlrdDump(original);
    if (!before)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // Column 5 lies inside the 3 to 9 range and starts at width 2616.
    ASSERT_TRUE(before->contains(QStringLiteral("colwidth\t0\t5\t2616")));
    Workbook wb = Workbook::parse(original);
    // Setting column 5 and then column 3 cuts the range into several pieces while columns 4 and 6
    // to 9 keep 2616.
    wb.setColumnWidth(0, 5, 5000);
    wb.setColumnWidth(0, 3, 4000); // the first of what is left of the range
    EXPECT_TRUE(wb.isModified());
    const QByteArray file = wb.serialize();
    expectCellTableLinksValid(workbookStream(file));
    // Cell contents must come through the rewrite unchanged.
    EXPECT_EQ(allCells(Workbook::parse(file), 0, 500), allCells(Workbook::parse(original), 0, 500));
    const std::optional<QStringList> after = xlrdDump(file);
    ASSERT_TRUE(after);
    // The xlrd dump may differ only in the two changed columns.
    QStringList expected = *before;
    expected.replace(expected.indexOf(QStringLiteral("colwidth\t0\t5\t2616")),
                     QStringLiteral("colwidth\t0\t5\t5000"));
    expected.replace(expected.indexOf(QStringLiteral("colwidth\t0\t3\t2616")),
                     QStringLiteral("colwidth\t0\t3\t4000"));
    EXPECT_EQ(*after, expected);
}

} // namespace
