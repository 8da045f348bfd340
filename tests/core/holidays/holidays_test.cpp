// The holidays computed by rule, against whole years worked out by hand from the holiday law
// and against the days at the edges of each rule.

#include "core/holidays/holidays.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

namespace corvelle::holidays {

// Readable failures: "2002-05-06 振替休日".
void PrintTo(const Holiday& h, std::ostream* os)
{
    *os << h.date.toString(Qt::ISODate).toStdString() << ' ' << h.name.toStdString();
}

namespace {

// A year as "MM-DD name" lines; the kind follows from the name ("振替休日", "国民の休日").
QStringList listOf(int year)
{
    QStringList lines;
    for (const Holiday& h : holidaysOf(year)) {
        lines << h.date.toString(QStringLiteral("MM-dd ")) + h.name;
        const Kind expected = h.name == QStringLiteral("振替休日")     ? Kind::Substitute
                              : h.name == QStringLiteral("国民の休日") ? Kind::Citizens
                                                                       : Kind::National;
        EXPECT_EQ(h.kind, expected) << h.date.toString(Qt::ISODate).toStdString();
    }
    return lines;
}

QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList result;
    for (const char* text : texts)
        result << QString::fromUtf8(text);
    return result;
}

struct WholeYear {
    int year;
    QStringList expected;
};

void PrintTo(const WholeYear& y, std::ostream* os) { *os << y.year; }

class WholeYearTest : public ::testing::TestWithParam<WholeYear> {};

TEST_P(WholeYearTest, ListsEveryHolidayInDateOrder)
{
    const WholeYear& y = GetParam();
    EXPECT_EQ(listOf(y.year).join(QLatin1Char('\n')).toStdString(), y.expected.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Years, WholeYearTest,
    ::testing::Values(
        // This diary's year: three Sunday holidays with the Monday off, 5/4 a day between two
        // holidays, 海の日 and 敬老の日 still on fixed dates.
        WholeYear{2002, lines({"01-01 元日", "01-14 成人の日", "02-11 建国記念の日", "03-21 春分の日",
                               "04-29 みどりの日", "05-03 憲法記念日", "05-04 国民の休日", "05-05 こどもの日",
                               "05-06 振替休日", "07-20 海の日", "09-15 敬老の日", "09-16 振替休日",
                               "09-23 秋分の日", "10-14 体育の日", "11-03 文化の日", "11-04 振替休日",
                               "11-23 勤労感謝の日", "12-23 天皇誕生日"})},
        // The last year of the old rules: 5/4 is a day between holidays except when a Monday off.
        WholeYear{2006, lines({"01-01 元日", "01-02 振替休日", "01-09 成人の日", "02-11 建国記念の日",
                               "03-21 春分の日", "04-29 みどりの日", "05-03 憲法記念日", "05-04 国民の休日",
                               "05-05 こどもの日", "07-17 海の日", "09-18 敬老の日", "09-23 秋分の日",
                               "10-09 体育の日", "11-03 文化の日", "11-23 勤労感謝の日", "12-23 天皇誕生日"})},
        // 5/6 off for a Sunday 5/4 only under the rule of 2007: "the next day that is no holiday".
        WholeYear{2008, lines({"01-01 元日", "01-14 成人の日", "02-11 建国記念の日", "03-20 春分の日",
                               "04-29 昭和の日", "05-03 憲法記念日", "05-04 みどりの日", "05-05 こどもの日",
                               "05-06 振替休日", "07-21 海の日", "09-15 敬老の日", "09-23 秋分の日",
                               "10-13 体育の日", "11-03 文化の日", "11-23 勤労感謝の日", "11-24 振替休日",
                               "12-23 天皇誕生日"})},
        // The enthronement: 5/1 and 10/22, with 4/30 and 5/2 between holidays; no 天皇誕生日.
        WholeYear{2019, lines({"01-01 元日", "01-14 成人の日", "02-11 建国記念の日", "03-21 春分の日",
                               "04-29 昭和の日", "04-30 国民の休日", "05-01 天皇の即位の日", "05-02 国民の休日",
                               "05-03 憲法記念日", "05-04 みどりの日", "05-05 こどもの日", "05-06 振替休日",
                               "07-15 海の日", "08-11 山の日", "08-12 振替休日", "09-16 敬老の日",
                               "09-23 秋分の日", "10-14 体育の日", "10-22 即位礼正殿の儀", "11-03 文化の日",
                               "11-04 振替休日", "11-23 勤労感謝の日"})},
        // The Olympics moved 海の日, スポーツの日 and 山の日; 2/23 a Sunday.
        WholeYear{2020, lines({"01-01 元日", "01-13 成人の日", "02-11 建国記念の日", "02-23 天皇誕生日",
                               "02-24 振替休日", "03-20 春分の日", "04-29 昭和の日", "05-03 憲法記念日",
                               "05-04 みどりの日", "05-05 こどもの日", "05-06 振替休日", "07-23 海の日",
                               "07-24 スポーツの日", "08-10 山の日", "09-21 敬老の日", "09-22 秋分の日",
                               "11-03 文化の日", "11-23 勤労感謝の日"})},
        WholeYear{2021, lines({"01-01 元日", "01-11 成人の日", "02-11 建国記念の日", "02-23 天皇誕生日",
                               "03-20 春分の日", "04-29 昭和の日", "05-03 憲法記念日", "05-04 みどりの日",
                               "05-05 こどもの日", "07-22 海の日", "07-23 スポーツの日", "08-08 山の日",
                               "08-09 振替休日", "09-20 敬老の日", "09-23 秋分の日", "11-03 文化の日",
                               "11-23 勤労感謝の日"})},
        // The last year computed, with the September day between 敬老の日 and 秋分の日.
        WholeYear{2099, lines({"01-01 元日", "01-12 成人の日", "02-11 建国記念の日", "02-23 天皇誕生日",
                               "03-20 春分の日", "04-29 昭和の日", "05-03 憲法記念日", "05-04 みどりの日",
                               "05-05 こどもの日", "05-06 振替休日", "07-20 海の日", "08-11 山の日",
                               "09-21 敬老の日", "09-22 国民の休日", "09-23 秋分の日", "10-12 スポーツの日",
                               "11-03 文化の日", "11-23 勤労感謝の日"})}));

// One date and what it must be: a holiday's name, or nothing.
struct Day {
    const char* date;
    const char* name; // nullptr: an ordinary day
};

void PrintTo(const Day& d, std::ostream* os) { *os << d.date << ' ' << (d.name ? d.name : "-"); }

class DayTest : public ::testing::TestWithParam<Day> {};

TEST_P(DayTest, HasTheHolidayOfItsRule)
{
    const Day& d = GetParam();
    const QDate date = QDate::fromString(QString::fromLatin1(d.date), Qt::ISODate);
    ASSERT_TRUE(date.isValid());
    const std::optional<Holiday> holiday = holidayOf(date);
    if (!d.name) {
        EXPECT_FALSE(holiday.has_value()) << holiday->name.toStdString();
        return;
    }
    ASSERT_TRUE(holiday.has_value());
    EXPECT_EQ(holiday->name.toStdString(), d.name);
    EXPECT_EQ(holiday->date, date);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, DayTest,
    ::testing::Values(
        // みどりの日 on 4/29 until 2006; from 2007 it is 昭和の日 and みどりの日 moves to 5/4.
        Day{"2006-04-29", "みどりの日"}, Day{"2007-04-29", "昭和の日"}, Day{"2007-05-04", "みどりの日"},
        // 5/4 between two holidays until 2006, except a Sunday: 2003 was a Sunday.
        Day{"2003-05-04", nullptr}, Day{"2005-05-04", "国民の休日"},
        // 天皇誕生日: 12/23 until 2018, none in 2019, 2/23 from 2020.
        Day{"2018-12-23", "天皇誕生日"}, Day{"2018-12-24", "振替休日"}, Day{"2019-12-23", nullptr},
        Day{"2019-02-23", nullptr}, Day{"2020-02-23", "天皇誕生日"}, Day{"2020-12-23", nullptr},
        // 山の日 from 2016.
        Day{"2015-08-11", nullptr}, Day{"2016-08-11", "山の日"},
        // 体育の日 until 2019, スポーツの日 from 2020, on the second Monday of October.
        Day{"2019-10-14", "体育の日"}, Day{"2022-10-10", "スポーツの日"},
        // The Olympic years: the usual dates of the three moved days are ordinary days.
        Day{"2020-07-20", nullptr}, Day{"2020-08-11", nullptr}, Day{"2020-10-12", nullptr},
        Day{"2021-07-19", nullptr}, Day{"2021-08-11", nullptr}, Day{"2021-10-11", nullptr},
        Day{"2021-08-09", "振替休日"},
        // 海の日 and 敬老の日 on fixed dates until 2002, on Mondays from 2003.
        Day{"2002-07-20", "海の日"}, Day{"2003-07-21", "海の日"}, Day{"2003-07-20", nullptr},
        Day{"2002-09-15", "敬老の日"}, Day{"2003-09-15", "敬老の日"}, Day{"2004-09-15", nullptr},
        Day{"2004-09-20", "敬老の日"},
        // The first Happy Monday days of 2000.
        Day{"2000-01-10", "成人の日"}, Day{"2000-01-15", nullptr}, Day{"2000-10-09", "体育の日"},
        // The day after a Sunday holiday: 2006 a Monday off only right after it, 2007 the first
        // day that is no holiday (5/3 a Thursday that year, so none); 2009's 5/3 a Sunday → 5/6.
        Day{"2006-01-02", "振替休日"}, Day{"2009-05-06", "振替休日"}, Day{"2007-05-06", nullptr},
        Day{"2008-05-06", "振替休日"},
        // The September day between 敬老の日 and 秋分の日 (from 2007 the only one).
        Day{"2009-09-22", "国民の休日"}, Day{"2015-09-22", "国民の休日"}, Day{"2026-09-22", "国民の休日"},
        Day{"2032-09-21", "国民の休日"}, Day{"2010-09-22", nullptr},
        // The equinoxes by the approximation, at years where they change day.
        Day{"2000-03-20", "春分の日"}, Day{"2023-03-21", "春分の日"}, Day{"2024-03-20", "春分の日"},
        Day{"2012-09-22", "秋分の日"}, Day{"2044-09-22", "秋分の日"}, Day{"2099-09-23", "秋分の日"},
        // Outside the years the rules are known for, and no date at all.
        Day{"1999-01-01", nullptr}, Day{"2100-01-01", nullptr}));

TEST(HolidaysTest, OutsideTheComputedYearsThereAreNone)
{
    EXPECT_TRUE(holidaysOf(1999).isEmpty());
    EXPECT_TRUE(holidaysOf(2100).isEmpty());
    EXPECT_FALSE(holidayOf(QDate()).has_value());
    EXPECT_EQ(holidaysOf(2000).size(), 15);
}

// Every year: in date order, each day listed once, each listed day answers the same by date,
// and the kinds keep the rules (a day off after a Sunday holiday; a day between two holidays).
TEST(HolidaysTest, EveryYearIsConsistentWithItsLookup)
{
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        const QList<Holiday> list = holidaysOf(year);
        ASSERT_GE(list.size(), 15) << year;
        int listed = 0;
        for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
            const std::optional<Holiday> holiday = holidayOf(date);
            if (!holiday)
                continue;
            ASSERT_LT(listed, list.size()) << year;
            EXPECT_EQ(*holiday, list.at(listed)) << date.toString(Qt::ISODate).toStdString();
            ++listed;
            const auto national = [](QDate d) {
                const auto h = holidayOf(d);
                return h && h->kind == Kind::National;
            };
            if (holiday->kind == Kind::Citizens) {
                EXPECT_TRUE(national(date.addDays(-1)) && national(date.addDays(1))) << date.toString(Qt::ISODate).toStdString();
            } else if (holiday->kind == Kind::Substitute) {
                QDate sunday = date.addDays(-1);
                while (national(sunday) && sunday.dayOfWeek() != Qt::Sunday)
                    sunday = sunday.addDays(-1);
                EXPECT_TRUE(national(sunday) && sunday.dayOfWeek() == Qt::Sunday) << date.toString(Qt::ISODate).toStdString();
            }
        }
        EXPECT_EQ(listed, list.size()) << year;
    }
}

} // namespace
} // namespace corvelle::holidays
