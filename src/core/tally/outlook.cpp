/*
 * Reads the year plan from the workbook and builds the look-ahead tally from it. forecastDaysOf
 * does the main work. It takes the typed subjects off each day that a closing calendar entry
 * covers and records those days as ClosedDay entries. It then hands the days to
 * plan::forecastDays, which fills in the days after today. makeOutlook counts those days with
 * countLessons and adds the school days of each month. closedDaysSummary groups only neighbouring
 * entries, so it depends on forecastDaysOf leaving the closed days in date order.
 */
#include "core/tally/outlook.h"

#include "core/diary/schoolyear.h"
#include "core/plan/dayrule.h"
#include "core/plan/fill.h"
#include "core/plan/sheets.h"

#include <algorithm>

namespace corvelle::tally {

bool hasPlan(const plan::YearPlan& plan)
{
    // One non-empty part is enough; makeProgress uses this to choose between the forecast table
    // and the plain one.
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

namespace {

// The 休業日 that closes `date`, when one does (an 授業日 may open it again); else nothing.
const plan::CalendarEntry* closureOf(QDate date, const plan::YearPlan& plan, const diary::SchoolYear& year)
{
    // The day's own plan decides first: once planOfDay marks the day a school day, no Closed entry
    // can close it.
    const plan::DayPlan day = plan::planOfDay(date, plan, year);
    if (day.schoolDay)
        return nullptr;
    // The first Closed entry names the closure. A non-school day without one gives nothing, so its
    // typed cells are kept and counted.
    for (const plan::CalendarEntry* e : day.entries)
        if (e->kind == plan::EntryKind::Closed)
            return e;
    return nullptr;
}

QString monthDay(QDate date) { return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day()); }

} // namespace

QString closedDayText(const ClosedDay& day)
{
    // Both strings are filled in one arg call, so a % sign inside the caption or the closure name
    // is not read as a placeholder.
    return QStringLiteral("%1 %2 %3時限").arg(diary::dayCaption(day.date), day.closure).arg(day.periods);
}

QString closedDaysSummary(const QList<ClosedDay>& days)
{
    // The days of one 休業日 together, in the order of their first day.
    QStringList parts;
    // Each pass takes one run of neighbouring entries, and i jumps to the run's end.
    for (qsizetype i = 0; i < days.size();) {
        qsizetype j = i + 1;
        int count = 1;
        // Two days join only when both the name and the first day match, so two separate 休業日 that
        // share a name stay apart.
        while (j < days.size() && days[j].closure == days[i].closure && days[j].closureFirst == days[i].closureFirst) {
            ++j;
            ++count;
        }
        const ClosedDay& first = days[i];
        const ClosedDay& last = days[j - 1];
        // count is the number of listed days, not the span: three listed days between 12月26日 and
        // 12月29日 give 冬季休業（12月26日～12月29日の 3 日）.
        parts << (count == 1 ? QStringLiteral("%1（%2）").arg(first.closure, monthDay(first.date))
                             : QStringLiteral("%1（%2～%3の %4 日）")
                                   .arg(first.closure, monthDay(first.date), monthDay(last.date))
                                   .arg(count));
        i = j;
    }
    return parts.join(QStringLiteral("、"));
}

ForecastDays forecastDaysOf(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                            const plan::YearPlan& plan, QDate today)
{
    ForecastDays result;
    // The copy is what gets cleared in place, so the caller's list is left untouched.
    QList<diary::DaySubjects> taught = days;
    for (auto& [date, subjects] : taught) {
        if (!year.contains(date))
            continue;
        // A cell counts only if it still has text after normalizedName, and a day with no such
        // cell is passed on unchanged.
        const auto typed = std::count_if(subjects.cbegin(), subjects.cend(),
                                         [](const QString& cell) { return !normalizedName(cell).isEmpty(); });
        if (typed == 0)
            continue;
        if (const plan::CalendarEntry* closure = closureOf(date, plan, year)) {
            const QString name = closure->text.trimmed().isEmpty() ? plan::kindName(closure->kind) : closure->text.trimmed();
            result.closedDays.push_back({date, name, closure->first, int(typed)});
            // The day stays in the list with no subjects, so its typed cells count in neither
            // column.
            subjects = {};
        }
    }
    // Sorting here keeps closedDaysSummary's grouping right whatever order days arrives in.
    std::sort(result.closedDays.begin(), result.closedDays.end(),
              [](const ClosedDay& a, const ClosedDay& b) { return a.date < b.date; });
    result.days = plan::forecastDays(taught, plan, year, today);
    return result;
}

Outlook makeOutlook(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days, const plan::YearPlan& plan,
                    const AliasTable& aliases, QDate today)
{
    Outlook outlook;
    ForecastDays forecast = forecastDaysOf(year, days, plan, today);
    outlook.closedDays = std::move(forecast.closedDays);
    // The forecast's days go through the same countLessons as the typed days, so done and forecast
    // follow one counting rule.
    outlook.forecast = countLessons(year, forecast.days, aliases, today);
    outlook.schoolDays = plan::schoolDaysPerMonth(plan, year);
    return outlook;
}

} // namespace corvelle::tally
