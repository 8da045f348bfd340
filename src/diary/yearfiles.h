#pragma once

// The years of a diary folder. data.xls always holds the year in use, so that the teacher's own
// workbooks that read it keep working; every other year lies beside it as data-YYYY.xls, YYYY
// being the calendar year in which that school year begins.

#include "diary/schoolyear.h"
#include "store/diarybook.h"

#include <QList>
#include <QString>

namespace corvelle::diary {

// "data-2025.xls"
QString yearFileName(int startYear);

// The year a workbook holds: the one that contains the date in column 1 of row 2. A workbook
// without a date there (a text that looks like one included) holds the diary's first year,
// 2002.
SchoolYear yearOf(store::DiaryBook& book);
// The same as one access of its own. Throws store::StoreError.
SchoolYear readYear(const store::DiaryStore& store);

// Fills a new workbook: the header row, and from the year's first day to the Saturday of its
// last week the date (column 1) and the weekday (column 3) of each row.
void layOutNewDiary(store::DiaryBook& book, const SchoolYear& year);
// Makes the workbook of `store` for `year` if there is none. Throws store::StoreError.
void createDiaryIfMissing(const store::DiaryStore& store, const SchoolYear& year);

// The years kept in `folder` besides the one in data.xls, from their file names, in order.
QList<int> parkedYears(const QString& folder);

// Makes year `target` the year in use: data.xls becomes data-<its year>.xls and
// data-<target>.xls becomes data.xls, made first if it does not exist. The two renames undo
// each other on failure, and neither ever replaces a file: there are never two files of one
// year, and no file is lost or overwritten. `current` is the year data.xls holds (ignored when
// there is no data.xls). Throws store::StoreError, with every file as it was.
void switchYear(const QString& folder, const SchoolYear& current, int target);

} // namespace corvelle::diary
