#pragma once

// The timetable and the calendar as CSV files: the sheets' tables (sheets.h), one row a line.
// Read: UTF-8 with or without a byte-order mark, or Shift_JIS (CP932, what a Japanese
// spreadsheet writes by default), told apart by whether the bytes are valid UTF-8; dates as
// 2026-04-06 or 2026/4/6. Nothing is taken unless every row reads: a row that does not is a
// TableError naming its line, and so is a file without the table's first row (an empty file
// among them). Written: UTF-8 with a byte-order mark, CR LF line ends. A field a spreadsheet
// would take for a formula (one beginning with = + - @, a TAB or a CR) is written after an
// apostrophe, so that it shows as text; so is one beginning with an apostrophe. Reading takes
// that apostrophe off again: every text reads back as it was written.

#include "core/plan/sheets.h"
#include "core/plan/timetable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace corvelle::plan {

// The limits of what is read: a table larger than these is no timetable or calendar, and is
// refused before it is read (bytes) or as soon as it passes them (rows, fields: what a worksheet
// holds).
inline constexpr qsizetype kMaxCsvBytes = 8 * 1024 * 1024;
inline constexpr int kMaxCsvRows = 65536;
inline constexpr int kMaxCsvFields = 256;
// All fields together: as many as a worksheet's rows of the widest table (eight columns) hold.
// Each field read costs some 100 bytes of memory.
inline constexpr int kMaxCsvCells = kMaxCsvRows * 8;

// The bytes of a CSV file. Throws TableError (line 0) for a file that cannot be read or is larger
// than kMaxCsvBytes (read no further than that, whatever the file is).
QByteArray readCsvFile(const QString& path);

// The text of a CSV file's bytes. Throws TableError for more than kMaxCsvBytes (line 0); naming
// the line, for a NUL byte (no text file holds one), for bytes neither UTF-8 nor CP932, and for
// bytes that are not UTF-8 after a UTF-8 byte-order mark.
QString decodeCsv(const QByteArray& bytes);

// Fields of each record and the line each record starts on (a quoted field may hold line
// breaks). Throws TableError for a quote left open, and for more than kMaxCsvRows records,
// kMaxCsvFields fields in one or kMaxCsvCells in all.
struct CsvTable {
    QList<QStringList> rows;
    QList<int> lines;
};
CsvTable parseCsv(const QString& text);

// A file holds the table and nothing else (TableChecks::nothingElse); with `year`, its dates lie
// in that year (the choices of days, the calendar's entries).
Timetables readTimetableCsv(const QByteArray& bytes, const std::optional<diary::SchoolYear>& year = {});
SchoolCalendar readCalendarCsv(const QByteArray& bytes, const std::optional<diary::SchoolYear>& year = {});
QByteArray timetableCsv(const Timetables& timetables);
QByteArray calendarCsv(const SchoolCalendar& calendar);

} // namespace corvelle::plan
