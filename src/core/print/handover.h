#pragma once

// 引き継ぎ: what a colleague taking the class over needs, in one PDF: a cover (the class, the
// period, the teacher's 連絡), the base timetable and the day patterns, the school calendar of
// the period day by day, each week's 週案 of the period as it is printed (weekDocument), and the
// 時数 of each subject up to the day before the period (累計, as the tally's 実施 counts it on
// that day), with the standard and what remains (残り), and the year's 見込み.

#include "core/diary/diary.h"
#include "core/plan/timetable.h"
#include "core/print/plans.h"
#include "core/print/render.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvelle::print {

// One subject's figures on the day before the period, in half periods.
struct HandoverHours {
    QString subject;
    int done = 0; // 累計: as the tally's 実施 on the day before the period
    std::optional<tally::Hours> standard;
    std::optional<int> remaining; // to reach the standard (beyond it: negative; within a range: 0)
    std::optional<int> forecast;  // the year's 見込み, with a plan
    bool isTotal = false;
};

struct Handover {
    QString yearCaption;
    QDate from;
    QDate to; // the Saturday of the last week, or the year's last day
    int weeks = 0;
    tally::GradeChoice grade;
    // The 所見・連絡 of the week before the period and of its weeks that have one: the week's
    // Monday and the text.
    QList<std::pair<QDate, QString>> notes;
    plan::YearPlan plan;
    QString planProblem; // why the plan could not be read; empty when it was
    QList<QDate> periodDays;
    QList<WeekPlan> weekPlans;
    QList<HandoverHours> hours; // the table's subjects, then 合計
    QString standardCaption;
};

// The period: from `from` to the Saturday of the `weeks`-th week (the diary's weeks run Sunday to
// Saturday; the week of `from` is the first), cut at the year's last day. Throws
// store::StoreError; std::invalid_argument when `from` lies outside the diary's year or weeks < 1.
Handover readHandover(const diary::Diary& diary, QDate from, int weeks, const HoursChoice& choice);

// "2026年度　引き継ぎ　9月14日（月）～10月10日（土）"
QString handoverTitle(const Handover& handover);

// The documents of the pack in their order; each begins on a new page (renderDocuments). Built
// for the week plan's paper, A4 landscape.
QList<DocumentMaker> handoverDocuments(const std::shared_ptr<const Handover>& handover, const WeekOptions& options = {});

} // namespace corvelle::print
