#pragma once

// The class a year's diary is kept for — its school (小学校, 中学校) and grade — in a small block
// of the 「時間割」 sheet, to the right of the base timetable's head (column H stays empty):
//
//   I1 「学校」   J1 小学校
//   I2 「学年」   J2 5
//
// These four cells are the program's own. A write of the class changes only them, and never
// when they hold something else of the teacher's; a write of the timetable (storePlan, the
// timetable's import) keeps them as they are. What they mean is the tally's (core/tally/settings.h):
// here they are texts.

#include "core/store/diarybook.h"

#include <QString>

#include <optional>

namespace corvelle::plan {

struct ClassCells {
    QString school; // as written: 小学校
    QString grade;  // as written: 5
    friend bool operator==(const ClassCells&, const ClassCells&) = default;
};

// The block as `rows` (the 「時間割」 sheet) hold it; nothing when its labels are not there.
std::optional<ClassCells> classCellsOf(const store::SheetRows& rows);

// `rows` with the block holding `cells` (a grade that is a number as a number cell), every other
// cell as it was; nothing when the block's cells hold something that is not the block.
std::optional<store::SheetRows> withClassCells(store::SheetRows rows, const ClassCells& cells);

// `rows`, about to be written over the sheet `held`, with the block `held` has (if it has one).
store::SheetRows keepingClassCells(const std::optional<store::SheetRows>& held, store::SheetRows rows);

} // namespace corvelle::plan
