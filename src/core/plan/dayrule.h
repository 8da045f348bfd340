#pragma once

// The rule for a school day and the periods it gets:
// - a school day is a day of the school year that is not a Sunday, not a national holiday and
//   not in a 休業日, unless an 授業日 entry covers it (then it is taught, whatever else holds);
// - a school day runs its own weekday's row of the timetable it uses (timetableFor), or the
//   weekday that an 授業日 or 曜日変更 entry names;
// - a 短縮 day keeps only its first N periods (the smallest N of the entries covering it);
// - a 行事 changes nothing, unless it gives 時限数 N: then its first N periods (7: the whole day)
//   that have a lesson are the 行事, 学校行事, instead of the timetable's subjects (the largest N
//   of the 行事 covering the day, after a 短縮).

#include "core/diary/entries.h"
#include "core/diary/schoolyear.h"
#include "core/plan/timetable.h"

#include <QDate>
#include <QList>

namespace corvelle::plan {

// What a period given to a 行事 holds, in place of a subject.
inline const QString kEventPeriod = QStringLiteral("学校行事");

struct DayPlan {
    bool schoolDay = false;
    int weekday = 0;                // the timetable row it runs (1 = Monday); 0 when not taught
    diary::PeriodTexts subjects{};  // periods 1..7; empty where none
    QList<const CalendarEntry*> entries; // the calendar's entries covering the day
};

// What the timetable and calendar put on `date`. Days outside `year` are no school days.
DayPlan planOfDay(QDate date, const YearPlan& plan, const diary::SchoolYear& year);

// The days taught in each month, April (0) .. March (11): 授業日数. These are the school days,
// except a Saturday that no 授業日 entry covers and whose timetable row is empty.
std::array<int, 12> schoolDaysPerMonth(const YearPlan& plan, const diary::SchoolYear& year);

} // namespace corvelle::plan
