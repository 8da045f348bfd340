/*
 * Works out what the year plan puts on one date, and counts the days taught in each month from
 * that. planOfDay walks every calendar entry once. It notes whether a 休業日 covers the date, the
 * last 授業日 and 曜日変更 entries seen, the smallest positive 短縮 count and the largest 行事 count, then
 * fills the periods. schoolDaysPerMonth calls planOfDay for each day, so both follow one rule.
 */
#include "core/plan/dayrule.h"

#include "core/holidays/holidays.h"

#include <algorithm>

namespace corvelle::plan {

DayPlan planOfDay(QDate date, const YearPlan& plan, const diary::SchoolYear& year)
{
    DayPlan day;
    if (!year.contains(date))
        return day;
    const CalendarEntry* taught = nullptr;
    const CalendarEntry* swapped = nullptr;
    bool closed = false;
    int shortTo = kPeriods;
    int eventPeriods = 0;
    for (const CalendarEntry& e : plan.calendar.entries) {
        if (!e.covers(date))
            continue;
        day.entries.append(&e);
        switch (e.kind) {
        case EntryKind::SchoolDay: taught = &e; break;
        case EntryKind::Closed: closed = true; break;
        case EntryKind::DaySwap: swapped = &e; break;
        case EntryKind::Short:
            if (e.periods > 0)
                shortTo = std::min(shortTo, e.periods);
            break;
        case EntryKind::Event: eventPeriods = std::max(eventPeriods, e.periods); break;
        }
    }
    const int own = date.dayOfWeek();
    // An 授業日 entry overrides a 休業日, a Sunday and a holiday alike. Without one, any of these
    // returns a day with schoolDay false and no subjects, though its covering entries are still
    // listed.
    if (!taught && (closed || own == Qt::Sunday || holidays::holidayOf(date)))
        return day;
    day.schoolDay = true;
    day.weekday = own;
    if (taught && taught->weekday > 0)
        day.weekday = taught->weekday;
    // The 曜日変更 weekday is applied after the 授業日 one, so it wins when both cover the day.
    if (swapped && swapped->weekday > 0)
        day.weekday = swapped->weekday;
    const Timetable& t = plan.timetables.timetableFor(date);
    // Periods after shortTo stay empty, and a 行事 replaces only periods that hold a subject. For
    // example, with shortTo 4 and eventPeriods 7, periods 1..4 become 学校行事 where the row has a
    // lesson, and 5..7 stay empty.
    for (int p = 1; p <= shortTo; ++p) {
        QString subject = t.subject(day.weekday, p);
        if (p <= eventPeriods && !subject.isEmpty())
            subject = kEventPeriod;
        day.subjects[std::size_t(p - 1)] = subject;
    }
    return day;
}

std::array<int, 12> schoolDaysPerMonth(const YearPlan& plan, const diary::SchoolYear& year)
{
    std::array<int, 12> days{};
    for (QDate d = year.first(); d <= year.last(); d = d.addDays(1)) {
        const DayPlan day = planOfDay(d, plan, year);
        if (!day.schoolDay)
            continue;
        // A Saturday is a school day, but one without lessons (its timetable row is usually
        // empty) is no day taught: it counts when an 授業日 entry covers it or its row has a
        // subject.
        if (d.dayOfWeek() == Qt::Saturday
            && std::none_of(day.entries.cbegin(), day.entries.cend(),
                            [](const CalendarEntry* e) { return e->kind == EntryKind::SchoolDay; })
            && std::all_of(day.subjects.cbegin(), day.subjects.cend(), [](const QString& s) { return s.isEmpty(); }))
            continue;
        // April (4 + 8) % 12 gives 0 and March (3 + 8) % 12 gives 11, so the index counts from
        // April.
        ++days[std::size_t((d.month() + 8) % 12)];
    }
    return days;
}

} // namespace corvelle::plan
