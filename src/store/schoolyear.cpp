#include "store/schoolyear.h"

#include <cmath>
#include <string>

namespace corvelle::store {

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

const SchoolYear& SchoolYear::current()
{
    static const SchoolYear year{QDate(2002, 3, 31), QDate(2002, 4, 1), QDate(2003, 3, 31), QDate(2003, 4, 1)};
    return year;
}

QDate SchoolYear::clamp(QDate date) const
{
    if (date < first)
        return first;
    if (date > last)
        return last;
    return date;
}

std::int16_t SchoolYear::lastIndex() const { return day_index_of(last, *this); }

std::int16_t day_index_of(QDate date, const SchoolYear& year)
{
    return to_int16(static_cast<double>(year.origin.daysTo(date)));
}

QDate date_of_index(int index, const SchoolYear& year) { return year.origin.addDays(index); }

int diary_row_of(int index) { return index + 1; }

QDate compose_date(int year, int month, int day)
{
    return QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
}

int weekday_of(QDate date) { return date.dayOfWeek() % 7 + 1; }
int year_of(QDate date) { return date.year(); }
int month_of(QDate date) { return date.month(); }
int day_of(QDate date) { return date.day(); }

} // namespace corvelle::store
