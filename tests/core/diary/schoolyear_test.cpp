/*
 * Tests the school-year calendar helpers. Day indices count from the origin: the 31 March before
 * the year is index 0, and a day's diary row is its index plus one. Weekdays run from 1 for Sunday
 * to 7 for Saturday. The file also covers year bounds, row layout and clamping, captions, the
 * Monday that names a diary week, month and day rollover, rounding to int16, and the columns of a
 * day row. Most checks are parameterized tables, and each case builds its own SchoolYear.
 */
#include "core/diary/schoolyear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvelle::diary;

namespace {

// One date with the index and weekday it must map to; indices are not limited to the year, so a
// date before the origin gets a negative index.
struct DayCase {
    QDate date;
    int index;
    int weekday;
};

class DayIndex : public testing::TestWithParam<DayCase> {};

TEST_P(DayIndex, IndexRowAndWeekday)
{
    // Each case checks both directions at once: date_of_index must undo day_index_of. For example,
    // 2002-04-01 gives index 1, row 2, weekday 2 (Monday), and back again.
    const DayCase& c = GetParam();
    const SchoolYear year = SchoolYear::legacy();
    EXPECT_EQ(day_index_of(c.date, year), c.index);
    EXPECT_EQ(diary_row_of(day_index_of(c.date, year)), c.index + 1);
    EXPECT_EQ(weekday_of(c.date), c.weekday);
    EXPECT_EQ(date_of_index(c.index, year), c.date);
}

// 2002-04-06, a Saturday, gives 7 and the next day wraps to 1. 2003-04-05 (370) lies past the last
// day, and 2002-03-01 lies 30 days before the origin (-30), so the mapping extends beyond the year
// on both sides.
INSTANTIATE_TEST_SUITE_P(SchoolYear, DayIndex,
                         testing::Values(DayCase{QDate(2002, 3, 31), 0, 1}, // origin, a Sunday
                                         DayCase{QDate(2002, 4, 1), 1, 2},  // first day, a Monday
                                         DayCase{QDate(2002, 4, 6), 6, 7},
                                         DayCase{QDate(2002, 4, 7), 7, 1},
                                         DayCase{QDate(2003, 3, 30), 364, 1},
                                         DayCase{QDate(2003, 3, 31), 365, 2}, // last day
                                         DayCase{QDate(2003, 4, 5), 370, 7},
                                         DayCase{QDate(2002, 3, 1), -30, 6}));

TEST(SchoolYear, EverySundayOf2002HasAnIndexThatIsAMultipleOfSeven)
{
    const SchoolYear year = SchoolYear::legacy();
    // The loop runs from the origin to the last day inclusive. The origin is a Sunday at index 0,
    // so every Sunday must land on a multiple of 7; the streamed ISO date names the day that
    // fails.
    for (QDate d = year.origin(); d <= year.last(); d = d.addDays(1)) {
        if (weekday_of(d) == 1) {
            EXPECT_EQ(day_index_of(d, year) % 7, 0) << d.toString(Qt::ISODate).toStdString();
        }
    }
}

// The years the tests run in: one that starts on a Monday, a leap year that starts on a
// Saturday, one that starts on a Sunday; and the first and last years a diary may hold.
struct YearCase {
    int start;
    // Days from 1 April to 31 March: 366 when the February in between has a 29th, else 365. It
    // also equals lastIndex because the origin takes index 0.
    int days;
    int firstWeekday;   // of 1 April
    QDate lastLaidOut;  // the Saturday of the last day's week
};

// Prints only the start year, so a failing case is named rather than dumped as bytes.
void PrintTo(const YearCase& c, std::ostream* out) { *out << c.start; }

class Years : public testing::TestWithParam<YearCase> {};

TEST_P(Years, BoundsRowsAndClamp)
{
    const YearCase& c = GetParam();
    const SchoolYear year = SchoolYear::starting(c.start);
    EXPECT_EQ(year.first(), QDate(c.start, 4, 1));
    EXPECT_EQ(year.last(), QDate(c.start + 1, 3, 31));
    EXPECT_EQ(year.origin(), QDate(c.start, 3, 31));
    EXPECT_EQ(year.after(), QDate(c.start + 1, 4, 1));
    EXPECT_EQ(year.days(), c.days);
    EXPECT_EQ(year.lastIndex(), c.days);
    EXPECT_EQ(weekday_of(year.first()), c.firstWeekday);
    EXPECT_EQ(year.caption(), QStringLiteral("%1年度").arg(c.start));

    // The first day takes row 2 and the origin has no row. Days after the last one still get rows
    // until that week's Saturday: in 2002 the last day is Monday 2003-03-31, so three days on
    // gives row 365 + 4 and lastLaidOut is 2003-04-05.
    const RowLayout layout(year);
    EXPECT_EQ(layout.rowOf(year.first()), 2);
    EXPECT_EQ(layout.rowOf(year.last()), c.days + 1);
    EXPECT_EQ(layout.rowOf(year.origin()), std::nullopt); // row 1 is the header
    EXPECT_EQ(layout.rowOf(year.last().addDays(3)), c.days + 4); // the last week runs on
    EXPECT_EQ(layout.lastLaidOut(), c.lastLaidOut);

    // clamp pulls a date before the first day up to it and one after the last day down to it, and
    // leaves a date inside unchanged. contains excludes both the origin and after.
    EXPECT_EQ(year.clamp(year.first().addYears(-5)), year.first());
    EXPECT_EQ(year.clamp(year.after()), year.last());
    EXPECT_EQ(year.clamp(QDate(c.start, 9, 1)), QDate(c.start, 9, 1));
    EXPECT_FALSE(year.contains(year.origin()));
    EXPECT_FALSE(year.contains(year.after()));
    EXPECT_EQ(SchoolYear::containing(year.first()), year);
    EXPECT_EQ(SchoolYear::containing(year.last()), year);
    // 31 March belongs to the year before, so the origin's containing year starts one year
    // earlier.
    EXPECT_EQ(SchoolYear::containing(year.origin()), SchoolYear::starting(c.start - 1));
}

// 2023 is the leap case and starts on a Saturday. 2000 ends on Saturday 2001-03-31, so its last
// week is already complete and lastLaidOut equals last. 2098 starts on a Tuesday, so 2099-03-31 is
// also a Tuesday and its Saturday is 2099-04-04.
INSTANTIATE_TEST_SUITE_P(SchoolYears, Years,
                         testing::Values(YearCase{2002, 365, 2, QDate(2003, 4, 5)},
                                         YearCase{2023, 366, 7, QDate(2024, 4, 6)},
                                         YearCase{2029, 365, 1, QDate(2030, 4, 6)},
                                         YearCase{2000, 365, 7, QDate(2001, 3, 31)},
                                         YearCase{2098, 365, 3, QDate(2099, 4, 4)}),
                         [](const auto& p) { return std::to_string(p.param.start); });

TEST(SchoolYear, Captions)
{
    // Captions are month and day with the weekday in full-width parentheses; 2026-12-12 is a
    // Saturday.
    EXPECT_EQ(dayCaption(QDate(2026, 12, 12)), QStringLiteral("12月12日（土）"));
    EXPECT_EQ(dayCaption(QDate(2024, 2, 29)), QStringLiteral("2月29日（木）"));
    // sunday_of gives the Sunday on or before the date, so a Sunday maps to itself.
    EXPECT_EQ(sunday_of(QDate(2026, 12, 12)), QDate(2026, 12, 6));
    EXPECT_EQ(sunday_of(QDate(2026, 12, 6)), QDate(2026, 12, 6));
}

// The Monday of a date's diary week, which names the week's row, PDF and hand-in: Sunday is
// the first day of the week after it, never the last of the week before.
TEST(SchoolYear, MondayOfTheDiaryWeek)
{
    const struct {
        const char* what;
        QDate date;
        QDate monday;
    } cases[] = {
        {"a Monday", QDate(2026, 12, 14), QDate(2026, 12, 14)},
        {"a Wednesday", QDate(2026, 12, 16), QDate(2026, 12, 14)},
        {"a Saturday", QDate(2026, 12, 19), QDate(2026, 12, 14)},
        {"a Sunday", QDate(2026, 12, 13), QDate(2026, 12, 14)},
        {"a Sunday ending the calendar year", QDate(2023, 12, 31), QDate(2024, 1, 1)},
        {"a Sunday beginning the calendar year", QDate(2023, 1, 1), QDate(2023, 1, 2)},
        {"a Sunday beginning the school year", QDate(2029, 4, 1), QDate(2029, 4, 2)},
        {"a Sunday ending the school year", QDate(2024, 3, 31), QDate(2024, 4, 1)},
        {"a Saturday beginning the school year", QDate(2028, 4, 1), QDate(2028, 3, 27)},
    };
    // Each case checks three things: the expected Monday, that it really is a Monday, and that
    // sunday_of is the day before it. A Sunday therefore joins the following week even when that
    // week lies in another calendar or school year, as with 2024-03-31 going to 2024-04-01.
    for (const auto& c : cases) {
        EXPECT_EQ(monday_of(c.date), c.monday) << c.what;
        EXPECT_EQ(monday_of(c.date).dayOfWeek(), Qt::Monday) << c.what;
        EXPECT_EQ(sunday_of(c.date), c.monday.addDays(-1)) << c.what;
    }
}

// A year, month and day that may be out of range; compose_date normalizes them into a real date.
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

// Months outside 1 to 12 carry into the year: 13 of 2002 is January 2003 and -1 of 2002 is
// November 2001. Days carry into the next month: 2003-02-31 is 31 - 28 = 3 days into March, and
// day 0 is the last day of the month before.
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
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    EXPECT_EQ(to_int16(2.5), 2);
    EXPECT_EQ(to_int16(3.5), 4);
    EXPECT_EQ(to_int16(-2.5), -2);
    EXPECT_EQ(to_int16(2.4999), 2);
    // The range is checked after rounding: 32767.5 rounds to 32768 and throws, while -32768.5
    // rounds to the even -32768 and fits.
    EXPECT_EQ(to_int16(32767.4), 32767);
    EXPECT_EQ(to_int16(-32768.5), -32768);
    EXPECT_THROW(to_int16(32767.5), Int16Overflow);
    EXPECT_THROW(to_int16(-32769), Int16Overflow);
    EXPECT_THROW(to_int16(std::numeric_limits<double>::quiet_NaN()), Int16Overflow);
    EXPECT_THROW(to_int16(std::numeric_limits<double>::infinity()), Int16Overflow);
    // About a hundred years past the 2002 origin the index passes 32767, so day_index_of reports
    // the overflow instead of wrapping.
    EXPECT_THROW(day_index_of(QDate(2102, 1, 1), SchoolYear::legacy()), Int16Overflow);
}

TEST(Columns, DiaryRowLayout)
{
    // Periods 1 to 7 take their subject in columns period + 3 (4 to 10) and their content in
    // period + 10 (11 to 17), with impressions and attendance right after them.
    EXPECT_EQ(column::kSchedule, 2);
    EXPECT_EQ(column::period_subject(1), 4);
    EXPECT_EQ(column::period_subject(7), 10);
    EXPECT_EQ(column::period_content(1), 11);
    EXPECT_EQ(column::period_content(7), 17);
    EXPECT_EQ(column::kImpressions, 18);
    EXPECT_EQ(column::kAttendance, 19);
}

} // namespace
