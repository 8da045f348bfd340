#include "tally/outlook.h"

#include "plan/dayrule.h"
#include "plan/fill.h"
#include "plan/sheets.h"

namespace corvelle::tally {

bool hasPlan(const plan::YearPlan& plan)
{
    return !plan.timetables.base.isEmpty() || !plan.timetables.patterns.isEmpty() || !plan.calendar.entries.isEmpty();
}

plan::YearPlan readPlan(store::DiaryBook& book)
{
    const std::optional<store::SheetRows> timetable = book.read_sheet(plan::kTimetableSheet);
    const std::optional<store::SheetRows> calendar = book.read_sheet(plan::kCalendarSheet);
    plan::YearPlan yearPlan;
    if (timetable)
        yearPlan.timetables = plan::timetablesFromRows(*timetable);
    if (calendar)
        yearPlan.calendar = plan::calendarFromRows(*calendar);
    return yearPlan;
}

Outlook makeOutlook(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days, const plan::YearPlan& plan,
                    const AliasTable& aliases, QDate today)
{
    Outlook outlook;
    outlook.forecast = countLessons(year, plan::forecastDays(days, plan, year, today), aliases, today);
    outlook.schoolDays = plan::schoolDaysPerMonth(plan, year);
    return outlook;
}

} // namespace corvelle::tally
