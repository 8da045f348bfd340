// Worksheets added to workbooks other programs wrote, and emptied again: our reader, xlrd and
// LibreOffice read the new sheets, and every sheet that was there comes through as it was.

#include "xlstest.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

// Names for the two added sheets; a second addSheet with the timetable's name must throw.
const QString kTimetable = QStringLiteral("時間割");
const QString kCalendar = QStringLiteral("行事予定");

// Each substream's records from BOF to EOF, but INDEX (which holds stream positions, and so
// changes whenever a sheet moves).
QByteArray biffStream(const QByteArray& file)
{
    // Takes the Workbook stream, or the Book stream when there is none (as in book-stream.xls); a
    // file with neither gives an empty array.
    const CompoundFile cf = CompoundFile::read(file);
    const CompoundEntry* e = cf.findStream("Workbook");
    if (!e)
        e = cf.findStream("Book");
    return e ? e->data : QByteArray();
}

std::vector<QByteArray> substreams(const QByteArray& file)
{
    std::vector<QByteArray> out;
    // A new byte array starts at each record of type 0x0809; records before the first such record
    // are dropped.
    const std::vector<Rec> recs = records(biffStream(file));
    for (const Rec& r : recs) {
        if (r.type == 0x0809) // the globals, then each sheet
            out.emplace_back();
        // Records of type 0x020B are left out; each kept record adds its type as two bytes, low
        // byte first, then its data, so two substreams compare equal only if their records match
        // in order.
        if (!out.empty() && r.type != 0x020B) {
            QByteArray& s = out.back();
            s.append(char(r.type & 0xFF)).append(char(r.type >> 8)).append(r.data);
        }
    }
    return out;
}

// Lines of xlrd's dump that belong to sheets [0, sheets).
QStringList linesOfSheets(const QStringList& dump, int sheets)
{
    // Keeps lines whose second tab-separated field is a sheet index below sheets; a one-field line
    // is dropped, and a non-numeric second field reads as 0 and is kept.
    QStringList kept;
    for (const QString& line : dump) {
        const QStringList f = line.split(u'\t');
        if (f.size() > 1 && f[1].toInt() < sheets)
            kept.append(line);
    }
    return kept;
}

// Fills the two new sheets as the planning code does: a heading row, texts, numbers and dates.
void fillPlanSheets(Workbook& wb, int timetable, int calendar)
{
    // Timetable: a heading row of three texts, then the number 1 and two subject texts in row 1.
    // Calendar: a text heading, then two dates and a text in row 1.
    const QStringList head = {QStringLiteral("時限"), QStringLiteral("月"), QStringLiteral("火")};
    for (int c = 0; c < head.size(); ++c)
        wb.setCellText(timetable, 0, c, head[c]);
    // Stored as a number; after parsing, cellText reads it back as the text "1".
    wb.setCellNumber(timetable, 1, 0, 1);
    wb.setCellText(timetable, 1, 1, QStringLiteral("国語"));
    wb.setCellText(timetable, 1, 2, QStringLiteral("算数"));
    wb.setCellText(calendar, 0, 0, QStringLiteral("開始日"));
    wb.setCellDate(calendar, 1, 0, QDate(2026, 7, 21));
    wb.setCellDate(calendar, 1, 1, QDate(2026, 8, 31));
    wb.setCellText(calendar, 1, 2, QStringLiteral("休業日"));
}

class AddSheet : public testing::TestWithParam<const char*> {};

TEST_P(AddSheet, NewSheetsReadAndOldOnesUnchanged)
{
    // One run per fixture from another writer; the old cells are captured before any sheet is
    // added.
    const QByteArray before = fixture(GetParam());
    Workbook wb = Workbook::parse(before);
    const int oldSheets = wb.sheetCount();
    const std::vector<QString> oldCells = allCells(wb, 0, 400);
    // addSheet appends, so the new indices are the old sheet count and one more.
    const int timetable = wb.addSheet(kTimetable);
    const int calendar = wb.addSheet(kCalendar);
    EXPECT_EQ(timetable, oldSheets);
    EXPECT_EQ(calendar, oldSheets + 1);
    // A name already present and a name with a slash both throw invalid_argument and add nothing,
    // as the count check after them confirms.
    EXPECT_THROW(wb.addSheet(QStringLiteral("時間割")), std::invalid_argument);
    EXPECT_THROW(wb.addSheet(QStringLiteral("a/b")), std::invalid_argument);
    EXPECT_EQ(wb.sheetCount(), oldSheets + 2);

    fillPlanSheets(wb, timetable, calendar);
    const QByteArray after = wb.serialize();

    // The serialized bytes are parsed afresh, so the checks see what was written, not the workbook
    // in memory.
    Workbook again = Workbook::parse(after);
    ASSERT_EQ(again.sheetCount(), oldSheets + 2);
    EXPECT_EQ(again.sheetName(timetable), kTimetable);
    EXPECT_EQ(again.sheetName(calendar), kCalendar);
    EXPECT_EQ(again.cellText(timetable, 1, 1), QStringLiteral("国語"));
    EXPECT_EQ(again.cellText(timetable, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(again.cellDate(calendar, 1, 1), QDate(2026, 8, 31));
    EXPECT_EQ(allCells(again, 0, 400), oldCells);

    // Every old sheet's records as they were (INDEX aside, whose positions moved).
    const std::vector<QByteArray> a = substreams(before);
    const std::vector<QByteArray> b = substreams(after);
    ASSERT_EQ(b.size(), a.size() + 2);
    // Substream 0 is the globals, which gain the new sheets' entries, so the comparison starts at
    // 1; b's last two substreams are the added sheets.
    for (std::size_t i = 1; i < a.size(); ++i)
        EXPECT_EQ(b[i], a[i]) << "substream " << i;
    expectCellTableLinksValid(biffStream(after));

    const std::optional<QStringList> x0 = xlrdDump(before);
    const std::optional<QStringList> x1 = xlrdDump(after);
    // Every check above has already run; only the xlrd comparisons are skipped.
    if (!x0 || !x1)
        GTEST_SKIP() << "xlrd is not installed";
    EXPECT_EQ(linesOfSheets(*x1, oldSheets), linesOfSheets(*x0, oldSheets));
    EXPECT_TRUE(x1->contains(QStringLiteral("sheet\t%1\t時間割").arg(timetable)));
    EXPECT_TRUE(x1->contains(QStringLiteral("sheet\t%1\t行事予定").arg(calendar)));
    const QString t = QString::number(timetable);
    // Fields are sheet, row, column, xlrd's cell type and value: type 1 is text and 2 a number, so
    // the number 1 written into the timetable appears as 1.0.
    EXPECT_EQ(x1->filter(QStringLiteral("cell\t%1\t1\t1\t1\t'国語'").arg(t)).size(), 1);
    EXPECT_EQ(x1->filter(QStringLiteral("cell\t%1\t1\t0\t2\t1.0").arg(t)).size(), 1);
    // xlrd: type 3 (date); 2026-08-31 is day 46265.
    EXPECT_EQ(x1->filter(QStringLiteral("cell\t%1\t1\t1\t3\t46265.0").arg(calendar)).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(OtherWriters, AddSheet,
                         testing::Values("blank-diary-2002.xls", "other-first.xls", "rich.xls",
                                         "book-stream.xls", "case-sheet.xls", "duplicate-cells.xls",
                                         "format-count-long.xls"));

TEST(AddSheet, ToANewWorkbookAndClearedAgain)
{
    // A workbook made from nothing: sheet 0 holds one diary text, and the added timetable gets two
    // texts and a column width before it is written and parsed again.
    Workbook wb = Workbook::createBlank(QStringLiteral("sheet1"));
    wb.setCellText(0, 1, 1, QStringLiteral("日記"));
    const int t = wb.addSheet(kTimetable);
    wb.setCellText(t, 0, 0, QStringLiteral("時限"));
    wb.setCellText(t, 5, 3, QStringLiteral("消える"));
    wb.setColumnWidth(t, 2, 3000);
    Workbook read = Workbook::parse(wb.serialize());
    // The parsed copy's added sheet is emptied at once, while sheet 0 keeps its text.
    read.clearSheet(t);
    EXPECT_EQ(read.cellText(t, 0, 0), QString());
    EXPECT_EQ(read.cellText(0, 1, 1), QStringLiteral("日記"));
    read.setCellText(t, 1, 1, QStringLiteral("算数"));
    // After another write and parse, only the text set after clearing remains on the timetable.
    Workbook again = Workbook::parse(read.serialize());
    EXPECT_EQ(again.cellText(t, 1, 1), QStringLiteral("算数"));
    EXPECT_EQ(again.cellText(t, 5, 3), QString());
    EXPECT_EQ(again.cellText(0, 1, 1), QStringLiteral("日記"));
    const std::optional<QStringList> x = xlrdDump(again.serialize());
    if (!x)
        GTEST_SKIP() << "xlrd is not installed";
    // Exactly one cell on sheet 1, the one written after clearing; the whole dump is printed if
    // not.
    EXPECT_EQ(x->filter(QStringLiteral("cell\t1\t")).size(), 1) << x->join(u'\n').toStdString();
    // No column width survives the clear either.
    EXPECT_EQ(x->filter(QStringLiteral("colwidth\t1\t")).size(), 0);
}

// LibreOffice opens the workbook as an Excel 97-2003 file and writes it again; the added sheets
// and their cells survive, read back with xlrd.
TEST(AddSheet, SurvivesALibreOfficeRoundTrip)
{
    Workbook wb = Workbook::parse(fixture("blank-diary-2002.xls"));
    const int timetable = wb.addSheet(kTimetable);
    const int calendar = wb.addSheet(kCalendar);
    fillPlanSheets(wb, timetable, calendar);
    // Converted as an Excel 97 file; the test is skipped when LibreOffice cannot be run.
    const std::optional<QByteArray> converted = libreOfficeConvert(wb.serialize(), QStringLiteral("xls:MS Excel 97"));
    if (!converted)
        GTEST_SKIP() << "soffice is not installed";
    const QByteArray back = *converted;

    Workbook lo = Workbook::parse(back);
    // Sheets are found by name, not by the indices addSheet returned.
    const std::optional<int> t = lo.findSheet(kTimetable);
    const std::optional<int> c = lo.findSheet(kCalendar);
    ASSERT_TRUE(t && c);
    EXPECT_EQ(lo.cellText(*t, 0, 0), QStringLiteral("時限"));
    EXPECT_EQ(lo.cellText(*t, 1, 2), QStringLiteral("算数"));
    EXPECT_EQ(lo.cellDate(*c, 1, 0), QDate(2026, 7, 21));
    EXPECT_EQ(lo.cellText(*c, 1, 2), QStringLiteral("休業日"));
    const std::optional<QStringList> x = xlrdDump(back);
    if (!x)
        GTEST_SKIP() << "xlrd is not installed";
    EXPECT_TRUE(x->contains(QStringLiteral("sheet\t%1\t時間割").arg(*t)));
    EXPECT_EQ(x->filter(QStringLiteral("cell\t%1\t1\t1\t1\t'国語'").arg(*t)).size(), 1);
    // The same date serial as in the test above, now read from the file LibreOffice wrote.
    EXPECT_EQ(x->filter(QStringLiteral("cell\t%1\t1\t1\t3\t46265.0").arg(*c)).size(), 1);
}

} // namespace
