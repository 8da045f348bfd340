// Two records for one cell: the later one counts, here as in other readers, and a save never
// changes what an untouched cell reads as (tests/fixtures/duplicate-cells.xls, made by
// tools/make_odd_workbooks.py).

#include "xlstest.h"

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

constexpr int kRows = 12;

struct EditCase {
    const char* name;
    int row;
    int col;
};

class DuplicateCells : public ::testing::TestWithParam<EditCase> {};

TEST_P(DuplicateCells, ReadAsTheLaterRecordBeforeAndAfterASave)
{
    const QByteArray original = fixture("duplicate-cells.xls");
    Workbook wb = Workbook::parse(original);
    // Row 3: RK date (0), LABELSST (1), MULRK 111, 222, 333 over (0..2), RK 65 (2).
    // Row 4: RK date (0), LABELSST (1), RK (2), MULBLANK over (0..1).
    EXPECT_EQ(wb.cellText(0, 3, 0), QStringLiteral("111"));
    EXPECT_EQ(wb.cellText(0, 3, 1), QStringLiteral("222"));
    EXPECT_EQ(wb.cellText(0, 3, 2), QStringLiteral("65"));
    EXPECT_EQ(wb.cellText(0, 4, 0), QString());
    EXPECT_EQ(wb.cellText(0, 4, 1), QString());
    EXPECT_EQ(wb.cellText(0, 4, 2), QStringLiteral("67.5"));
    EXPECT_FALSE(wb.cellDate(0, 4, 0));
    std::vector<QString> expected = allCells(wb, 0, kRows);

    const EditCase& e = GetParam();
    wb.setCellText(0, e.row, e.col, QStringLiteral("書いた"));
    expected[std::size_t(e.row * 256 + e.col)] = QStringLiteral("書いた");
    const QByteArray saved = wb.serialize();
    EXPECT_EQ(allCells(Workbook::parse(saved), 0, kRows), expected);
    // Saved again after one more edit elsewhere: still the same.
    Workbook again = Workbook::parse(saved);
    again.setCellText(0, 10, 1, QStringLiteral("もう一度"));
    expected[10 * 256 + 1] = QStringLiteral("もう一度");
    EXPECT_EQ(allCells(Workbook::parse(again.serialize()), 0, kRows), expected);

    // The independent reader saw the later records too, and sees the saved file the same way.
    const std::optional<QStringList> before = xlrdDump(original);
    if (!before)
        GTEST_SKIP() << "python3-xlrd is not installed";
    EXPECT_TRUE(before->contains(QStringLiteral("cell\t0\t3\t0\t2\t111.0\t400\tGeneral")));
    EXPECT_TRUE(before->contains(QStringLiteral("cell\t0\t3\t1\t2\t222.0\t400\tGeneral")));
    EXPECT_TRUE(before->contains(QStringLiteral("cell\t0\t3\t2\t2\t65.0\t400\t0.0\"点\"")));
    EXPECT_TRUE(before->contains(QStringLiteral("cell\t0\t4\t0\t6\t''\t400\tGeneral")));
    EXPECT_TRUE(before->contains(QStringLiteral("cell\t0\t4\t1\t6\t''\t400\tGeneral")));
    const std::optional<QStringList> after = xlrdDump(saved);
    ASSERT_TRUE(after);
    const QString place = QStringLiteral("cell\t0\t%1\t%2\t").arg(e.row).arg(e.col);
    auto others = [&place](QStringList lines) {
        lines.removeIf([&place](const QString& l) { return l.startsWith(place); });
        return lines;
    };
    EXPECT_EQ(others(*after), others(*before));
    EXPECT_EQ(after->filter(place).value(0).section(u'\t', 4, 5), QStringLiteral("1\t'書いた'"));
}

INSTANTIATE_TEST_SUITE_P(Edits, DuplicateCells,
                         ::testing::Values(EditCase{"another_cell", 8, 1},
                                           EditCase{"the_doubled_cell", 3, 1},
                                           EditCase{"a_cell_the_multi_record_lost", 3, 2},
                                           EditCase{"a_cell_the_multi_record_took", 3, 0},
                                           EditCase{"a_blank_over_a_text", 4, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
