#pragma once

// The tally looking ahead (見込み): the periods done, plus for the school days after today the
// subjects typed or, where a period is empty, what the timetable and the calendar put there;
// and the school days (授業日数) of each month. Counted by the tally's one rule (countLessons),
// so 実施 and 見込み count alike. A 休業日 is not taught: what is typed on one counts in neither.

#include "core/plan/timetable.h"
#include "core/store/diarybook.h"
#include "core/tally/lessons.h"

#include <array>

namespace corvelle::tally {

// A day in a 休業日 that holds typed subjects (a day filled first and closed later): it is not
// taught, so neither 実施 nor 見込み counts it, and the teacher is shown it to clear.
struct ClosedDay {
    QDate date;
    QString closure; // the 休業日's 内容 (夏季休業), else 休業日
    QDate closureFirst; // the 休業日's first day: the days of one 休業日 go together
    int periods = 0; // its subject cells that hold something
    friend bool operator==(const ClosedDay&, const ClosedDay&) = default;
};

struct Outlook {
    // The year's taught days: typed, and after today the plan's periods where none is typed.
    LessonCount forecast;
    std::array<int, kMonths> schoolDays{}; // April (0) .. March (11)
    QList<ClosedDay> closedDays;           // in date order
};

// Whether a plan says anything to look ahead with (a timetable or a calendar entry).
bool hasPlan(const plan::YearPlan& plan);

// Within an access the caller opened: the plan the workbook holds (empty where a sheet is
// missing). Both sheets are read before either is taken apart, so a sheet that does not read
// (plan::TableError) leaves the access complete.
plan::YearPlan readPlan(store::DiaryBook& book);

// "7月21日（火）夏季休業 6時限"
QString closedDayText(const ClosedDay& day);
// The days in a line for the teacher, a 休業日's days together: "夏季休業（7月21日～8月31日の 30 日）、…".
QString closedDaysSummary(const QList<ClosedDay>& days);

// The days the forecast counts: what is typed, except on a day a 休業日 closes (listed in
// closedDays, in date order), and after today each empty period of a school day with what the plan
// puts there. makeOutlook counts exactly these; so does whatever follows the forecast week by week.
struct ForecastDays {
    QList<diary::DaySubjects> days;
    QList<ClosedDay> closedDays;
};
ForecastDays forecastDaysOf(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                            const plan::YearPlan& plan, QDate today);

Outlook makeOutlook(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days, const plan::YearPlan& plan,
                    const AliasTable& aliases, QDate today);

} // namespace corvelle::tally
