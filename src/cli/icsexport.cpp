// `corvelle --ics-export FILE|- [--data-dir DIR]`: the 行事 and 休業日 of the 「行事予定」 sheet of
// data.xls as an iCalendar file (all-day events) for a desktop calendar, to FILE or, with "-", to
// standard output. Reads data.xls once and never writes it.

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/plan/ical.h"
#include "core/plan/sheets.h"

namespace corvelle::cli {

Command icsExportCommand()
{
    Command command;
    command.name = QStringLiteral("ics-export");
    command.values = {{QStringLiteral("FILE"), QStringLiteral("行事予定.ics|-")}};
    command.summary = QStringLiteral("Write the events and days off (行事, 休業日) of data.xls as an iCalendar file to FILE, "
                                     "or - for standard output, and exit; data.xls is not written.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = [](const Invocation& invocation) {
        return planfiles::exportSheet(invocation, invocation.values[0], plan::kCalendarSheet,
                                      [](const std::optional<store::SheetRows>& rows) {
                                          return plan::calendarIcs(rows ? plan::calendarFromRows(*rows) : plan::SchoolCalendar{});
                                      });
    };
    return command;
}

} // namespace corvelle::cli
