#pragma once

// The school year, the day index and the layout of a diary row: the one place that says how a
// date becomes a worksheet row and which column holds which field.

#include <QDate>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace corvelle::store {

// A value that does not fit a signed 16-bit integer.
class Int16Overflow : public std::range_error {
public:
    using std::range_error::range_error;
};

// Rounds to the nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4), and checks the
// range -32768..32767. Throws Int16Overflow.
std::int16_t to_int16(double value);

// One school year. Day index 0 is the origin (a Sunday); the year's days are 1..lastIndex().
struct SchoolYear {
    QDate origin;  // day index 0, worksheet row 1 (no day of the year)
    QDate first;   // day index 1, row 2
    QDate last;    // the year's last day
    QDate after;   // the day after the year

    // The year this program keeps: 2002-04-01 to 2003-03-31, origin 2002-03-31.
    static const SchoolYear& current();

    bool contains(QDate date) const { return date >= first && date <= last; }
    // The nearest day of the year (a date before it gives the first day, after it the last).
    QDate clamp(QDate date) const;
    std::int16_t lastIndex() const;
};

// Whole days from the school year's origin to the date, as a 16-bit index. Throws Int16Overflow.
std::int16_t day_index_of(QDate date, const SchoolYear& year = SchoolYear::current());
// The date of a day index.
QDate date_of_index(int index, const SchoolYear& year = SchoolYear::current());
// Worksheet row (1-based) of a day index: index + 1.
int diary_row_of(int index);
// The date of year/month/day, months and days outside their range rolling over:
// (2002, 13, 1) -> 2003-01-01, (2003, 0, 1) -> 2002-12-01, (2002, 4, 31) -> 2002-05-01,
// (2002, 4, 0) -> 2002-03-31.
QDate compose_date(int year, int month, int day);
// Sunday = 1 .. Saturday = 7.
int weekday_of(QDate date);
int year_of(QDate date);
int month_of(QDate date);
int day_of(QDate date);

// Columns of a diary row (1-based, as the worksheet counts them).
namespace column {
inline constexpr int kSchedule = 2;     // the day's planned schedule
inline constexpr int kFirstSubject = 4; // period 1's subject; period p in kFirstSubject + p - 1
inline constexpr int kFirstContent = 11; // period 1's lesson content
inline constexpr int kImpressions = 18;
inline constexpr int kAttendance = 19;  // the first column after the diary record
inline constexpr int kPeriods = 7;

constexpr int period_subject(int period) { return kFirstSubject + period - 1; }
constexpr int period_content(int period) { return kFirstContent + period - 1; }
} // namespace column

} // namespace corvelle::store
