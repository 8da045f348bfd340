// Reading and writing the diary by date: which rows and columns each entry reaches, in which
// order, in school years that begin on a Monday, a Saturday (a leap year) and a Sunday.

#include "core/diary/diary.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace corvelle::diary;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;

namespace {

// Each test runs once per starting year, with every access to the in-memory store recorded as a
// line such as "read 5,2".
class DiaryInYear : public testing::TestWithParam<int> {
protected:
    // The observer is installed here, after the diary member is built, so events starts empty in
    // each test.
    void SetUp() override
    {
        store.setObserver([this](const AccessEvent& e) {
            switch (e.op) {
            case AccessEvent::Op::Open: events << "open"; break;
            case AccessEvent::Op::Read: events << QStringLiteral("read %1,%2").arg(e.row).arg(e.column); break;
            case AccessEvent::Op::Write: events << QStringLiteral("write %1,%2").arg(e.row).arg(e.column); break;
            case AccessEvent::Op::Save: events << "save"; break;
            case AccessEvent::Op::Close: events << "close"; break;
            }
        });
    }

    SchoolYear year() const { return SchoolYear::starting(GetParam()); }
    // The origin is the day before the year, so the first day is row 2 (row 1 is the header) and
    // the last is days()+1.
    int rowOf(QDate date) const { return int(year().origin().daysTo(date)) + 1; }
    // The distinct rows read or written, in the order they were first touched.
    QStringList rowsTouched() const
    {
        QStringList rows;
        for (const QString& e : events)
            if (e.startsWith("read ") || e.startsWith("write "))
                rows << e.section(' ', 1).section(',', 0, 0);
        rows.removeDuplicates();
        return rows;
    }

    // store must be declared before diary, which is built from it.
    DiaryStore store = DiaryStore::inMemory();
    Diary diary{store, year()};
    QStringList events;
};

// One day's cells in the order the diary reaches them: for each period p, column 3+p then 10+p,
// then columns 18, 2 and 19. For row 2 this starts "write 2,4", "write 2,11" and ends "write
// 2,18", "write 2,2", "write 2,19".
QStringList dayCells(int row, const char* op)
{
    QStringList cells;
    for (int p = 1; p <= 7; ++p)
        cells << QStringLiteral("%1 %2,%3").arg(op).arg(row).arg(3 + p) << QStringLiteral("%1 %2,%3").arg(op).arg(row).arg(10 + p);
    cells << QStringLiteral("%1 %2,18").arg(op).arg(row) << QStringLiteral("%1 %2,2").arg(op).arg(row)
          << QStringLiteral("%1 %2,19").arg(op).arg(row);
    return cells;
}

TEST_P(DiaryInYear, ADayIsItsRowInTheDiarysOrder)
{
    DayEntry entry;
    entry.schedule = QStringLiteral("始業式");
    entry.subjects[0] = QStringLiteral("国語");
    // Text outside the Basic Multilingual Plane and a CRLF line break must survive a round trip.
    entry.contents[6] = QStringLiteral("😀 七時間目");
    entry.impressions = QStringLiteral("感想\r\n二行目");
    entry.attendance = QStringLiteral("欠席なし");
    const QDate first = year().first(), last = year().last();

    diary.writeDay(first, entry);
    EXPECT_EQ(events, (QStringList{"open"} + dayCells(2, "write") + QStringList{"save", "close"}));
    events.clear();
    // One open covers both steps: the last day's cells are written and saved, then the first day's
    // are read before the single close.
    EXPECT_EQ(diary.writeDayThenRead(last, entry, first), entry);
    EXPECT_EQ(events, (QStringList{"open"} + dayCells(year().days() + 1, "write") + QStringList{"save"}
                       + dayCells(2, "read") + QStringList{"close"}));
    EXPECT_EQ(diary.readDay(last), entry);
    // The day before the year and the day after it have no row a day may use.
    EXPECT_THROW(diary.readDay(year().origin()), std::invalid_argument);
    EXPECT_THROW(diary.writeDay(year().after(), entry), std::invalid_argument);
}

TEST_P(DiaryInYear, TheFirstWeekKeepsOnlyTheYearsDays)
{
    const WeekEntry shape = diary.weekShape(year().first());
    for (const WeekEntry::Day& d : shape.days)
        EXPECT_EQ(d.kept, d.date >= year().first()) << d.date.toString(Qt::ISODate).toStdString();

    WeekEntry week = shape;
    for (WeekEntry::Day& d : week.days) {
        d.schedule = QStringLiteral("予定") + d.date.toString(Qt::ISODate);
        d.subjects.fill(QStringLiteral("体育"));
    }
    diary.writeWeek(week);
    // Row 1 (the header) and no row before the year is ever written.
    for (const QString& row : rowsTouched())
        EXPECT_GE(row.toInt(), 2);
    events.clear();
    const WeekEntry read = diary.readWeek(shape.days[6].date);
    for (int day = 0; day < 7; ++day) {
        const WeekEntry::Day& d = read.days[static_cast<std::size_t>(day)];
        EXPECT_EQ(d.schedule, d.kept ? week.days[static_cast<std::size_t>(day)].schedule : QString());
        // Sunday's subjects are not read back even though they were written, since readWeek reads
        // only Sunday's schedule.
        EXPECT_EQ(d.subjects[3], d.kept && day > 0 ? QStringLiteral("体育") : QString());
    }
    for (const QString& row : rowsTouched())
        EXPECT_GE(row.toInt(), 2);
}

TEST_P(DiaryInYear, TheLastWeekRunsIntoTheRowsAfterTheYear)
{
    const WeekEntry shape = diary.weekShape(year().last());
    for (const WeekEntry::Day& d : shape.days)
        EXPECT_TRUE(d.kept) << d.date.toString(Qt::ISODate).toStdString();
    diary.readWeek(year().last());
    const QDate saturday = shape.days[6].date;
    // Sunday's schedule, then each day's schedule and seven subjects, Monday to Saturday.
    QStringList expected{"open", QStringLiteral("read %1,2").arg(rowOf(shape.sunday))};
    for (int day = 1; day < 7; ++day) {
        const int row = rowOf(shape.sunday.addDays(day));
        expected << QStringLiteral("read %1,2").arg(row);
        for (int p = 1; p <= 7; ++p)
            expected << QStringLiteral("read %1,%2").arg(row).arg(3 + p);
    }
    expected << "close";
    EXPECT_EQ(events, expected);
    // The week's Saturday lies past the last day's row days()+1, yet it is still read.
    EXPECT_GT(rowOf(saturday), year().days() + 1);
    // The week after the last one keeps none of its weekdays.
    const WeekEntry after = diary.weekShape(saturday.addDays(1));
    EXPECT_FALSE(after.days[1].kept);
}

TEST_P(DiaryInYear, AMonthIsItsDaysSchedules)
{
    // The February after the start, with 29 days in 2024 for the year starting in 2023.
    const QDate february(GetParam() + 1, 2, 1);
    MonthEntry month = diary.readMonth(february);
    ASSERT_EQ(month.schedules.size(), february.daysInMonth()); // 29 in the leap year
    QStringList expected{"open"};
    for (int n = 1; n <= february.daysInMonth(); ++n)
        expected << QStringLiteral("read %1,2").arg(rowOf(february.addDays(n - 1)));
    expected << "close";
    EXPECT_EQ(events, expected);

    month.schedules.last() = QStringLiteral("月末");
    diary.writeMonth(month);
    // dateOf(n) is day n of the month, so the last schedule lands on the month's last day.
    EXPECT_EQ(diary.readDay(month.dateOf(february.daysInMonth())).schedule, QStringLiteral("月末"));
    // March of the starting calendar year and April of the next one both lie outside the school
    // year.
    EXPECT_FALSE(diary.monthInYear(QDate(GetParam(), 3, 1)));
    EXPECT_FALSE(diary.monthInYear(QDate(GetParam() + 1, 4, 1)));
    EXPECT_THROW(diary.readMonth(QDate(GetParam() + 1, 4, 1)), std::invalid_argument);
}

// The printed week plan reads every field of the week's kept days in one access, and nothing of
// the header row or of days before the year.
TEST_P(DiaryInYear, AWeeksFullDaysAreOneAccess)
{
    for (const QDate anyDay : {year().first(), year().last()}) {
        const WeekEntry shape = diary.weekShape(anyDay);
        for (const WeekEntry::Day& d : shape.days) {
            if (!d.kept)
                continue;
            DayEntry entry;
            entry.schedule = QStringLiteral("予定 ") + d.date.toString(Qt::ISODate);
            entry.contents[6] = QStringLiteral("内容𠮷 ") + d.date.toString(Qt::ISODate);
            // Kept days past the year's end are read but never written, so their fields are
            // expected empty.
            if (year().contains(d.date))
                diary.writeDay(d.date, entry);
        }
        events.clear();
        const std::array<DayEntry, 7> days = diary.readWeekDays(anyDay);
        QStringList expected{"open"};
        for (std::size_t day = 0; day < 7; ++day) {
            const WeekEntry::Day& d = shape.days[day];
            // Only kept days add cells to the expected sequence, in the week's order, Sunday
            // first.
            if (d.kept)
                expected << dayCells(rowOf(d.date), "read");
            const bool written = d.kept && year().contains(d.date);
            EXPECT_EQ(days[day].schedule, written ? QStringLiteral("予定 ") + d.date.toString(Qt::ISODate) : QString());
            EXPECT_EQ(days[day].contents[6], written ? QStringLiteral("内容𠮷 ") + d.date.toString(Qt::ISODate) : QString());
        }
        expected << "close";
        EXPECT_EQ(events, expected);
        for (const QString& row : rowsTouched())
            EXPECT_GE(row.toInt(), 2);
    }
}

TEST_P(DiaryInYear, AYearsSubjectsAreOneReadOnlyAccessOfEveryDay)
{
    DayEntry entry;
    entry.subjects[0] = QStringLiteral("国語");
    entry.subjects[6] = QStringLiteral("学活");
    // subjects[6] stays set for the last day as well; only the first subject changes.
    diary.writeDay(year().first(), entry);
    entry.subjects[0] = QStringLiteral("算数");
    diary.writeDay(year().last(), entry);
    events.clear();

    const QList<DaySubjects> days = diary.readYearSubjects();
    ASSERT_EQ(days.size(), year().days()); // 366 in the leap year
    EXPECT_EQ(days.front().first, year().first());
    EXPECT_EQ(days.back().first, year().last());
    EXPECT_EQ(days.front().second[0], QStringLiteral("国語"));
    EXPECT_EQ(days.back().second[0], QStringLiteral("算数"));
    EXPECT_EQ(days.back().second[6], QStringLiteral("学活"));
    // The second day was never written, so its subjects are empty.
    EXPECT_TRUE(days[1].second[0].isEmpty());

    EXPECT_EQ(events.count("open"), 1);
    EXPECT_EQ(events.last(), "close");
    EXPECT_FALSE(events.contains("save"));
    QStringList expectedRows;
    // Every day's row from 2 to days()+1 is read exactly once, in order.
    for (int row = 2; row <= year().days() + 1; ++row)
        expectedRows << QString::number(row);
    EXPECT_EQ(rowsTouched(), expectedRows); // not row 1, nor the rows after the last day
    for (const QString& e : events)
        EXPECT_FALSE(e.startsWith("write")) << e.toStdString();
}

// Each test's name gets the starting year as a suffix, through the lambda.
INSTANTIATE_TEST_SUITE_P(Years, DiaryInYear, testing::Values(2002, 2023, 2029),
                         [](const auto& p) { return std::to_string(p.param); });

} // namespace
