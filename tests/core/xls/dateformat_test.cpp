// Date cells written into workbooks whose cells held no dates: the workbook gets a "yyyy/mm/dd"
// cell format of its own, the formats it had keep their indices, and xlrd and LibreOffice read
// the new cells as dates.

#include "xlstest.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

int countOf(const QByteArray& stream, std::uint16_t type)
{
    int n = 0;
    for (const Rec& r : records(stream))
        n += r.type == type ? 1 : 0;
    return n;
}

// Where each EXTSST bucket points, counted from the SST record (empty without an EXTSST).
std::vector<std::uint32_t> bucketsFromSst(const QByteArray& stream)
{
    std::vector<std::uint32_t> out;
    qsizetype sst = -1;
    for (const Rec& r : records(stream)) {
        if (r.type == 0x00FC)
            sst = r.pos;
        if (r.type != 0x00FF || sst < 0)
            continue;
        const auto* p = reinterpret_cast<const unsigned char*>(r.data.constData());
        for (qsizetype k = 2; k + 8 <= r.data.size(); k += 8)
            out.push_back(std::uint32_t(p[k] | (p[k + 1] << 8) | (p[k + 2] << 16) | (p[k + 3] << 24))
                          - std::uint32_t(sst));
    }
    return out;
}

// A workbook as a small writer makes one: a font, the given number formats, the Normal style's XF
// and cell formats (15 of them, or one), and a worksheet "s" with a text and a number in row 0
// in the last cell format.
QByteArray builtWorkbook(const std::vector<std::pair<int, QString>>& formats, int cellFormats)
{
    BiffBuilder b;
    b.rec(0x0809, P().u16(0x0600).u16(0x0005).u16(0).u16(0).u32(0).u32(0));
    b.rec(0x0031, P().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str(QStringLiteral("Arial"), false));
    for (const auto& [id, code] : formats)
        b.format(std::uint16_t(id), code);
    b.rec(0x00E0, P().u16(0).u16(0).u16(0xFFF5).bytes(QByteArray(14, '\0'))); // locked, a style
    for (int i = 0; i < cellFormats; ++i)
        b.rec(0x00E0, P().u16(0).u16(0).u16(0x0001).bytes(QByteArray(14, '\0'))); // locked
    b.boundSheet(QStringLiteral("s"));
    b.sstOf({QStringLiteral("残す")});
    b.endGlobals();
    b.beginSheet();
    b.rec(0x0208, rowRecord(0, 0, 2));
    b.rec(0x00FD, labelSst(0, 0, cellFormats, 0));
    b.rec(0x0203, number(0, 1, cellFormats, 2.5));
    b.endSheet();
    return wrap(b.finish());
}

struct NoDateCase {
    const char* name;
    std::function<QByteArray()> file;
    int newFormats; // FORMAT records the first date adds
};

void PrintTo(const NoDateCase& c, std::ostream* os) { *os << c.name; }

class DateWithoutFormat : public testing::TestWithParam<NoDateCase> {};

TEST_P(DateWithoutFormat, AddsOneCellFormatAndReadsBackAsADate)
{
    const QByteArray before = GetParam().file();
    const QByteArray oldStream = workbookStream(before);
    Workbook wb = Workbook::parse(before);
    const int rows = wb.usedRows(0);
    const std::vector<QString> oldCells = allCells(wb, 0, rows);

    wb.setCellDate(0, rows, 0, QDate(2026, 8, 31));
    wb.setCellDate(0, rows, 1, QDate(2026, 4, 6)); // the format added for the first serves
    EXPECT_TRUE(wb.isModified());
    const QByteArray after = wb.serialize();
    const QByteArray newStream = workbookStream(after);
    EXPECT_EQ(countOf(newStream, 0x00E0), countOf(oldStream, 0x00E0) + 1);
    EXPECT_EQ(countOf(newStream, 0x041E), countOf(oldStream, 0x041E) + GetParam().newFormats);
    EXPECT_EQ(bucketsFromSst(newStream), bucketsFromSst(oldStream));
    expectCellTableLinksValid(newStream);

    Workbook again = Workbook::parse(after);
    EXPECT_EQ(again.cellDate(0, rows, 0), QDate(2026, 8, 31));
    EXPECT_EQ(again.cellText(0, rows, 0), QStringLiteral("2026/08/31"));
    EXPECT_EQ(again.cellText(0, rows, 1), QStringLiteral("2026/04/06"));
    EXPECT_EQ(allCells(again, 0, rows), oldCells);
    // Read again, the workbook has its date format: another date adds nothing.
    again.setCellDate(0, rows + 1, 0, QDate(2027, 3, 31));
    EXPECT_EQ(countOf(workbookStream(again.serialize()), 0x00E0), countOf(newStream, 0x00E0));

    const std::optional<QStringList> x0 = xlrdDump(before);
    const std::optional<QStringList> x1 = xlrdDump(after);
    if (!x0 || !x1)
        GTEST_SKIP() << "xlrd is not installed";
    // The old cells with their fonts and number formats; the new ones dates (type 3) in
    // "yyyy/mm/dd" (2026-08-31 is day 46265, 2026-04-06 day 46118).
    const QString newRow = QStringLiteral("cell\t0\t%1\t").arg(rows);
    QStringList oldLines = *x1;
    oldLines.removeIf([&](const QString& l) { return l.startsWith(newRow); });
    EXPECT_EQ(oldLines, *x0);
    auto dateLine = [&](const QString& cell) {
        return QRegularExpression(QStringLiteral("^") + newRow + cell + QStringLiteral("\t\\d+\tyyyy/mm/dd$"),
                                  QRegularExpression::CaseInsensitiveOption);
    };
    EXPECT_EQ(x1->filter(dateLine(QStringLiteral("0\t3\t46265.0"))).size(), 1) << x1->join(u'\n').toStdString();
    EXPECT_EQ(x1->filter(dateLine(QStringLiteral("1\t3\t46118.0"))).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Workbooks, DateWithoutFormat,
    testing::Values(
        // LibreOffice's file of a table without dates: the new XF copies its default cell format.
        NoDateCase{"LibreOffice", [] { return fixture("no-date-format.xls"); }, 1},
        // No FORMAT record at all: the new one goes before the first XF.
        NoDateCase{"NoFormatRecords", [] { return builtWorkbook({}, 15); }, 1},
        // A "yyyy/mm/dd" FORMAT that no cell format uses: taken as it is.
        NoDateCase{"UnusedDateFormat",
                   [] { return builtWorkbook({{170, QStringLiteral("0.00")}, {171, QStringLiteral("YYYY/MM/DD")}}, 15); },
                   0},
        // Fewer than 16 XFs: the new cell format is made from the Normal style's XF.
        NoDateCase{"StyleAsTemplate", [] { return builtWorkbook({{164, QStringLiteral("0.0")}}, 1); }, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// Loose ends another writer may leave: a cell format naming a number format that has no FORMAT
// record, and a cell naming a cell format past the last one. Both cells read in General format;
// the date format added for a new cell must give neither a meaning it did not have.
struct LooseEnd {
    const char* name;
    int numberXf; // the number cell's XF: 16 names format 164, which no FORMAT defines; 17 is past the last
};

void PrintTo(const LooseEnd& c, std::ostream* os) { *os << c.name; }

class DateBesideLooseEnds : public testing::TestWithParam<LooseEnd> {};

TEST_P(DateBesideLooseEnds, OtherCellsKeepTheirLook)
{
    BiffBuilder b;
    b.rec(0x0809, P().u16(0x0600).u16(0x0005).u16(0).u16(0).u32(0).u32(0));
    b.rec(0x0031, P().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).str(QStringLiteral("Arial"), false));
    b.rec(0x00E0, P().u16(0).u16(0).u16(0xFFF5).bytes(QByteArray(14, '\0')));
    for (int i = 0; i < 15; ++i)
        b.rec(0x00E0, P().u16(0).u16(0).u16(0x0001).bytes(QByteArray(14, '\0')));
    b.rec(0x00E0, P().u16(0).u16(164).u16(0x0001).bytes(QByteArray(14, '\0')));
    b.boundSheet(QStringLiteral("s"));
    b.sstOf({QStringLiteral("残す")});
    b.endGlobals();
    b.beginSheet();
    b.rec(0x0208, rowRecord(0, 0, 2));
    b.rec(0x00FD, labelSst(0, 0, 15, 0));
    b.rec(0x0203, number(0, 1, GetParam().numberXf, 37347));
    b.endSheet();
    Workbook wb = Workbook::parse(wrap(b.finish()));
    ASSERT_EQ(wb.cellText(0, 0, 1), QStringLiteral("37347"));

    wb.setCellDate(0, 1, 0, QDate(2026, 8, 31));
    Workbook again = Workbook::parse(wb.serialize());
    EXPECT_EQ(again.cellDate(0, 1, 0), QDate(2026, 8, 31));
    EXPECT_EQ(again.cellText(0, 0, 1), QStringLiteral("37347"));
    EXPECT_EQ(again.cellText(0, 0, 0), QStringLiteral("残す"));
}

INSTANTIATE_TEST_SUITE_P(Workbooks, DateBesideLooseEnds,
                         testing::Values(LooseEnd{"FormatWithoutRecord", 16}, LooseEnd{"CellFormatPastTheLast", 17}),
                         [](const auto& param) { return std::string(param.param.name); });

// LibreOffice shows the new cells as the format says.
TEST(DateWithoutFormat, LibreOfficeShowsTheDates)
{
    Workbook wb = Workbook::parse(fixture("no-date-format.xls"));
    wb.setCellDate(0, 3, 0, QDate(2026, 8, 31));
    wb.setCellText(0, 3, 1, QStringLiteral("夏季休業"));
    const std::optional<QByteArray> csv =
        libreOfficeConvert(wb.serialize(), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"));
    if (!csv)
        GTEST_SKIP() << "soffice is not installed";
    const QStringList lines = QString::fromUtf8(*csv).split(QRegularExpression(QStringLiteral("\r?\n")));
    ASSERT_GE(lines.size(), 4) << csv->constData();
    // Texts come quoted, numbers bare: the text "2002/04/01" stays a text, the new cell is a
    // number shown as "yyyy/mm/dd".
    EXPECT_EQ(lines[1], QStringLiteral("\"2002/04/01\",\"日付の書式のない表\",3"));
    EXPECT_EQ(lines[3], QStringLiteral("2026/08/31,\"夏季休業\",")) << csv->constData();
}

} // namespace
