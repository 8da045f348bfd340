#pragma once

// What the plan windows share: reading and storing the year's plan with the teacher told of a
// failure, and the standard questions.

#include "core/diary/diary.h"
#include "gui/look/calendar.h"
#include "core/plan/timetable.h"

#include <QString>

class QWidget;

namespace corvelle::planwin {

// Reads the plan of `diary`'s workbook into `plan`. False when it could not (the teacher told).
bool readPlan(QWidget* parent, const diary::Diary& diary, plan::YearPlan& plan);
// Stores `plan` (one access, one save). False when it could not (the teacher told).
bool writePlan(QWidget* parent, const diary::Diary& diary, const plan::YearPlan& plan);

// The entries of `calendar` as the calendars and the day labels show them: every entry by its
// 内容, and a 休業日, 行事 or 短縮 without one by its kind.
look::SchoolDayNotes schoolDayNotes(const plan::SchoolCalendar& calendar);
// Those of `plan`'s calendar, and the 日課 pattern each day chosen for one runs.
look::SchoolDayNotes schoolDayNotes(const plan::YearPlan& plan);
// Those of `diary`'s workbook, read once per workbook while the program runs (the program holds
// the diary, so only the plan windows change it; their stores read it again). Empty when the
// plan cannot be read: the calendars then show the national holidays only.
const look::SchoolDayNotes& schoolDaysOf(const diary::Diary& diary);
// Those schoolDaysOf has read (or a plan window stored) for `diary`'s workbook, without reading
// it: for a window whose load reads nothing but its own days.
const look::SchoolDayNotes& knownSchoolDays(const diary::Diary& diary);
// What schoolDaysOf gives for `diary`'s workbook from now on: its plan as just stored or read.
void rememberSchoolDays(const diary::Diary& diary, const plan::YearPlan& plan);
// The same when only the calendar is at hand (no day then runs a pattern).
void rememberSchoolDays(const diary::Diary& diary, const plan::SchoolCalendar& calendar);
// Makes schoolDaysOf read the workbooks again.
void forgetSchoolDays();

bool askYesNo(QWidget* parent, const QString& question);
// Leaving a plan window that shows changes not stored (Escape, キャンセル, the close box):
// 保存 stores them and closes, 破棄 closes without them, 戻る (and Escape) stays.
enum class LeaveChoice { Save, Discard, Stay };
LeaveChoice askLeaveChanged(QWidget* parent, const QString& what);
void tellInfo(QWidget* parent, const QString& text);
// What 時間割から and 前週をコピー tell when they filled no box.
void tellNothingFilled(QWidget* parent);
void tellNothingCopied(QWidget* parent, bool firstWeekOfYear);

} // namespace corvelle::planwin
