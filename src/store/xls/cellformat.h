#pragma once

// How a spreadsheet shows a cell value: numbers in General format, dates, booleans, errors.

#include <QString>

#include <cstdint>

namespace corvelle::xls {

// 15 significant digits, no trailing zeros, exponent form "1E+20" for very large or small.
QString generalNumberText(double value);
// A serial day number as "yyyy/MM/dd" in the 1900 or 1904 date system; an empty string when the
// number is no date a spreadsheet could show.
QString serialDateText(double serial, bool dateMode1904);
// Whether a number format shows a date or time: the built-in date formats, or a format string
// with y, m, d, h or s outside quotes and brackets.
bool isBuiltinDateFormat(int formatId);
bool isDateFormatString(const QString& format);
// "#DIV/0!" and the others; an empty string for an unknown code.
QString errorText(std::uint8_t code);
// The 64-bit value packed into an RK number.
double rkValue(std::uint32_t rk);

} // namespace corvelle::xls
