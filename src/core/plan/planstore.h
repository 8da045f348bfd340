#pragma once

// The year's plan in the year's workbook: the sheets 「時間割」 and 「行事予定」 beside the diary's
// sheet1, read and written through the store (the lock of other programs, the day's backup, the
// atomic save). A store writes only the cells of these two sheets' tables that change (sheets.h:
// what a teacher keeps beside and below a table stays); sheet1 and every other sheet come
// through as they were, and a plan equal to the one held leaves the file untouched.

#include "core/plan/sheets.h"
#include "core/plan/timetable.h"
#include "core/store/diarybook.h"

namespace corvelle::plan {

// The plan the workbook holds (empty where a sheet is missing). Throws store::StoreError for the
// workbook, TableError for a sheet that does not read.
YearPlan loadPlan(const store::DiaryStore& store);
// Stores both sheets in one access and one save. Throws store::StoreError.
void storePlan(const store::DiaryStore& store, const YearPlan& plan);
// Within an access the caller opened: one sheet's table laid over the sheet as it is (sheets.h),
// without the save. A sheet that is not there is added only for a table with something in it;
// one that would come out as it is is not written. Throws store::StoreError.
void storeTimetables(store::DiaryBook& book, const Timetables& timetables);
void storeCalendar(store::DiaryBook& book, const SchoolCalendar& calendar);
// A new school year's first file starts with the timetables of the year before (its patterns,
// not its days): copies them from `previous` into `next` unless `next` has a timetable already.
// Returns whether it copied. A previous year without a readable timetable copies nothing.
bool carryTimetablesOver(const store::DiaryStore& previous, const store::DiaryStore& next);

} // namespace corvelle::plan
