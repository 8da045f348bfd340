#pragma once

// What the plan windows share: reading and storing the year's plan with the teacher told of a
// failure (a store is remembered as the school calendar the windows show, core/plan/schooldays.h).

#include "core/diary/diary.h"
#include "core/plan/timetable.h"

#include <QString>

class QWidget;

namespace corvelle::planwin {

// Reads the plan of `diary`'s workbook into `plan`. False when it could not (the teacher told).
bool readPlan(QWidget* parent, const diary::Diary& diary, plan::YearPlan& plan);
// Stores `plan` (one access, one save). False when it could not (the teacher told).
bool writePlan(QWidget* parent, const diary::Diary& diary, const plan::YearPlan& plan);

void tellInfo(QWidget* parent, const QString& text);

} // namespace corvelle::planwin
