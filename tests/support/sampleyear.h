#pragma once

// A class's year of 2026 filled from its plan, as a teacher keeps it: a 4th grade whose subjects
// are typed as the timetable says from the first school day up to a chosen day, with the school
// calendar's holidays (春・夏・冬季休業), a 行事 that takes two periods and a Saturday taught. What
// the chart and hand-over tests, the README's pictures and the bench count. Header only, so that
// tools and benches may include it as the tests do.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/holidays/holidays.h"
#include "core/plan/planstore.h"
#include "core/store/diarybook.h"
#include "core/tally/settings.h"

#include <QDate>
#include <QStringList>

namespace corvelle::test {

inline const diary::SchoolYear kSampleYear = diary::SchoolYear::starting(2026);

// Monday to Friday, six periods (a 4th grade of a sample school).
inline const std::array<QStringList, 5>& sampleWeek()
{
    static const std::array<QStringList, 5> week{
        QStringList{"学活", "国", "算", "社", "理", "体"},
        QStringList{"国", "算", "音", "図工", "図工", "外活"},
        QStringList{"国", "算", "理", "社", "体", "総合"},
        QStringList{"国・算", "算", "国", "道", "音", "総合"},
        QStringList{"国", "算", "理", "社", "体", ""},
    };
    return week;
}

inline plan::YearPlan sampleYearPlan()
{
    plan::YearPlan yearPlan;
    for (int weekday = 1; weekday <= 5; ++weekday) {
        const QStringList& periods = sampleWeek()[static_cast<std::size_t>(weekday - 1)];
        for (int p = 0; p < periods.size(); ++p)
            yearPlan.timetables.base.setSubject(weekday, p + 1, periods[p]);
    }
    plan::Timetable shortDay;
    shortDay.name = QStringLiteral("短縮日課");
    for (int weekday = 1; weekday <= 5; ++weekday)
        for (int p = 0; p < 4; ++p)
            shortDay.setSubject(weekday, p + 1, sampleWeek()[static_cast<std::size_t>(weekday - 1)][p]);
    yearPlan.timetables.patterns = {shortDay};
    yearPlan.timetables.choices = {{QDate(2026, 9, 16), QDate(2026, 9, 16), QStringLiteral("短縮日課")}};
    using plan::EntryKind;
    yearPlan.calendar.entries = {
        {QDate(2026, 4, 1), QDate(2026, 4, 7), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0},
        {QDate(2026, 7, 21), QDate(2026, 8, 31), EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0},
        {QDate(2026, 9, 18), QDate(2026, 9, 18), EntryKind::Event, QStringLiteral("校外学習"), 0, 4},
        {QDate(2026, 10, 3), QDate(2026, 10, 3), EntryKind::SchoolDay, QStringLiteral("運動会"), 1, 0},
        {QDate(2026, 12, 26), QDate(2027, 1, 7), EntryKind::Closed, QStringLiteral("冬季休業"), 0, 0},
        {QDate(2027, 3, 25), QDate(2027, 3, 31), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0},
    };
    return yearPlan;
}

// Makes the diary of 2026 in `store` with its plan and class, its subjects typed as the timetable
// says from 8 April up to `typedThrough` (school days only).
inline void makeSampleYear(const store::DiaryStore& store, QDate typedThrough)
{
    const diary::SchoolYear& year = kSampleYear;
    diary::createDiaryIfMissing(store, year);
    {
        store::DiaryBook book = store::open_diary_book(store);
        for (QDate d = QDate(2026, 4, 8); d <= typedThrough; d = d.addDays(1)) {
            const int weekday = d.dayOfWeek();
            const bool closed = (d >= QDate(2026, 7, 21) && d <= QDate(2026, 8, 31))
                                || (d >= QDate(2026, 12, 26) && d <= QDate(2027, 1, 7)) || d >= QDate(2027, 3, 25);
            if (weekday > 5 || closed || holidays::holidayOf(d))
                continue;
            const QStringList& periods = sampleWeek()[static_cast<std::size_t>(weekday - 1)];
            for (int p = 0; p < periods.size(); ++p)
                book.write_cell(*diary::RowLayout(year).rowOf(d), diary::column::period_subject(p + 1), periods[p]);
        }
        book.save_diary_book();
    }
    plan::storePlan(store, sampleYearPlan());
    tally::storeYearGrade(store, {tally::SchoolType::Elementary, 4});
}

} // namespace corvelle::test
