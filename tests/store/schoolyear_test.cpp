#include "store/schoolyear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvelle::store;

namespace {

struct DayCase {
    QDate date;
    int index;
    int weekday;
};

class DayIndex : public testing::TestWithParam<DayCase> {};

TEST_P(DayIndex, IndexRowAndWeekday)
{
    const DayCase& c = GetParam();
    EXPECT_EQ(day_index_of(c.date), c.index);
    EXPECT_EQ(diary_row_of(day_index_of(c.date)), c.index + 1);
    EXPECT_EQ(weekday_of(c.date), c.weekday);
    EXPECT_EQ(date_of_index(c.index), c.date);
}

INSTANTIATE_TEST_SUITE_P(SchoolYear, DayIndex,
                         testing::Values(DayCase{QDate(2002, 3, 31), 0, 1}, // origin, a Sunday
                                         DayCase{QDate(2002, 4, 1), 1, 2},  // first day, a Monday
                                         DayCase{QDate(2002, 4, 6), 6, 7},
                                         DayCase{QDate(2002, 4, 7), 7, 1},
                                         DayCase{QDate(2003, 3, 30), 364, 1},
                                         DayCase{QDate(2003, 3, 31), 365, 2}, // last day
                                         DayCase{QDate(2003, 4, 5), 370, 7},
                                         DayCase{QDate(2002, 3, 1), -30, 6}));

TEST(SchoolYear, EverySundayHasAnIndexThatIsAMultipleOfSeven)
{
    const SchoolYear& year = SchoolYear::current();
    for (QDate d = year.origin; d <= year.last; d = d.addDays(1)) {
        if (weekday_of(d) == 1) {
            EXPECT_EQ(day_index_of(d) % 7, 0) << d.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(SchoolYear, BoundsAndClamp)
{
    const SchoolYear& year = SchoolYear::current();
    EXPECT_EQ(year.lastIndex(), 365);
    EXPECT_EQ(year.after, QDate(2003, 4, 1));
    EXPECT_EQ(year.clamp(QDate(2026, 12, 12)), year.last);
    EXPECT_EQ(year.clamp(QDate(2001, 1, 1)), year.first);
    EXPECT_EQ(year.clamp(QDate(2002, 9, 1)), QDate(2002, 9, 1));
    EXPECT_FALSE(year.contains(year.origin));
    EXPECT_FALSE(year.contains(year.after));
}

struct ComposeCase {
    int y, m, d;
    QDate expected;
};

class ComposeDate : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeDate, RollsOver)
{
    const ComposeCase& c = GetParam();
    EXPECT_EQ(compose_date(c.y, c.m, c.d), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Months, ComposeDate,
                         testing::Values(ComposeCase{2002, 13, 1, QDate(2003, 1, 1)},
                                         ComposeCase{2003, 0, 1, QDate(2002, 12, 1)},
                                         ComposeCase{2003, 0, 15, QDate(2002, 12, 15)},
                                         ComposeCase{2002, 13, 10, QDate(2003, 1, 10)},
                                         ComposeCase{2002, 2, 29, QDate(2002, 3, 1)},
                                         ComposeCase{2002, 4, 0, QDate(2002, 3, 31)},
                                         ComposeCase{2002, 4, 31, QDate(2002, 5, 1)},
                                         ComposeCase{2003, 2, 31, QDate(2003, 3, 3)},
                                         ComposeCase{2002, -1, 1, QDate(2001, 11, 1)}));

TEST(ToInt16, RoundsHalvesToEvenAndReportsOverflow)
{
    EXPECT_EQ(to_int16(2.5), 2);
    EXPECT_EQ(to_int16(3.5), 4);
    EXPECT_EQ(to_int16(-2.5), -2);
    EXPECT_EQ(to_int16(2.4999), 2);
    EXPECT_EQ(to_int16(32767.4), 32767);
    EXPECT_EQ(to_int16(-32768.5), -32768);
    EXPECT_THROW(to_int16(32767.5), Int16Overflow);
    EXPECT_THROW(to_int16(-32769), Int16Overflow);
    EXPECT_THROW(to_int16(std::numeric_limits<double>::quiet_NaN()), Int16Overflow);
    EXPECT_THROW(to_int16(std::numeric_limits<double>::infinity()), Int16Overflow);
    EXPECT_THROW(day_index_of(QDate(2102, 1, 1)), Int16Overflow);
}

TEST(Columns, DiaryRowLayout)
{
    EXPECT_EQ(column::kSchedule, 2);
    EXPECT_EQ(column::period_subject(1), 4);
    EXPECT_EQ(column::period_subject(7), 10);
    EXPECT_EQ(column::period_content(1), 11);
    EXPECT_EQ(column::period_content(7), 17);
    EXPECT_EQ(column::kImpressions, 18);
    EXPECT_EQ(column::kAttendance, 19);
}

} // namespace
