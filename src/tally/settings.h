#pragma once

// The teacher's tally choices, kept in the program's own settings file: the school and grade
// counted, and the alias table (lessons.h). The window and the command line read them alike.

#include "tally/lessons.h"
#include "tally/standard.h"

#include <QSettings>

#include <memory>

namespace corvelle::tally {

// The settings where the tally keeps the teacher's choices (the program's own settings file).
std::unique_ptr<QSettings> openSettings();

struct GradeChoice {
    SchoolType school = SchoolType::Elementary;
    int grade = 1;
};

// The kept school and grade; an unknown school is the elementary school, a grade outside the
// school's grades is brought to the nearest one.
GradeChoice keptGrade(const QSettings& settings);
void keepGrade(QSettings& settings, GradeChoice choice);

} // namespace corvelle::tally
