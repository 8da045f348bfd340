// libFuzzer target for the CSV readers: any bytes either read as a timetable or a calendar or are
// refused with TableError; what reads is written as CSV again and reads back the same, with no
// field a spreadsheet would take for a formula, and a calendar that reads becomes iCalendar.
// Read for a school year as the imports do, a table holds no day outside it.

#include "core/plan/csv.h"
#include "core/plan/ical.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace corvelle::plan;

namespace {

const corvelle::diary::SchoolYear kYear = corvelle::diary::SchoolYear::starting(2026);

// No field of a written file begins as a formula does.
void checkWritten(const QByteArray& csv)
{
    for (const QStringList& row : parseCsv(decodeCsv(csv)).rows)
        for (const QString& field : row)
            if (!field.isEmpty() && QStringView(u"=+-@\t\r").contains(field.front()))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const SchoolCalendar calendar = readCalendarCsv(bytes);
        const QByteArray written = calendarCsv(calendar);
        checkWritten(written);
        if (readCalendarCsv(written) != calendar)
            std::abort(); // written and read again, the calendar changed
        if (calendarIcs(calendar).isEmpty())
            std::abort();
        for (const CalendarEntry& e : readCalendarCsv(bytes, kYear).entries)
            if (!kYear.contains(e.first) || !kYear.contains(e.last))
                std::abort();
    } catch (const TableError&) {
    }
    try {
        const Timetables timetables = readTimetableCsv(bytes);
        const QByteArray written = timetableCsv(timetables);
        checkWritten(written);
        if (readTimetableCsv(written) != timetables)
            std::abort(); // written and read again, the timetables changed
        for (const PatternChoice& c : readTimetableCsv(bytes, kYear).choices)
            if (!kYear.contains(c.first) || !kYear.contains(c.last))
                std::abort();
    } catch (const TableError&) {
    }
    return 0;
}
