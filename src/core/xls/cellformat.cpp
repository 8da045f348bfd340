/*
 * Turns raw cell values into the text a spreadsheet shows and back: General-format numbers, serial
 * day numbers in either date system, error codes and packed RK numbers. Each function stands alone
 * and keeps no state. The three date functions share one mapping: in the 1900 system days before
 * 60 count from 31 December 1899 and later days from 30 December 1899. That absorbs the phantom
 * day 60 and keeps dateSerial the inverse of serialDate.
 */
#include "core/xls/cellformat.h"

#include <QDate>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace corvelle::xls {

QString generalNumberText(double value)
{
    // NaN and infinity have no General form, so they show as the error a spreadsheet gives for
    // them.
    if (std::isnan(value) || std::isinf(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0"); // also -0
    char buf[64];
    // %.15G rounds to 15 significant digits and drops trailing zeros, so 0.1 gives "0.1" and 1e20
    // gives "1E+20".
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return QString::fromLatin1(buf);
}

QString serialDateText(double serial, bool dateMode1904)
{
    // The fraction is the time of day and is dropped by the floor below; 1.75 is day 1, shown as
    // "1900/01/01".
    if (std::isnan(serial) || serial < 0 || serial >= 2958466.0)
        return {};
    const auto day = static_cast<qint64>(std::floor(serial));
    QDate date;
    if (dateMode1904) {
        date = QDate(1904, 1, 1).addDays(day);
    } else if (day == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        return QStringLiteral("1900/02/29");
    } else if (day < 60) {
        date = QDate(1899, 12, 31).addDays(day);
    } else {
        date = QDate(1899, 12, 30).addDays(day);
    }
    if (!date.isValid() || date.year() > 9999)
        return {};
    // Day 0 is tested after the date is built so that it still passes the range check; it shows as
    // a day that does not exist.
    if (day == 0 && !dateMode1904)
        return QStringLiteral("1900/01/00");
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

std::optional<QDate> serialDate(double serial, bool dateMode1904)
{
    if (std::isnan(serial) || serial < 0 || serial >= 2958466.0)
        return std::nullopt;
    const auto day = static_cast<qint64>(std::floor(serial));
    QDate date;
    // In the 1904 system day 0 is a real day, 1 January 1904; only the 1900 system rejects 0 and
    // 60.
    if (dateMode1904)
        date = QDate(1904, 1, 1).addDays(day);
    else if (day == 0 || day == 60)
        return std::nullopt;
    else
        date = QDate(1899, 12, day < 60 ? 31 : 30).addDays(day);
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    return date;
}

std::optional<int> dateSerial(QDate date, bool dateMode1904)
{
    if (!date.isValid() || date.year() > 9999)
        return std::nullopt;
    qint64 day;
    if (dateMode1904) {
        // Dates before 1904 give a negative count, which the check further down rejects.
        day = QDate(1904, 1, 1).daysTo(date);
    } else {
        // Days before 1 March 1900 are one less: the 1900 system counts a 29 February 1900.
        day = date < QDate(1900, 3, 1) ? QDate(1899, 12, 31).daysTo(date)
                                       : QDate(1899, 12, 30).daysTo(date);
        // 1900/02/28 counts 59 from 31 December and 1900/03/01 counts 61 from 30 December, so no
        // date maps to 60; 31 December 1899 gives 0 and is refused.
        if (day < 1)
            return std::nullopt;
    }
    if (day < 0)
        return std::nullopt;
    return int(day);
}

bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58);
}

bool isDateFormatString(const QString& format)
{
    bool inQuote = false;
    int bracket = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Inside quotes or brackets such as [Red] letters are literal text, so only the closing
        // character is looked for.
        if (inQuote) {
            if (c == u'"')
                inQuote = false;
            continue;
        }
        if (bracket > 0) {
            if (c == u']')
                --bracket;
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            inQuote = true;
            break;
        case u'[':
            ++bracket;
            break;
        case u'\\':
        case u'_':
        case u'*':
            // Skipping the escaped character means "0.00\h" shows no date, while "[h]:mm" is still
            // found through its m.
            ++i; // the next character is a literal, a padding width or a fill character
            break;
        case u'y': case u'Y': case u'm': case u'M': case u'd': case u'D':
        case u'h': case u'H': case u's': case u'S':
            return true;
        default:
            break;
        }
    }
    return false;
}

QString errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return {};
    }
}

double rkValue(std::uint32_t rk)
{
    double v;
    if (rk & 0x02) {
        // Bit 1 marks a 30-bit signed integer kept in the upper bits; 0x192 gives 100, and 0x193,
        // with bit 0 also set, gives 1.
        v = double(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // Otherwise the upper 30 bits are the top of an IEEE double whose low 34 bits are zero.
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

} // namespace corvelle::xls
