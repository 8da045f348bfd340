// `corvelle --timetable-import FILE [--data-dir DIR]`: the timetable CSV file (the 「時間割」
// sheet's table: 「時限,月,火,水,木,金,土」 and seven rows, further patterns after it; UTF-8 or
// Shift_JIS) becomes the table of the 「時間割」 sheet of data.xls (the teacher's own rows and
// columns beside it stay). Nothing is taken unless every row reads, the file holds nothing but
// the tables (no 8th period, no 日 column), every day that chooses a pattern lies in the diary's
// year and no pattern is named after one of the sheet's headings (日課の指定, 時限…); else the
// line is named.
// Writes data.xls: holds the diary, one save with the day's backup.

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/plan/csv.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"

namespace corvelle::cli {

Command timetableImportCommand()
{
    Command command;
    command.name = QStringLiteral("timetable-import");
    command.values = {{QStringLiteral("FILE"), QStringLiteral("時間割.csv")}};
    command.summary = QStringLiteral("Read the timetable (時間割) from a CSV file (UTF-8 or Shift_JIS) into data.xls, and "
                                     "exit. Writes data.xls (with the day's backup); refused while Corvelle or a "
                                     "spreadsheet has the diary open.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = [](const Invocation& invocation) {
        return planfiles::importSheet(invocation, invocation.values[0], plan::kTimetableSheet,
                                      [](const QByteArray& csv, const diary::SchoolYear& year, QString& done) -> planfiles::StoreTable {
                                          const plan::Timetables timetables = plan::readTimetableCsv(csv, year);
                                          done = QStringLiteral("時間割を読み込みました（基本の時間割と日課 %1 個）。")
                                                     .arg(timetables.patterns.size());
                                          return [timetables](store::DiaryBook& book) { plan::storeTimetables(book, timetables); };
                                      });
    };
    return command;
}

} // namespace corvelle::cli
