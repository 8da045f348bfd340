/*
 * Reads and writes the year's plan sheets through the store. loadPlan reads both sheets in one
 * access and turns each into its model. storePlan lays both models over the sheets as they are
 * held and saves once. carryTimetablesOver copies one workbook's timetable patterns into another's
 * that has none yet.
 */
#include "core/plan/planstore.h"

#include <functional>

namespace corvelle::plan {

YearPlan loadPlan(const store::DiaryStore& store)
{
    store::DiaryBook book = store::open_diary_book(store);
    const std::optional<store::SheetRows> timetable = book.read_sheet(kTimetableSheet);
    const std::optional<store::SheetRows> calendar = book.read_sheet(kCalendarSheet);
    // The book is closed before the rows are parsed, so a TableError from parsing comes with the
    // workbook already closed.
    book.close_diary_book();
    YearPlan plan;
    if (timetable)
        plan.timetables = timetablesFromRows(*timetable);
    if (calendar)
        plan.calendar = calendarFromRows(*calendar);
    return plan;
}

namespace {

// Writes the sheet `name` as `lay` makes it of the sheet as it is (none: no rows).
void storeTable(store::DiaryBook& book, const QString& name, bool empty,
                const std::function<store::SheetRows(const store::SheetRows& held)>& lay)
{
    const std::optional<store::SheetRows> held = book.read_sheet(name);
    // A missing sheet is not added for an empty table.
    if (!held && empty)
        return;
    const store::SheetRows rows = lay(held.value_or(store::SheetRows()));
    // A held sheet is rewritten only when the laid-out rows differ from it; a missing sheet with
    // content is always written.
    if (!held || rows != *held)
        book.write_sheet(name, rows);
}

} // namespace

void storeTimetables(store::DiaryBook& book, const Timetables& timetables)
{
    storeTable(book, kTimetableSheet, timetables == Timetables(), [&](const store::SheetRows& held) {
        // The merged areas let notes merged over the table's columns count as the teacher's rows,
        // which the layout keeps clear.
        return timetableSheet(timetables, held, book.merged_areas(kTimetableSheet));
    });
}

void storeCalendar(store::DiaryBook& book, const SchoolCalendar& calendar)
{
    storeTable(book, kCalendarSheet, calendar == SchoolCalendar(),
               [&](const store::SheetRows& held) { return calendarSheet(calendar, held); });
}

void storePlan(const store::DiaryStore& store, const YearPlan& plan)
{
    store::DiaryBook book = store::open_diary_book(store);
    storeTimetables(book, plan.timetables);
    storeCalendar(book, plan.calendar);
    book.save_diary_book();
    book.close_diary_book();
}

bool carryTimetablesOver(const store::DiaryStore& previous, const store::DiaryStore& next)
{
    Timetables timetables;
    // A previous year that cannot be read or parsed has nothing to carry, so it gives false
    // instead of throwing.
    try {
        store::DiaryBook book = store::open_diary_book(previous);
        const std::optional<store::SheetRows> rows = book.read_sheet(kTimetableSheet);
        book.close_diary_book();
        if (!rows)
            return false;
        timetables = timetablesFromRows(*rows);
    } catch (const store::StoreError&) {
        return false;
    } catch (const TableError&) {
        return false;
    }
    // Choices name days of the previous year, so only the base and patterns carry over.
    timetables.choices.clear(); // days of the year before
    if (timetables.base.isEmpty() && timetables.patterns.isEmpty())
        return false;
    store::DiaryBook book = store::open_diary_book(next);
    // A timetable sheet already holding rows is kept as it is, and nothing is saved.
    if (const std::optional<store::SheetRows> held = book.read_sheet(kTimetableSheet); held && !held->isEmpty())
        return false;
    storeTimetables(book, timetables);
    book.save_diary_book();
    book.close_diary_book();
    return true;
}

} // namespace corvelle::plan
