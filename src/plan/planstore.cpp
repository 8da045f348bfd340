/*
 * Reads and writes the year plan, meaning the timetable sheet and the calendar sheet of the
 * diary's workbook, and carries timetables into a new year's workbook. Each function opens the
 * book, does its reads or writes, and closes it. Parse errors (TableError) and store errors
 * (StoreError) from loadPlan and storePlan go to the caller. carryTimetablesOver turns a failure
 * in reading the previous year into false.
 */
#include "plan/planstore.h"

#include "plan/yearclass.h"

namespace corvelle::plan {

YearPlan loadPlan(const store::DiaryStore& store)
{
    store::DiaryBook book = store::open_diary_book(store);
    // Both sheets are read before the book is closed; parsing happens afterwards, so a TableError
    // never leaves the book open.
    const std::optional<store::SheetRows> timetable = book.read_sheet(kTimetableSheet);
    const std::optional<store::SheetRows> calendar = book.read_sheet(kCalendarSheet);
    book.close_diary_book();
    YearPlan plan;
    // A sheet that is not there leaves that part of the plan at its default.
    if (timetable)
        plan.timetables = timetablesFromRows(*timetable);
    if (calendar)
        plan.calendar = calendarFromRows(*calendar);
    return plan;
}

void storePlan(const store::DiaryStore& store, const YearPlan& plan)
{
    store::DiaryBook book = store::open_diary_book(store);
    // The class of the year (yearclass.h) stays beside the timetable.
    book.write_sheet(kTimetableSheet, keepingClassCells(book.read_sheet(kTimetableSheet), timetableRows(plan.timetables)));
    book.write_sheet(kCalendarSheet, calendarRows(plan.calendar));
    book.save_diary_book();
    book.close_diary_book();
}

bool carryTimetablesOver(const store::DiaryStore& previous, const store::DiaryStore& next)
{
    Timetables timetables;
    // Only reading the previous year is guarded; a failure opening or writing the next year's
    // store reaches the caller.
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
    timetables.choices.clear(); // days of the year before
    // A previous year without any filled timetable has nothing worth carrying over.
    if (timetables.base.isEmpty() && timetables.patterns.isEmpty())
        return false;
    store::DiaryBook book = store::open_diary_book(next);
    // A next year that already has timetable rows is never overwritten; only a missing or empty
    // sheet is filled.
    if (const std::optional<store::SheetRows> held = book.read_sheet(kTimetableSheet); held && !held->isEmpty())
        return false;
    book.write_sheet(kTimetableSheet, timetableRows(timetables));
    book.save_diary_book();
    book.close_diary_book();
    return true;
}

} // namespace corvelle::plan
