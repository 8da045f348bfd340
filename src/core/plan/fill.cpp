/*
 * Compares the diary's typed subjects with what planOfDay gives each date, and yields one fill for
 * each empty period the plan gives a subject. fillsFor is the pure step. forecastDays applies
 * those fills to a copy for counting, and fillFromPlan passes them to the diary to write, then
 * counts what the diary reports written.
 */
#include "core/plan/fill.h"

#include <QSet>

namespace corvelle::plan {

QList<Fill> fillsFor(const QList<diary::DaySubjects>& days, const YearPlan& plan,
                     const diary::SchoolYear& year, QDate from, QDate to)
{
    QList<Fill> fills;
    for (const auto& [date, subjects] : days) {
        if (date < from || date > to)
            continue;
        const DayPlan day = planOfDay(date, plan, year);
        if (!day.schoolDay)
            continue;
        for (int p = 1; p <= kPeriods; ++p) {
            const QString& wanted = day.subjects[std::size_t(p - 1)];
            // A period is filled only when the diary's box is empty and the plan's is not. A
            // period cut by 短縮 or an empty timetable cell yields no fill.
            if (subjects[std::size_t(p - 1)].isEmpty() && !wanted.isEmpty())
                fills.append(Fill{date, p, wanted});
        }
    }
    return fills;
}

QList<diary::DaySubjects> forecastDays(const QList<diary::DaySubjects>& days, const YearPlan& plan,
                                       const diary::SchoolYear& year, QDate today)
{
    QList<diary::DaySubjects> out = days;
    const QDate tomorrow = today.addDays(1);
    for (const Fill& f : fillsFor(days, plan, year, tomorrow, year.last())) {
        const qsizetype at = year.first().daysTo(f.date);
        // The diary's list runs from the first day, one entry a day; look the date up otherwise.
        qsizetype i = at >= 0 && at < out.size() && out[at].first == f.date ? at : -1;
        for (qsizetype k = 0; i < 0 && k < out.size(); ++k)
            if (out[k].first == f.date)
                i = k;
        if (i >= 0)
            out[i].second[std::size_t(f.period - 1)] = f.subject;
    }
    return out;
}

FillResult fillFromPlan(const diary::Diary& diary, const YearPlan& plan, QDate from, QDate to)
{
    const QList<Fill> fills = fillsFor(diary.readYearSubjects(), plan, diary.year(), from, to);
    FillResult result;
    // The counts come from what fillEmptySubjects returns, not from fills, because the diary
    // checks each cell empty again when saving and may write fewer.
    result.written = diary.fillEmptySubjects(fills);
    QSet<QDate> days;
    for (const Fill& f : result.written)
        days.insert(f.date);
    result.days = int(days.size());
    result.periods = int(result.written.size());
    return result;
}

} // namespace corvelle::plan
