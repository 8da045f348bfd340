#pragma once

// 時間割から埋める: the empty subject boxes of school days get what the timetable and the
// calendar put there; a box that holds anything is never overwritten.

#include "core/diary/diary.h"
#include "core/plan/dayrule.h"

#include <QDate>
#include <QList>

namespace corvelle::plan {

using Fill = diary::Diary::SubjectFill;

// The fills for `days` (the diary's subjects as they are) from `from` to `to`, inclusive:
// only empty periods of school days, only where the plan has a subject. Pure.
QList<Fill> fillsFor(const QList<diary::DaySubjects>& days, const YearPlan& plan,
                     const diary::SchoolYear& year, QDate from, QDate to);

// The days as the tally's 見込み counts them: up to `today` as typed; after it, each empty
// period of a school day holding what the plan puts there. Count the result with the tally's
// own rule (tally::countLessons), so that 実施 and 見込み are counted alike.
QList<diary::DaySubjects> forecastDays(const QList<diary::DaySubjects>& days, const YearPlan& plan,
                                       const diary::SchoolYear& year, QDate today);

struct FillResult {
    int days = 0;    // days that got at least one subject
    int periods = 0; // subject cells written
    QList<Fill> written;
};

// Reads the diary's subjects, computes the fills from `from` to `to` and writes them in one
// save (each cell checked empty again in that access). Throws store::StoreError.
FillResult fillFromPlan(const diary::Diary& diary, const YearPlan& plan, QDate from, QDate to);

} // namespace corvelle::plan
