#pragma once

// The school calendar as the windows show it, day by day: what falls on a day (a 休業日, a 行事,
// 短縮), and the 日課 pattern the day runs. The windows' calendars and day labels read it for
// every day they show, so it is kept per workbook while the program runs instead of being read
// with every load.

#include "core/diary/diary.h"
#include "core/plan/timetable.h"

#include <QDate>
#include <QMap>
#include <QString>

namespace corvelle::plan {

// A day of the school calendar: `text` names what falls on the day (several joined by 「・」),
// `closed` marks a 休業日, `pattern` the 日課 the day runs when it is not the base timetable
// (「短縮日課」).
struct SchoolDayNote {
    QString text;
    bool closed = false;
    QString pattern;
    friend bool operator==(const SchoolDayNote&, const SchoolDayNote&) = default;
};
using SchoolDayNotes = QMap<QDate, SchoolDayNote>;

// The entries of `calendar`: every entry by its 内容, and a 休業日, 行事 or 短縮 without one by
// its kind. An entry longer than a year is noted for a year at most.
SchoolDayNotes schoolDayNotes(const SchoolCalendar& calendar);
// Those of `plan`'s calendar, and the 日課 pattern each day chosen for one runs.
SchoolDayNotes schoolDayNotes(const YearPlan& plan);

// Those of `diary`'s workbook, read once per workbook while the program runs (the program holds
// the diary, so only the plan windows change it, and their stores remember what they stored).
// Empty when the plan cannot be read: the calendars then show the national holidays only; a
// workbook that could not be read at all is read again next time.
const SchoolDayNotes& schoolDaysOf(const diary::Diary& diary);
// Those schoolDaysOf has read (or a store remembered) for `diary`'s workbook, without reading
// it: for a window whose load reads nothing but its own days.
const SchoolDayNotes& knownSchoolDays(const diary::Diary& diary);
// What schoolDaysOf gives for `diary`'s workbook from now on: its plan as just stored or read.
void rememberSchoolDays(const diary::Diary& diary, const YearPlan& plan);
// Makes schoolDaysOf read the workbooks again (data.xls holds another year now).
void forgetSchoolDays();

} // namespace corvelle::plan
