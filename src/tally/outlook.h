#pragma once

// The tally looking ahead (見込み): the periods done, plus for the school days after today the
// subjects typed or, where a period is empty, what the timetable and the calendar put there;
// and the school days (授業日数) of each month. Counted by the tally's one rule (countLessons),
// so 実施 and 見込み count alike.

#include "plan/timetable.h"
#include "store/diarybook.h"
#include "tally/lessons.h"

#include <array>

namespace corvelle::tally {

struct Outlook {
    LessonCount forecast;                 // the year's days with the plan's periods after today
    std::array<int, kMonths> schoolDays{}; // April (0) .. March (11)
};

// Whether a plan says anything to look ahead with (a timetable or a calendar entry).
bool hasPlan(const plan::YearPlan& plan);

// Within an access the caller opened: the plan the workbook holds (empty where a sheet is
// missing). Both sheets are read before either is taken apart, so a sheet that does not read
// (plan::TableError) leaves the access complete.
plan::YearPlan readPlan(store::DiaryBook& book);

Outlook makeOutlook(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days, const plan::YearPlan& plan,
                    const AliasTable& aliases, QDate today);

} // namespace corvelle::tally
