/*
 * Builds the running week-by-week totals of half periods behind the progress chart. makeProgress
 * first builds the same tally table the window shows, using the outlook when a plan exists, to fix
 * the subjects, their order and their standards. It then walks Sunday-to-Saturday weeks over the
 * counted days in date order. Each week's days are counted again through countLessons and
 * makeTable, and each row's total is added into the matching line. Every week first carries the
 * previous total forward, so done and forecast each hold one cumulative value per week end, and
 * done is finally cut back to today's week.
 */
#include "core/tally/progress.h"

#include "core/tally/outlook.h"
#include "core/tally/table.h"

#include <algorithm>

namespace corvelle::tally {

std::optional<int> ProgressLine::shortfall() const
{
    // Standards are in periods and the lines in half periods, hence the doubling: a low of 105 is
    // 210 halves, so a forecast of 200 halves falls short by 10.
    if (!standard || forecastTotal() >= 2 * standard->low)
        return std::nullopt;
    return 2 * standard->low - forecastTotal();
}

QList<const ProgressLine*> YearProgress::shortSubjects() const
{
    QList<const ProgressLine*> lines;
    // These are pointers into subjects, so they stay usable only while this YearProgress lives and
    // its subjects list is unchanged.
    for (const ProgressLine& line : subjects)
        if (line.shortfall())
            lines << &line;
    return lines;
}

namespace {

// The week's half periods of each row of the table, by the table's own gathering (the standard's
// rows take the names counted towards them).
void addWeek(QList<ProgressLine>& lines, ProgressLine& total, const TallyTable& week, bool done)
{
    // Lines and rows are matched by subject name. A week row that has no matching line is dropped,
    // and a line whose subject the week lacks gets nothing.
    for (ProgressLine& line : lines) {
        for (const TallyRow& row : week.rows) {
            if (!row.isTotal && !row.isSchoolEvent && row.subject == line.subject) {
                (done ? line.done : line.forecast).last() += row.total;
                break;
            }
        }
    }
    // The total line takes the week table's own 合計 rather than adding up the lines.
    for (const TallyRow& row : week.rows)
        if (row.isTotal)
            (done ? total.done : total.forecast).last() += row.total;
}

} // namespace

YearProgress makeProgress(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                          const plan::YearPlan& plan, const AliasTable& aliases, SchoolType school, int grade,
                          QDate today)
{
    YearProgress progress;
    progress.year = year;
    progress.today = today;
    progress.school = school;
    progress.grade = grade;
    // This throws std::out_of_range for a grade the school type does not have.
    progress.standard = standardFor(school, grade, year.startYear());
    progress.looksAhead = hasPlan(plan);

    // The table's rows, from the same days: their subjects and order.
    const LessonCount count = countLessons(year, days, aliases, today);
    progress.doneThrough = count.doneThrough;
    // With a plan the rows include subjects that are only planned, and the chart lines follow
    // these rows.
    const TallyTable table = progress.looksAhead
                                 ? makeTable(count, progress.standard, makeOutlook(year, days, plan, aliases, today))
                                 : makeTable(count, progress.standard);
    for (const TallyRow& row : table.rows) {
        if (row.isSchoolDays || row.isSchoolEvent)
            continue;
        // Lines start without points and get one per week below; the 合計 row fills total, and every
        // other row appends a new subject.
        ProgressLine line{row.subject, row.standard, row.isTotal, {}, {}};
        (row.isTotal ? progress.total : progress.subjects.emplace_back()) = line;
    }

    // The days counted: the forecast's with a plan (a 休業日's typed days left out, the plan after
    // today), else what is typed.
    const QList<diary::DaySubjects> counted = progress.looksAhead ? forecastDaysOf(year, days, plan, today).days : days;
    // Days outside the year are dropped and the rest sorted, so that the week loop can walk them
    // once with a single index.
    QList<diary::DaySubjects> sorted;
    for (const diary::DaySubjects& day : counted)
        if (year.contains(day.first))
            sorted << day;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Sunday to Saturday, the first week from the year's first day, the last to its last.
    for (QDate end = year.first().addDays(6 - year.first().dayOfWeek() % 7); ; end = end.addDays(7)) {
        progress.weekEnds << std::min(end, year.last());
        if (end >= year.last())
            break;
    }

    QList<ProgressLine*> all;
    for (ProgressLine& line : progress.subjects)
        all << &line;
    all << &progress.total;
    // next only moves forward over sorted, so each day falls into exactly one week.
    qsizetype next = 0;
    for (int week = 0; week < progress.weekEnds.size(); ++week) {
        const QDate end = progress.weekEnds[week];
        QList<diary::DaySubjects> doneDays, aheadDays;
        for (; next < sorted.size() && sorted[next].first <= end; ++next)
            (count.doneThrough.isValid() && sorted[next].first <= count.doneThrough ? doneDays : aheadDays) << sorted[next];
        // A week counts as done once its Sunday (end minus 6) is on or before doneThrough, so
        // todayWeek ends at the last such week.
        const bool doneWeek = count.doneThrough.isValid() && end.addDays(-6) <= count.doneThrough;
        if (doneWeek)
            progress.todayWeek = week;
        for (ProgressLine* line : all) {
            // Carrying the previous value forward keeps the lists cumulative and gives an empty
            // week a flat point.
            line->done << (line->done.isEmpty() ? 0 : line->done.last());
            line->forecast << (line->forecast.isEmpty() ? 0 : line->forecast.last());
        }
        if (!doneDays.isEmpty()) {
            const TallyTable done = makeTable(countLessons(year, doneDays, aliases, today), progress.standard);
            addWeek(progress.subjects, progress.total, done, true);
            // Done days are added to both lines, which keeps the forecast equal to done up to
            // today's week.
            addWeek(progress.subjects, progress.total, done, false);
        }
        if (!aheadDays.isEmpty())
            addWeek(progress.subjects, progress.total,
                    makeTable(countLessons(year, aheadDays, aliases, today), progress.standard), false);
    }
    // Done ends with the week of today.
    for (ProgressLine* line : all)
        line->done.resize(progress.todayWeek + 1);
    return progress;
}

} // namespace corvelle::tally
