// The year week by week: each subject's line ends on the table's figures (実施 and 見込み, or 合計
// without a plan), each week's point is the table of the days up to that week's end, and the
// subjects heading below their standard are the ones listed.

#include "core/tally/progress.h"

#include "core/tally/outlook.h"
#include "core/tally/table.h"

#include <gtest/gtest.h>

using namespace corvelle::tally;
using corvelle::diary::DaySubjects;
using corvelle::diary::SchoolYear;
using corvelle::plan::CalendarEntry;
using corvelle::plan::EntryKind;
using corvelle::plan::YearPlan;

namespace {

const SchoolYear kYear = SchoolYear::starting(2026);

// A 3rd grade: the timetable's subjects in three periods of every weekday (国語 twice, one
// period a day shared 国・算 on Thursdays), summer closed, a 行事 taking two periods; typed up to
// 10 July as the timetable says, with a day typed inside the summer closure (counted in neither).
YearPlan samplePlan()
{
    YearPlan plan;
    const char* week[5][3] = {{"国語", "算", "理"}, {"国", "算", "社"}, {"国語", "体", "音"}, {"国・算", "算", "図工"}, {"国", "道", "総合"}};
    for (int weekday = 1; weekday <= 5; ++weekday)
        for (int p = 0; p < 3; ++p)
            plan.timetables.base.setSubject(weekday, p + 1, QString::fromUtf8(week[weekday - 1][p]));
    plan.calendar.entries = {
        {QDate(2026, 4, 1), QDate(2026, 4, 6), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0},
        {QDate(2026, 7, 21), QDate(2026, 8, 31), EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0},
        {QDate(2026, 10, 16), QDate(2026, 10, 16), EntryKind::Event, QStringLiteral("遠足"), 0, 2},
    };
    return plan;
}

QList<DaySubjects> typedDays(const YearPlan& plan, QDate through)
{
    QList<DaySubjects> days;
    for (QDate d = kYear.first(); d <= kYear.last(); d = d.addDays(1)) {
        DaySubjects day{d, {}};
        if (d <= through && d >= QDate(2026, 4, 7) && d.dayOfWeek() <= 5)
            for (int p = 1; p <= 3; ++p)
                day.second[static_cast<std::size_t>(p - 1)] = plan.timetables.base.subject(d.dayOfWeek(), p);
        days << day;
    }
    days[static_cast<qsizetype>(kYear.first().daysTo(QDate(2026, 8, 3)))].second[0] = QStringLiteral("理科"); // in the summer closure
    days[static_cast<qsizetype>(kYear.first().daysTo(QDate(2026, 6, 13)))].second[0] = QStringLiteral("クラブ"); // a Saturday, outside the standard
    return days;
}

const TallyRow& rowOf(const TallyTable& table, const ProgressLine& line)
{
    for (const TallyRow& row : table.rows)
        if (row.subject == line.subject && row.isTotal == line.isTotal && !row.isSchoolDays && !row.isSchoolEvent)
            return row;
    throw std::runtime_error(line.subject.toStdString());
}

// A subject not typed yet has no row of its own: nothing counted.
int totalOf(const TallyTable& table, const ProgressLine& line)
{
    for (const TallyRow& row : table.rows)
        if (row.subject == line.subject && row.isTotal == line.isTotal && !row.isSchoolDays && !row.isSchoolEvent)
            return row.total;
    return 0;
}

struct EndCase {
    const char* label;
    QDate today;
    bool withPlan;
    int todayWeek; // -1: nothing done yet
};

class ProgressEnds : public testing::TestWithParam<EndCase> {};

TEST_P(ProgressEnds, AreTheTablesFigures)
{
    const EndCase& c = GetParam();
    const YearPlan plan = c.withPlan ? samplePlan() : YearPlan{};
    const QList<DaySubjects> days = typedDays(samplePlan(), QDate(2026, 7, 10));
    const AliasTable aliases = AliasTable::standard();
    const YearProgress progress = makeProgress(kYear, days, plan, aliases, SchoolType::Elementary, 3, c.today);

    const LessonCount count = countLessons(kYear, days, aliases, c.today);
    const StandardChoice standard = standardFor(SchoolType::Elementary, 3, 2026);
    const TallyTable table = c.withPlan ? makeTable(count, standard, makeOutlook(kYear, days, plan, aliases, c.today))
                                        : makeTable(count, standard);
    ASSERT_EQ(progress.looksAhead, c.withPlan);
    EXPECT_EQ(progress.todayWeek, c.todayWeek);
    EXPECT_EQ(progress.weekEnds.size(), 53); // 1 April 2026 is a Wednesday, 31 March 2027 too
    EXPECT_EQ(progress.weekEnds.first(), QDate(2026, 4, 4));
    EXPECT_EQ(progress.weekEnds.last(), kYear.last());

    QList<ProgressLine> lines = progress.subjects;
    lines << progress.total;
    const auto tableLines = std::count_if(table.rows.cbegin(), table.rows.cend(),
                                          [](const TallyRow& row) { return !row.isSchoolDays && !row.isSchoolEvent; });
    ASSERT_EQ(lines.size(), tableLines);
    for (const ProgressLine& line : lines) {
        SCOPED_TRACE(line.subject.toStdString());
        const TallyRow& row = rowOf(table, line);
        EXPECT_EQ(line.standard, row.standard);
        EXPECT_EQ(line.forecast.size(), progress.weekEnds.size());
        EXPECT_EQ(line.done.size(), c.todayWeek + 1);
        if (c.withPlan) {
            EXPECT_EQ(line.doneTotal(), *row.done);
            EXPECT_EQ(line.forecastTotal(), *row.forecast);
        } else {
            EXPECT_EQ(line.forecastTotal(), row.total);
        }
        for (qsizetype w = 1; w < line.forecast.size(); ++w)
            EXPECT_LE(line.forecast[w - 1], line.forecast[w]);
        for (qsizetype w = 0; w < line.done.size(); ++w)
            EXPECT_EQ(line.done[w], w == c.todayWeek ? line.doneTotal() : line.forecast[w]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Days, ProgressEnds,
    testing::Values(EndCase{"beforeTheYear", QDate(2026, 3, 20), true, -1},
                    EndCase{"aSaturday", QDate(2026, 6, 13), true, 10},
                    EndCase{"aWednesday", QDate(2026, 12, 16), true, 37},
                    EndCase{"afterTheYear", QDate(2027, 5, 1), true, 52},
                    EndCase{"withoutAPlan", QDate(2026, 6, 10), false, 10}),
    [](const testing::TestParamInfo<EndCase>& param) { return param.param.label; });

// Each week's point is what the table counts of the days up to that week's end.
TEST(Progress, EachWeeksPointIsTheTableUpToItsEnd)
{
    const YearPlan plan = samplePlan();
    const QList<DaySubjects> days = typedDays(plan, QDate(2026, 7, 10));
    const AliasTable aliases = AliasTable::standard();
    const QDate today(2026, 6, 17);
    const YearProgress progress = makeProgress(kYear, days, plan, aliases, SchoolType::Elementary, 3, today);
    const QList<DaySubjects> counted = forecastDaysOf(kYear, days, plan, today).days;
    const StandardChoice standard = standardFor(SchoolType::Elementary, 3, 2026);
    for (const int week : {0, 1, 11, 30, 52}) {
        QList<DaySubjects> upTo;
        for (const DaySubjects& day : counted)
            if (day.first <= progress.weekEnds[week])
                upTo << day;
        const TallyTable table = makeTable(countLessons(kYear, upTo, aliases, today), standard);
        for (const ProgressLine& line : progress.subjects) {
            SCOPED_TRACE(testing::Message() << line.subject.toStdString() << " week " << week);
            EXPECT_EQ(line.forecast[week], totalOf(table, line));
        }
        EXPECT_EQ(progress.total.forecast[week], totalOf(table, progress.total));
    }
    // The first lessons, in the week of 7 April: 国語 (国, 国語, half of 国・算, 国) 1 + 1 + 0.5 + 1.
    EXPECT_EQ(progress.subjects[0].subject, QStringLiteral("国語"));
    EXPECT_EQ(progress.subjects[0].forecast[1], 2 * 3 + 1);
}

TEST(Progress, ListsTheSubjectsHeadingBelowTheirStandard)
{
    const YearPlan plan = samplePlan();
    const YearProgress progress = makeProgress(kYear, typedDays(plan, QDate(2026, 7, 10)), plan, AliasTable::standard(),
                                               SchoolType::Elementary, 3, QDate(2026, 7, 1));
    QStringList names;
    for (const ProgressLine* line : progress.shortSubjects()) {
        names << line->subject;
        EXPECT_EQ(*line->shortfall(), 2 * line->standard->low - line->forecastTotal());
    }
    // Every subject the year gives less than its standard is listed, 外国語活動 (none planned)
    // too; クラブ has no standard and is not.
    EXPECT_FALSE(names.contains(QStringLiteral("クラブ")));
    EXPECT_TRUE(names.contains(QStringLiteral("国語")));
    EXPECT_TRUE(names.contains(QStringLiteral("外国語活動"))); // nothing planned at all
    for (const ProgressLine& line : progress.subjects)
        EXPECT_EQ(names.contains(line.subject), line.standard && line.forecastTotal() < 2 * line.standard->low) << line.subject.toStdString();
    EXPECT_TRUE(progress.total.shortfall());
}

} // namespace
