// `corvelle --calendar-export FILE|- [--data-dir DIR]`: the 「行事予定」 sheet of data.xls as a CSV
// file (UTF-8 with a byte-order mark), to FILE or, with "-", to standard output. Reads data.xls
// once and never writes it.

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/plan/csv.h"
#include "core/plan/sheets.h"

namespace corvelle::cli {

Command calendarExportCommand()
{
    Command command;
    command.name = QStringLiteral("calendar-export");
    command.values = {{QStringLiteral("FILE"), QStringLiteral("行事予定.csv|-")}};
    command.summary = QStringLiteral("Write the school calendar (行事予定) of data.xls as CSV (UTF-8 with BOM) to FILE, or - "
                                     "for standard output, and exit; data.xls is not written.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = [](const Invocation& invocation) {
        return planfiles::exportSheet(invocation, invocation.values[0], plan::kCalendarSheet,
                                      [](const std::optional<store::SheetRows>& rows) {
                                          return plan::calendarCsv(rows ? plan::calendarFromRows(*rows) : plan::SchoolCalendar{});
                                      });
    };
    return command;
}

} // namespace corvelle::cli
