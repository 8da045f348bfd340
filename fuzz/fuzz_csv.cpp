// libFuzzer target for the CSV readers: any bytes either read as a timetable or a calendar or are
// refused with TableError; what reads is written as CSV again and reads back the same, and a
// calendar that reads becomes iCalendar.

#include "plan/csv.h"
#include "plan/ical.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace corvelle::plan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const SchoolCalendar calendar = readCalendarCsv(bytes);
        if (readCalendarCsv(calendarCsv(calendar)) != calendar)
            std::abort(); // written and read again, the calendar changed
        if (calendarIcs(calendar).isEmpty())
            std::abort();
    } catch (const TableError&) {
    }
    try {
        const Timetables timetables = readTimetableCsv(bytes);
        if (readTimetableCsv(timetableCsv(timetables)) != timetables)
            std::abort(); // written and read again, the timetables changed
    } catch (const TableError&) {
    }
    return 0;
}
