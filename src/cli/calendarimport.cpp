// `corvelle --calendar-import FILE [--data-dir DIR]`: the school calendar CSV file (the columns
// 「開始日,終了日,種別,内容,曜日,時限数」, UTF-8 or Shift_JIS) becomes the table of the 「行事予定」
// sheet of data.xls (columns A-F; what the teacher keeps in the columns beyond stays). A row that
// cannot be read or lies outside the diary's year is named by its line, and then nothing is taken.
// Writes data.xls: holds the diary, one save with the day's backup.

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/plan/csv.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"

namespace corvelle::cli {

Command calendarImportCommand()
{
    Command command;
    command.name = QStringLiteral("calendar-import");
    command.values = {{QStringLiteral("FILE"), QStringLiteral("行事予定.csv")}};
    command.summary = QStringLiteral("Read the school calendar (行事予定: 休業日, 行事, 曜日変更, 短縮, 授業日) from a CSV "
                                     "file (UTF-8 or Shift_JIS) into data.xls, and exit. Writes data.xls (with the day's "
                                     "backup); refused while Corvelle or a spreadsheet has the diary open.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = [](const Invocation& invocation) {
        return planfiles::importSheet(invocation, invocation.values[0], plan::kCalendarSheet,
                                      [](const QByteArray& csv, const diary::SchoolYear& year, QString& done) -> planfiles::StoreTable {
                                          const plan::SchoolCalendar calendar = plan::readCalendarCsv(csv, year);
                                          done = QStringLiteral("行事予定を %1 件読み込みました。").arg(calendar.entries.size());
                                          return [calendar](store::DiaryBook& book) { plan::storeCalendar(book, calendar); };
                                      });
    };
    return command;
}

} // namespace corvelle::cli
