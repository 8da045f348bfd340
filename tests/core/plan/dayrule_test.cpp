// Which days are taught and what their periods get: one table of days under the sample plan,
// then filling (only empty boxes of school days).

#include "core/plan/dayrule.h"
#include "core/plan/fill.h"
#include "plantest.h"

#include <gtest/gtest.h>

using namespace corvelle;
using namespace corvelle::plan;

namespace {

// Each test builds a fresh sample plan and asks the day rule about dates of the 2026 school year,
// so no case leans on another. planOfDay answers for one date whether it is taught and the text of
// each period. fillsFor and fillFromPlan take those answers for a range of days and keep only the
// periods still empty, the second writing them through a Diary. forecastDays does the same for the
// days after a given today, and schoolDaysPerMonth counts the taught days in each month of the
// year.
const diary::SchoolYear kYear = diary::SchoolYear::starting(2026);

// One row of the day table; subjects is always built by row(), so it holds every period and
// compares whole against the planned day.
struct DayCase {
    const char* what;
    QDate date;
    bool schoolDay;
    QStringList subjects; // periods 1..7
};

// Copies the day's period texts into a QStringList so that EXPECT_EQ can compare them with a row
// and print both on failure.
QStringList texts(const diary::PeriodTexts& p) { return QStringList(p.begin(), p.end()); }

// Pads with empty texts up to kPeriods entries, so row({}) stands for a day with every period
// empty and row({"水1", "水2", "水3"}) for three lessons followed by empty periods.
QStringList row(std::initializer_list<const char*> s)
{
    QStringList out;
    for (const char* t : s)
        out.append(QString::fromUtf8(t));
    while (out.size() < kPeriods)
        out.append(QString());
    return out;
}

class DayRule : public testing::TestWithParam<DayCase> {};

// The sample plan is built again for each case, and c.what names the failing date in the message.
TEST_P(DayRule, GivesThePeriodsOfTheDay)
{
    const DayCase& c = GetParam();
    const DayPlan day = planOfDay(c.date, plantest::samplePlan(), kYear);
    EXPECT_EQ(day.schoolDay, c.schoolDay) << c.what;
    EXPECT_EQ(texts(day.subjects), c.subjects) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Days, DayRule,
    testing::Values(
        DayCase{"ordinary Tuesday", QDate(2026, 4, 7), true, row({"火1", "火2", "火3", "火4", "火5", "火6"})},
        DayCase{"ordinary Monday, period 7 empty", QDate(2026, 4, 13), true,
                row({"国語", "算数", "理科", "社会", "音楽", "体育"})},
        DayCase{"national holiday (昭和の日, Wednesday)", QDate(2026, 4, 29), false, row({})},
        DayCase{"Sunday", QDate(2026, 4, 12), false, row({})},
        DayCase{"ordinary Saturday: a school day with an empty row", QDate(2026, 4, 11), true, row({})},
        DayCase{"first day of 夏季休業", QDate(2026, 7, 21), false, row({})},
        DayCase{"inside 夏季休業", QDate(2026, 8, 5), false, row({})},
        DayCase{"day after 夏季休業", QDate(2026, 9, 1), true, row({"火1", "火2", "火3", "火4", "火5", "火6"})},
        DayCase{"授業日 on a Saturday with 月", QDate(2026, 6, 6), true,
                row({"国語", "算数", "理科", "社会", "音楽", "体育"})},
        DayCase{"授業日 on a Saturday without a weekday", QDate(2026, 6, 20), true, row({})},
        DayCase{"授業日 on a holiday (みどりの日, Monday)", QDate(2026, 5, 4), true,
                row({"国語", "算数", "理科", "社会", "音楽", "体育"})},
        DayCase{"曜日変更: Wednesday runs Monday", QDate(2026, 9, 16), true,
                row({"国語", "算数", "理科", "社会", "音楽", "体育"})},
        DayCase{"短縮 to three periods", QDate(2026, 10, 7), true, row({"水1", "水2", "水3"})},
        DayCase{"行事 changes nothing", QDate(2026, 10, 14), true, row({"水1", "水2", "水3", "水4", "水5", "水6"})},
        DayCase{"a week on the 短縮日課 pattern", QDate(2026, 6, 10), true, row({"短水1", "短水2", "短水3", "短水4"})},
        DayCase{"outside the school year", QDate(2027, 4, 6), false, row({})}));

// A 行事 that gives 時限数 takes the first N periods that have a lesson: the sample plan with
// a few more 行事 in November.
class EventPeriods : public testing::TestWithParam<DayCase> {};

TEST_P(EventPeriods, TakeTheFirstPeriodsOfTheDay)
{
    const DayCase& c = GetParam();
    YearPlan plan = plantest::samplePlan();
    // A one-day 行事; the two numbers after the text are the weekday (none) and the 時限数 the event
    // takes.
    const auto event = [](QDate d, const char* text, int periods) {
        return CalendarEntry{d, d, EntryKind::Event, QString::fromUtf8(text), 0, periods};
    };
    // 11/18 carries two 行事 (1 and 2 periods) to show the larger wins, 10/7 adds one to the
    // sample's 短縮 to three periods, and 8/5 falls inside 夏季休業.
    plan.calendar.entries << event(QDate(2026, 11, 11), "遠足", 3) << event(QDate(2026, 11, 16), "修学旅行", 7)
                          << event(QDate(2026, 11, 18), "避難訓練", 1) << event(QDate(2026, 11, 18), "音楽会", 2)
                          << event(QDate(2026, 10, 7), "校内研", 2) << event(QDate(2026, 8, 5), "水泳", 2);
    const DayPlan day = planOfDay(c.date, plan, kYear);
    EXPECT_EQ(day.schoolDay, c.schoolDay) << c.what;
    EXPECT_EQ(texts(day.subjects), c.subjects) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Days, EventPeriods,
    testing::Values(
        DayCase{"three periods", QDate(2026, 11, 11), true, row({"学校行事", "学校行事", "学校行事", "水4", "水5", "水6"})},
        DayCase{"7: the whole day, an empty period stays empty", QDate(2026, 11, 16), true,
                row({"学校行事", "学校行事", "学校行事", "学校行事", "学校行事", "学校行事"})},
        DayCase{"two 行事: the larger", QDate(2026, 11, 18), true, row({"学校行事", "学校行事", "水3", "水4", "水5", "水6"})},
        DayCase{"after a 短縮", QDate(2026, 10, 7), true, row({"学校行事", "学校行事", "水3"})},
        DayCase{"in a 休業日: no school day", QDate(2026, 8, 5), false, row({})}));

// The diary rows run to Saturday 5/2 while the range passed below stops at 5/1, so the Saturday
// must give no fill even though it is listed.
TEST(Fill, OnlyEmptyBoxesOfSchoolDaysInTheRange)
{
    const YearPlan plan = plantest::samplePlan();
    QList<diary::DaySubjects> days;
    for (QDate d(2026, 4, 27); d <= QDate(2026, 5, 2); d = d.addDays(1))
        days.append({d, {}});
    days[0].second[0] = QStringLiteral("学活"); // Monday 4/27: typed period 1 kept
    days[0].second[6] = QStringLiteral(" ");   // a space counts as something
    // Monday keeps period 1 as typed and period 7, which holds a space, so only periods 2 to 6 are
    // filled on 4/27.
    const QList<Fill> fills = fillsFor(days, plan, kYear, QDate(2026, 4, 27), QDate(2026, 5, 1));
    QStringList got;
    for (const Fill& f : fills)
        got.append(QStringLiteral("%1 %2 %3").arg(f.date.toString(Qt::ISODate)).arg(f.period).arg(f.subject));
    QStringList expected = {
        QStringLiteral("2026-04-27 2 算数"), QStringLiteral("2026-04-27 3 理科"), QStringLiteral("2026-04-27 4 社会"),
        QStringLiteral("2026-04-27 5 音楽"), QStringLiteral("2026-04-27 6 体育")};
    // In the sample plan a weekday's subject is its weekday name followed by the period number, so
    // Thursday 4/30 period 3 expects 木3.
    for (const char* d : {"2026-04-28", "2026-04-30", "2026-05-01"}) // 4/29 is 昭和の日
        for (int p = 1; p <= 6; ++p)
            expected.append(QStringLiteral("%1 %2 %3%4").arg(QString::fromLatin1(d))
                                .arg(p)
                                .arg(weekdayName(QDate::fromString(QString::fromLatin1(d), Qt::ISODate).dayOfWeek()))
                                .arg(p));
    EXPECT_EQ(got, expected); // 5/2 (Saturday) lies outside the range
}

TEST(Fill, WritesThroughTheDiaryInOneSaveAndNeverOverTypedText)
{
    // The observer records every save and every write cell, so the test can count exactly how many
    // touches the fill makes to the store.
    store::DiaryStore store = store::DiaryStore::inMemory();
    QStringList ops;
    store.setObserver([&ops](const store::AccessEvent& e) {
        if (e.op == store::AccessEvent::Op::Save)
            ops.append(QStringLiteral("save"));
        if (e.op == store::AccessEvent::Op::Write)
            ops.append(QStringLiteral("write %1,%2").arg(e.row).arg(e.column));
    });
    const diary::Diary diary(store, kYear);
    diary::DayEntry typed;
    typed.subjects[1] = QStringLiteral("図工");
    diary.writeDay(QDate(2026, 4, 7), typed);
    // Cleared so the events from writing the typed Tuesday are not counted with the fill's.
    ops.clear();
    const FillResult r = fillFromPlan(diary, plantest::samplePlan(), QDate(2026, 4, 6), QDate(2026, 4, 7));
    EXPECT_EQ(r.days, 2);
    EXPECT_EQ(r.periods, 11); // Monday 6, Tuesday 5 (period 2 typed)
    EXPECT_EQ(ops.count(QStringLiteral("save")), 1);
    // Eleven writes, one for each filled period, and the single save: no write goes to Tuesday's
    // typed period 2 or to any content cell.
    EXPECT_EQ(ops.size(), 12);
    const diary::DayEntry tuesday = diary.readDay(QDate(2026, 4, 7));
    EXPECT_EQ(tuesday.subjects[0], QStringLiteral("火1"));
    EXPECT_EQ(tuesday.subjects[1], QStringLiteral("図工"));
    EXPECT_EQ(tuesday.contents[0], QString());
    // A second fill finds nothing empty to fill.
    EXPECT_EQ(fillFromPlan(diary, plantest::samplePlan(), QDate(2026, 4, 6), QDate(2026, 4, 7)).periods, 0);
}

TEST(Forecast, TypedUpToTodayThenThePlanInEmptyPeriods)
{
    // One entry for every date of the year, so an index is the number of days after kYear.first();
    // index 6 is 4/7, the today passed below.
    QList<diary::DaySubjects> days;
    for (QDate d = kYear.first(); d <= kYear.last(); d = d.addDays(1))
        days.append({d, {}});
    days[5].second[0] = QStringLiteral("学活"); // 4/6, before today: kept, nothing added
    days[7].second[2] = QStringLiteral("図工"); // 4/8, after today: typed period kept
    const QList<diary::DaySubjects> f = forecastDays(days, plantest::samplePlan(), kYear, QDate(2026, 4, 7));
    EXPECT_EQ(texts(f[5].second), row({"学活"}));
    // Today itself keeps what was typed, here nothing, so the plan is added only to days after
    // today.
    EXPECT_EQ(texts(f[6].second), row({}));
    EXPECT_EQ(texts(f[7].second), row({"水1", "水2", "図工", "水4", "水5", "水6"}));
    EXPECT_EQ(texts(f[28].second), row({})); // 4/29 昭和の日
}

TEST(SchoolDays, CountedPerMonth)
{
    // Index 0 is April, the first month of the school year, so index 2 is June and index 4 is
    // August.
    const std::array<int, 12> days = schoolDaysPerMonth(plantest::samplePlan(), kYear);
    // April 2026: 22 days Monday to Friday, less 昭和の日 (Wed 4/29); its Saturdays have no
    // lessons in the timetable.
    EXPECT_EQ(days[0], 21);
    // June 2026: 22 days Monday to Friday, and the Saturdays 6/6 and 6/20 with an 授業日 entry.
    EXPECT_EQ(days[2], 24);
    // August 2026 lies in 夏季休業 from the 1st to the 31st.
    EXPECT_EQ(days[4], 0);

    // A school whose Saturdays have lessons in the timetable counts them.
    YearPlan withSaturdays = plantest::samplePlan();
    // A lesson in Saturday period 1 makes April's four Saturdays (4/4, 4/11, 4/18, 4/25) school
    // days, raising 21 to 25.
    withSaturdays.timetables.base.setSubject(6, 1, QStringLiteral("国語"));
    EXPECT_EQ(schoolDaysPerMonth(withSaturdays, kYear)[0], 25);
}

} // namespace
