#pragma once

// The school year (年度), the day index and the layout of a diary row: the one place that says
// how a date becomes a worksheet row and which column holds which field.

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace corvelle::diary {

// A value that does not fit a signed 16-bit integer.
class Int16Overflow : public std::range_error {
public:
    using std::range_error::range_error;
};

// Rounds to the nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4), and checks the
// range -32768..32767. Throws Int16Overflow.
std::int16_t to_int16(double value);

// One school year: 1 April to 31 March, 365 or 366 days. Day index 0 is the 31 March before it
// (worksheet row 1, no day of the year); its days are 1..lastIndex().
class SchoolYear {
public:
    // The year whose 1 April falls in calendar year `startYear`.
    static SchoolYear starting(int startYear);
    // The year that holds `date`.
    static SchoolYear containing(QDate date);
    // The diary's own year before it kept more than one: 2002-04-01 to 2003-03-31. A workbook
    // that does not say its year holds this one.
    static SchoolYear legacy() { return starting(kLegacyStartYear); }
    static constexpr int kLegacyStartYear = 2002;
    // The years a diary may hold (the calendars and the holiday rules go no further).
    static constexpr int kEarliestStartYear = 2000;
    static constexpr int kLatestStartYear = 2098;

    int startYear() const { return m_startYear; }
    QDate origin() const { return first().addDays(-1); } // day index 0
    QDate first() const { return QDate(m_startYear, 4, 1); }
    QDate last() const { return QDate(m_startYear + 1, 3, 31); }
    QDate after() const { return QDate(m_startYear + 1, 4, 1); }
    int days() const { return static_cast<int>(first().daysTo(after())); }

    bool contains(QDate date) const { return date >= first() && date <= last(); }
    // The nearest day of the year (a date before it gives the first day, after it the last).
    QDate clamp(QDate date) const;
    std::int16_t lastIndex() const { return static_cast<std::int16_t>(days()); }
    // "2026年度"
    QString caption() const;

    friend bool operator==(const SchoolYear&, const SchoolYear&) = default;

private:
    explicit SchoolYear(int startYear) : m_startYear(startYear) {}
    int m_startYear;
};

// Whole days from the year's origin to the date, as a 16-bit index. Throws Int16Overflow.
std::int16_t day_index_of(QDate date, const SchoolYear& year);
// The date of a day index.
QDate date_of_index(int index, const SchoolYear& year);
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
// The Sunday that begins the week of `date`.
QDate sunday_of(QDate date);
// The Monday of the diary's week of `date`. The diary's weeks run Sunday to Saturday (the week
// window, the printed week, the 週案 view), so a Sunday belongs to the Monday after it. The week
// fields' key, the PDF of the printed week and the 提出 file are named by it.
QDate monday_of(QDate date);
// "12月12日（土）"
QString dayCaption(QDate date);

// Columns of a diary row (1-based, as the worksheet counts them).
namespace column {
inline constexpr int kDate = 1;         // written once, when a new diary is made; never read for a day
inline constexpr int kSchedule = 2;     // the day's planned schedule
inline constexpr int kWeekday = 3;      // written once, when a new diary is made
inline constexpr int kFirstSubject = 4; // period 1's subject; period p in kFirstSubject + p - 1
inline constexpr int kFirstContent = 11; // period 1's lesson content
inline constexpr int kImpressions = 18;
inline constexpr int kAttendance = 19;  // the first column after the diary record
inline constexpr int kPeriods = 7;

constexpr int period_subject(int period) { return kFirstSubject + period - 1; }
constexpr int period_content(int period) { return kFirstContent + period - 1; }
} // namespace column

// Where a school year's days lie in the worksheet: row = day index + 1. Row 1 is the header and
// belongs to no day. Days after the year still have rows (the week of the last day reaches
// them); days before the first have none.
class RowLayout {
public:
    explicit RowLayout(SchoolYear year) : m_year(year) {}
    const SchoolYear& year() const { return m_year; }
    // The row of a date from the first day on; nothing before the first day.
    std::optional<int> rowOf(QDate date) const;
    // The rows a new diary lays out: the first day to the Saturday of the last day's week.
    QDate lastLaidOut() const;

private:
    SchoolYear m_year;
};

} // namespace corvelle::diary
