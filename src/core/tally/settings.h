#pragma once

// The teacher's tally choices, kept in the program's own settings file: the school and grade
// counted, and the alias table (lessons.h). The window and the command line read them alike.
//
// The school and grade are the class's, so each year's workbook keeps its own (beside the
// timetable: core/plan/yearclass.h); the settings keep the last one chosen, which is what a year
// without one is first offered.

#include "core/tally/lessons.h"
#include "core/store/diarybook.h"
#include "core/tally/standard.h"

#include <QSettings>

#include <memory>
#include <optional>

namespace corvelle::tally {

// The settings where the tally keeps the teacher's choices (the program's own settings file).
std::unique_ptr<QSettings> openSettings();

struct GradeChoice {
    SchoolType school = SchoolType::Elementary;
    int grade = 1;
    friend bool operator==(const GradeChoice&, const GradeChoice&) = default;
};
// "小学校 5年"
QString gradeCaption(GradeChoice choice);

// The kept school and grade; an unknown school is the elementary school, a grade outside the
// school's grades is brought to the nearest one.
GradeChoice keptGrade(const QSettings& settings);
void keepGrade(QSettings& settings, GradeChoice choice);

// The year's class as the 「時間割」 sheet's rows hold it: nothing when the sheet has none, or one
// whose school is not 小学校 or 中学校 or whose grade the school does not have ("5" and "5年" read).
std::optional<GradeChoice> yearGradeOf(const std::optional<store::SheetRows>& timetableRows);
// Within an access the caller opened.
std::optional<GradeChoice> readYearGrade(store::DiaryBook& book);
// One access, read only. Throws store::StoreError.
std::optional<GradeChoice> readYearGrade(const store::DiaryStore& store);
// Writes the year's class in one access and one save: only the class's cells, and nothing at all
// when the workbook holds this class already. Throws store::StoreError, also when those cells
// hold something else of the teacher's (then nothing is written).
void storeYearGrade(const store::DiaryStore& store, GradeChoice choice);
// What to count with: the year's class when the workbook holds one, else the kept choice.
GradeChoice gradeToCount(const std::optional<GradeChoice>& yearGrade, const QSettings& settings);

} // namespace corvelle::tally
