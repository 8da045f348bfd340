#pragma once

// What the windows show of the diary, in dates rather than rows: a day's record, a week's
// schedules and timetable, a month's schedules.

#include "core/diary/schoolyear.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace corvelle::diary {

using PeriodTexts = std::array<QString, column::kPeriods>;

// The most characters one field holds: what one cell of data.xls holds.
inline constexpr int kMaxFieldChars = 32767;

// The sixteen fields of a day and its attendance.
struct DayEntry {
    QString schedule;
    PeriodTexts subjects;
    PeriodTexts contents;
    QString impressions;
    QString attendance;

    friend bool operator==(const DayEntry&, const DayEntry&) = default;
};

// A week, Sunday to Saturday: each day's schedule, and for Monday to Saturday the subjects of
// the seven periods. A day that is not kept has no row the week may read or write (before the
// year's first day, or Monday to Saturday after the week of its last day); its texts stay empty.
struct WeekEntry {
    static constexpr int kDays = 7; // Sunday (0) .. Saturday (6)
    struct Day {
        QDate date;
        bool kept = false;
        QString schedule;
        PeriodTexts subjects; // Monday to Saturday only

        friend bool operator==(const Day&, const Day&) = default;
    };

    QDate sunday;
    std::array<Day, kDays> days;

    friend bool operator==(const WeekEntry&, const WeekEntry&) = default;
};

// A month of the year: the schedule of each of its days, the 1st first.
struct MonthEntry {
    QDate first;
    QList<QString> schedules;

    QDate dateOf(int dayOfMonth) const { return first.addDays(dayOfMonth - 1); }
    friend bool operator==(const MonthEntry&, const MonthEntry&) = default;
};

} // namespace corvelle::diary
