#pragma once

// The two worksheets of the year's workbook, as tables of cells (also the CSV files' tables):
//
// 「時間割」: row 1 「時限,月,火,水,木,金,土」, rows 2-8 periods 1-7 of the base timetable.
//   Each further pattern follows after an empty row: a row holding only its name in column A,
//   then its own 「時限,月,…,土」 row and seven rows. The days and weeks that run a pattern
//   follow last, after an empty row: a row 「日課の指定」, a row 「開始日,終了日,日課」 and one
//   row per choice (two date cells and the pattern's name; a week is its Monday to Saturday).
//   The reader finds these parts by their shape, never by a text a teacher types: a pattern's
//   name is the row above its 「時限,月,…」 row, whatever it says, and the choices are the rows
//   under 「開始日,…,日課」 up to an empty row followed by a line in column A alone (a note).
//   Other rows between and below the parts (a teacher's note) are not the table's.
// 「行事予定」: row 1 「開始日,終了日,種別,内容,曜日,時限数」, then one row per entry: date cells,
//   the kind's name, the text, 「月」..「日」 or nothing, a number or nothing.
//
// The table of either sheet lies in its first columns (A-G, A-F). A teacher may keep anything
// beside it and below it (a 備考 column, formulas, notes): timetableSheet and calendarSheet lay a
// table over a sheet as it is and leave all that where it was.

#include "core/diary/schoolyear.h"
#include "core/plan/timetable.h"
#include "core/store/diarybook.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace corvelle::plan {

inline const QString kTimetableSheet = QStringLiteral("時間割");
inline const QString kCalendarSheet = QStringLiteral("行事予定");

// A table that cannot be read. `line` is its 1-based row (a CSV file's line); message() says in
// Japanese which row and what is wrong.
class TableError : public std::runtime_error {
public:
    TableError(int line, const QString& message);
    int line() const { return m_line; }
    const QString& message() const { return m_message; }

private:
    int m_line;
    QString m_message;
};

// The columns each table takes: 時限 and Monday..Saturday; 開始日..時限数.
inline constexpr int kTimetableColumns = 1 + kWeekdays;
inline constexpr int kCalendarColumns = 6;

// Words the 「時間割」 sheet gives a meaning (its heads and titles): no pattern is named so, lest
// the sheet read as something else in a spreadsheet or in an older Corvelle.
bool isTitleOfTimetableSheet(const QString& name);

// What a table is held to beyond its own form. A worksheet is read as it is: the teacher's notes
// beside and below its tables are no part of them, and a pattern it holds may bear a title's
// words. A file to import must hold the table and nothing else, its dates within the year it
// goes into.
struct TableChecks {
    // The timetable's rows and columns are all there is: a cell right of 土 (a 日 column), a row
    // that belongs to no table (an 8th period) is refused by its line instead of being left out,
    // and so is a pattern named after one of the sheet's titles (isTitleOfTimetableSheet).
    bool nothingElse = false;
    // Every date lies in this year: the days that choose a pattern, the calendar's entries.
    std::optional<diary::SchoolYear> year;
};

// 「日付が年度（2026/04/01〜2027/03/31）の外です。」 when `first`..`last` does not lie wholly in
// `year`; empty when it does. What the timetable window and the imports say alike.
QString outsideYear(QDate first, QDate last, const diary::SchoolYear& year);

store::SheetRows timetableRows(const Timetables& timetables);
// Throws TableError.
Timetables timetablesFromRows(const store::SheetRows& rows, const TableChecks& checks = {});

store::SheetRows calendarRows(const SchoolCalendar& calendar);
// Throws TableError; nothing is taken unless every row reads.
SchoolCalendar calendarFromRows(const store::SheetRows& rows, const TableChecks& checks = {});

// The sheet `held` (a sheet's rows as read, empty for a new sheet) with `timetables` as its
// table: the rows the table held before give way to it; every other cell (other columns,
// rows a teacher wrote between or below the table's parts) is as it was. The table's parts go
// from the top down, each after an empty row, past the teacher's rows rather than over them. A
// table's cell that already shows the same value keeps its cell (a formula stays a formula),
// and `held` comes back whole when its table equals `timetables`. A sheet whose table does not
// read gives way in all its rows' first columns. `merged` are the sheet's merged areas: rows
// under a teacher's merged note are the teacher's too.
store::SheetRows timetableSheet(const Timetables& timetables, const store::SheetRows& held,
                                const QList<store::SheetArea>& merged = {});
// The same for 「行事予定」: the table takes columns A-F of every row it had and has; the columns
// beyond are as they were.
store::SheetRows calendarSheet(const SchoolCalendar& calendar, const store::SheetRows& held);

// A date as a cell or a CSV field gives it: a date cell, 2026-04-06 or 2026/4/6.
using store::dateOfCell;

} // namespace corvelle::plan
