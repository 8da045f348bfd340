// `corvelle --timetable-export FILE|- [--data-dir DIR]`: the 「時間割」 sheet of data.xls as a CSV
// file (UTF-8 with a byte-order mark), to FILE or, with "-", to standard output. Reads data.xls
// once and never writes it; an empty timetable when the diary has none.

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/plan/csv.h"
#include "core/plan/sheets.h"

namespace corvelle::cli {

Command timetableExportCommand()
{
    Command command;
    command.name = QStringLiteral("timetable-export");
    command.values = {{QStringLiteral("FILE"), QStringLiteral("時間割.csv|-")}};
    command.summary = QStringLiteral("Write the timetable (時間割) of data.xls as CSV (UTF-8 with BOM) to FILE, or - for "
                                     "standard output, and exit; data.xls is not written.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = [](const Invocation& invocation) {
        return planfiles::exportSheet(invocation, invocation.values[0], plan::kTimetableSheet,
                                      [](const std::optional<store::SheetRows>& rows) {
                                          return plan::timetableCsv(rows ? plan::timetablesFromRows(*rows) : plan::Timetables{});
                                      });
    };
    return command;
}

} // namespace corvelle::cli
