/*
 * Each call builds a new YearPlan and returns it by value, so a test may edit its copy freely. The
 * base timetable is filled first, then one named pattern and a choice that names it, then seven
 * calendar entries listed out of date order.
 */
#pragma once

// The plan the planning tests share: a 2026 timetable, a 短縮日課 pattern and a calendar with
// one entry of every kind.

#include "core/plan/timetable.h"

namespace plantest {

using namespace corvelle::plan;

inline YearPlan samplePlan()
{
    YearPlan plan;
    const QStringList monday = {QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("理科"),
                                QStringLiteral("社会"), QStringLiteral("音楽"), QStringLiteral("体育"), QString()};
    for (int d = 1; d <= 5; ++d)
        for (int p = 1; p <= 6; ++p)
            plan.timetables.base.setSubject(d, p, QStringLiteral("%1%2").arg(weekdayName(d)).arg(p));
    // Monday is written a second time over periods 1 to 7, replacing its placeholders; its seventh
    // subject is an empty QString.
    for (int p = 1; p <= 7; ++p)
        plan.timetables.base.setSubject(1, p, monday[p - 1]);
    Timetable shortDays;
    shortDays.name = QStringLiteral("短縮日課");
    for (int d = 1; d <= 5; ++d)
        for (int p = 1; p <= 4; ++p)
            shortDays.setSubject(d, p, QStringLiteral("短%1%2").arg(weekdayName(d)).arg(p));
    plan.timetables.patterns.append(shortDays);
    // The choice refers to the pattern by name, so its text must equal shortDays.name; it covers
    // 2026-06-08 to 2026-06-13.
    plan.timetables.choices.append({QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("短縮日課")});
    // weekday and periods default to 0, so only 土曜授業 and 月曜日課 give a weekday (1), and only 短縮
    // gives periods (3).
    auto entry = [](QDate a, QDate b, EntryKind k, const char* text, int weekday = 0, int periods = 0) {
        return CalendarEntry{a, b, k, QString::fromUtf8(text), weekday, periods};
    };
    plan.calendar.entries = {
        entry(QDate(2026, 7, 21), QDate(2026, 8, 31), EntryKind::Closed, "夏季休業"),
        entry(QDate(2026, 6, 6), QDate(2026, 6, 6), EntryKind::SchoolDay, "土曜授業", 1),
        entry(QDate(2026, 6, 20), QDate(2026, 6, 20), EntryKind::SchoolDay, "学校公開"),
        entry(QDate(2026, 5, 4), QDate(2026, 5, 4), EntryKind::SchoolDay, "祝日授業"),
        entry(QDate(2026, 9, 16), QDate(2026, 9, 16), EntryKind::DaySwap, "月曜日課", 1),
        entry(QDate(2026, 10, 7), QDate(2026, 10, 7), EntryKind::Short, "短縮", 0, 3),
        entry(QDate(2026, 10, 14), QDate(2026, 10, 14), EntryKind::Event, "運動会"),
    };
    return plan;
}

} // namespace plantest
