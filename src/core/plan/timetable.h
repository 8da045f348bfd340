#pragma once

// The class's timetables (基本時間割 and named patterns such as 「短縮日課」) and the school
// calendar (学校行事・休業日): what the year's days are planned from. Plain values; reading and
// writing them is in sheets.h, csv.h and planstore.h.

#include "core/diary/entries.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace corvelle::plan {

inline constexpr int kPeriods = diary::column::kPeriods; // 1..7
inline constexpr int kWeekdays = 6;                       // Monday (1) .. Saturday (6)

// Monday..Saturday × periods 1..7; an empty subject is no lesson.
struct Timetable {
    QString name; // empty for the base timetable
    std::array<std::array<QString, kPeriods>, kWeekdays> subjects{};

    // `weekday` as Qt counts (1 = Monday .. 7 = Sunday), `period` 1..7; Sunday gives "".
    QString subject(int weekday, int period) const;
    void setSubject(int weekday, int period, const QString& subject);
    bool isEmpty() const;
    friend bool operator==(const Timetable&, const Timetable&) = default;
};

// A day or a range of days (a week: Monday to Saturday) that runs a named pattern.
struct PatternChoice {
    QDate first;
    QDate last;
    QString pattern;
    friend bool operator==(const PatternChoice&, const PatternChoice&) = default;
};

struct Timetables {
    Timetable base;
    QList<Timetable> patterns; // each with a name of its own
    QList<PatternChoice> choices;

    const Timetable* pattern(const QString& name) const;
    // The timetable a date runs: the narrowest choice that covers it (of two as narrow, the
    // later one), else the base. A choice naming no pattern there is counts as none.
    const Timetable& timetableFor(QDate date) const;
    friend bool operator==(const Timetables&, const Timetables&) = default;
};

enum class EntryKind {
    Closed,    // 休業日: no lessons
    Event,     // 行事: an event; lessons go on
    DaySwap,   // 曜日変更: the day runs another weekday's timetable
    Short,     // 短縮: only the first N periods
    SchoolDay, // 授業日: a Saturday or holiday that is taught
};
// 「休業日」「行事」「曜日変更」「短縮」「授業日」
QString kindName(EntryKind kind);
std::optional<EntryKind> kindOfName(const QString& name);

struct CalendarEntry {
    QDate first;
    QDate last;
    EntryKind kind = EntryKind::Event;
    QString text;     // 内容: 夏季休業, 運動会…
    int weekday = 0;  // 曜日: 1 = Monday .. 7 = Sunday; 0 none
    int periods = 0;  // 時限数: the periods a 短縮 day keeps, or a 行事 takes (dayrule.h); 0 none

    bool covers(QDate date) const { return date >= first && date <= last; }
    friend bool operator==(const CalendarEntry&, const CalendarEntry&) = default;
};

struct SchoolCalendar {
    QList<CalendarEntry> entries;
    friend bool operator==(const SchoolCalendar&, const SchoolCalendar&) = default;
};

// 「月」.. 「日」 for 1..7; "" for 0.
QString weekdayName(int weekday);
// 「月」「月曜」「月曜日」「月曜日課」 → 1; "" → 0; anything else nothing.
std::optional<int> weekdayOfName(const QString& text);

// What a year's days are planned from.
struct YearPlan {
    Timetables timetables;
    SchoolCalendar calendar;
    friend bool operator==(const YearPlan&, const YearPlan&) = default;
};

} // namespace corvelle::plan
