#pragma once

// The year's lesson hours week by week (時数の進み具合): for each subject of the table, the
// periods done by the end of each week, and from today on the forecast to the year's end, each
// against the subject's standard. Counted by the tally's one rule (countLessons), week by week,
// over the very days the table counts: with a plan, the forecast's days (forecastDaysOf), so that
// the last point of the done line is the table's 実施 and the last of the forecast its 見込み;
// without one, what is typed (the table's 合計).

#include "core/plan/timetable.h"
#include "core/tally/lessons.h"
#include "core/tally/standard.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace corvelle::tally {

struct ProgressLine {
    QString subject;                // as the table names it (the standard's name)
    std::optional<Hours> standard;  // none outside the standard
    bool isTotal = false;           // 合計: every subject's periods, against 総授業時数
    // Half periods, running totals at the end of each week (YearProgress::weekEnds): done up to
    // the week of today (the week of today counts to today), and the forecast for every week
    // (equal to done before today's week).
    QList<int> done;
    QList<int> forecast;

    int doneTotal() const { return done.isEmpty() ? 0 : done.last(); }
    int forecastTotal() const { return forecast.isEmpty() ? 0 : forecast.last(); }
    // Half periods the forecast falls below the standard (its lower end); nothing when it reaches
    // it or there is no standard.
    std::optional<int> shortfall() const;
};

struct YearProgress {
    diary::SchoolYear year = diary::SchoolYear::legacy();
    QDate today;
    QDate doneThrough;     // as LessonCount: invalid before the year
    QList<QDate> weekEnds; // each week's Saturday (the diary's weeks run Sunday to Saturday); the year's last day last
    int todayWeek = -1;    // the week of doneThrough; -1 when nothing is done yet
    bool looksAhead = false; // the forecast follows the plan (else it is what is typed)
    SchoolType school = SchoolType::Elementary;
    int grade = 1;
    StandardChoice standard;
    QList<ProgressLine> subjects; // the table's subjects in its order (no 授業日数, 合計, 学校行事)
    ProgressLine total;

    // The subjects heading below their standard, in the table's order.
    QList<const ProgressLine*> shortSubjects() const;
};

// Periods a year at which the national guidance asks a school to look at its plan again.
inline constexpr int kReviewPeriods = 1086;

YearProgress makeProgress(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                          const plan::YearPlan& plan, const AliasTable& aliases, SchoolType school, int grade,
                          QDate today);

} // namespace corvelle::tally
