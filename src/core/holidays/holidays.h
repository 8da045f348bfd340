#pragma once

// Japan's national holidays, computed by the rules of the holiday law for the years 2000 to
// 2099: no table of years, apart from the days that one-off laws added or moved.

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace corvelle::holidays {

inline constexpr int kFirstYear = 2000;
inline constexpr int kLastYear = 2099;

enum class Kind {
    National,   // 国民の祝日: a holiday the law names
    Substitute, // 振替休日: a day off for a national holiday on a Sunday
    Citizens,   // 国民の休日: a day between two national holidays
};

struct Holiday {
    QDate date;
    QString name; // e.g. "こどもの日"; "振替休日" and "国民の休日" for those kinds
    Kind kind = Kind::National;

    friend bool operator==(const Holiday&, const Holiday&) = default;
};

// The holiday on the date, if any. Dates outside 2000–2099 are never holidays. Cheap: a year is
// computed once, on first use, and a lookup is then an index into it. Safe from any thread.
std::optional<Holiday> holidayOf(QDate date);

// The holidays of a calendar year in date order; empty outside 2000–2099.
QList<Holiday> holidaysOf(int year);

// "国民の祝日", "振替休日" or "国民の休日".
QString kindName(Kind kind);

} // namespace corvelle::holidays
