#pragma once

// How a spreadsheet shows a cell value: numbers in General format, dates, booleans, errors.

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvelle::xls {

// 15 significant digits, no trailing zeros, exponent form "1E+20" for very large or small.
QString generalNumberText(double value);
// A serial day number as "yyyy/MM/dd" in the 1900 or 1904 date system; an empty string when the
// number is no date a spreadsheet could show.
QString serialDateText(double serial, bool dateMode1904);
// Whether a number format shows a date or time: the built-in date formats, or a format string
// with y, m, d, h or s outside quotes and brackets.
// The day of a serial number (its whole part) in the 1900 or 1904 date system; nullopt for a
// number that is no real day (negative, too large, the 1900 system's day 0 "1900/01/00" and its
// 29 February 1900 that never was).
std::optional<QDate> serialDate(double serial, bool dateMode1904);
// The serial number of a day; nullopt before the first day of the date system or after 9999.
std::optional<int> dateSerial(QDate date, bool dateMode1904);
bool isBuiltinDateFormat(int formatId);
bool isDateFormatString(const QString& format);
// "#DIV/0!" and the others; an empty string for an unknown code.
QString errorText(std::uint8_t code);
// The 64-bit value packed into an RK number.
double rkValue(std::uint32_t rk);

} // namespace corvelle::xls
