#pragma once

// The years of a diary folder. data.xls always holds the year in use, so that the teacher's own
// workbooks that read it keep working; every other year lies beside it as data-YYYY.xls, YYYY
// being the calendar year in which that school year begins.

#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QList>
#include <QString>

#include <functional>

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
//
// Before the first rename a note of the switch (".data.xls.year-switch": from which year to
// which) is written and flushed to disk; it goes once the switch is done. A switch cut short
// by a kill or a power cut between the renames is thus finished at the next start.
// `betweenRenames`, for tests, is called between the two renames.
void switchYear(const QString& folder, const SchoolYear& current, int target,
                const std::function<void()>& betweenRenames = {});

// ".data.xls.year-switch"
QString switchNoteName();

// At start, before data.xls is opened or made (with the folder's lock held): a switch cut short
// between its renames (no data.xls) is finished, or rolled back where its new year's file is
// not there; without a note, a year file of `yearToMake`, the year a new diary would be made
// for, becomes data.xls again rather than a new, empty diary being laid out beside it. Gives
// what was done, for the teacher; empty when nothing was to do. Throws store::StoreError when
// a rename fails, with every file as it was.
QString finishCutShortSwitch(const QString& folder, int yearToMake);

} // namespace corvelle::diary
