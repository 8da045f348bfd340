/*
 * Maps dates to school-year day indexes and worksheet rows and back. Index 0 is the 31 March
 * before 1 April, so the first day is index 1 and row 2. Weekdays count Sunday as 1, and sunday_of
 * and monday_of build Sunday-to-Saturday weeks on that count.
 */
#include "core/diary/schoolyear.h"

#include <cmath>
#include <string>

namespace corvelle::diary {

std::int16_t to_int16(double value)
{
    if (!std::isfinite(value))
        throw Int16Overflow("not a finite number");
    // nearbyint rounds halves to even in the default rounding mode.
    const double rounded = std::nearbyint(value);
    if (rounded < -32768.0 || rounded > 32767.0)
        throw Int16Overflow("value " + std::to_string(value) + " does not fit 16 bits");
    return static_cast<std::int16_t>(rounded);
}

SchoolYear SchoolYear::starting(int startYear) { return SchoolYear(startYear); }

SchoolYear SchoolYear::containing(QDate date)
{
    // January to March belong to the year of the April before: 2003-02-10 gives starting(2002).
    return SchoolYear(date.month() >= 4 ? date.year() : date.year() - 1);
}

QDate SchoolYear::clamp(QDate date) const
{
    if (date < first())
        return first();
    if (date > last())
        return last();
    return date;
}

QString SchoolYear::caption() const { return QStringLiteral("%1年度").arg(m_startYear); }

std::int16_t day_index_of(QDate date, const SchoolYear& year)
{
    // The day count goes through to_int16, so a distance beyond 16 bits throws.
    return to_int16(static_cast<double>(year.origin().daysTo(date)));
}

QDate date_of_index(int index, const SchoolYear& year) { return year.origin().addDays(index); }

int diary_row_of(int index) { return index + 1; }

QDate compose_date(int year, int month, int day)
{
    // Adding offsets from 1 January lets months and days outside their range roll over.
    return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
}

// Qt counts Monday 1 to Sunday 7; % 7 makes Sunday 0, so Sunday becomes 1 and Saturday 7.
int weekday_of(QDate date) { return date.dayOfWeek() % 7 + 1; }
int year_of(QDate date) { return date.year(); }
int month_of(QDate date) { return date.month(); }
int day_of(QDate date) { return date.day(); }

QDate sunday_of(QDate date) { return date.addDays(-(weekday_of(date) - 1)); }

QDate monday_of(QDate date) { return sunday_of(date).addDays(1); }

QString dayCaption(QDate date)
{
    static const char16_t* const kWeekdays[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    return QStringLiteral("%1月%2日（%3）")
        .arg(date.month())
        .arg(date.day())
        .arg(QString::fromUtf16(kWeekdays[weekday_of(date) - 1]));
}

std::optional<int> RowLayout::rowOf(QDate date) const
{
    if (!date.isValid() || date < m_year.first())
        return std::nullopt;
    return diary_row_of(day_index_of(date, m_year));
}

QDate RowLayout::lastLaidOut() const
{
    const QDate last = m_year.last();
    // If 31 March is a Tuesday (weekday 3), this adds 4 days and reaches Saturday 4 April.
    return last.addDays(7 - weekday_of(last));
}

} // namespace corvelle::diary
