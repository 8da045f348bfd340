#pragma once

// What is printed: the week plan (週案) and the month, taken from the diary, and the documents
// laid out from them. A document is built for the device it is printed on (render.h).

#include "core/diary/diary.h"
#include "core/diary/entries.h"
#include "core/print/render.h"
#include "core/tally/lessons.h"
#include "core/tally/settings.h"
#include "core/tally/standard.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QTextDocument;

namespace corvelle::print {

// What the printed week counts its lessons with, as the tally does: its alias table and the
// school and grade whose standard is set beside the totals.
struct HoursChoice {
    tally::AliasTable aliases = tally::AliasTable::standard();
    tally::GradeChoice grade;
};
// The tally's kept choice (core/tally/settings.h).
HoursChoice keptHoursChoice();
// The same, with the year's class when its workbook keeps one (one access). Throws
// store::StoreError.
HoursChoice yearHoursChoice(const diary::Diary& diary);

// One subject's lessons on the printed week, in half periods, counted by the tally's rule
// (core/tally/lessons.h) and gathered as the tally's table gathers them (core/tally/table.h).
struct HoursRow {
    QString subject;
    int week = 0;  // the days of this week
    int total = 0; // the year's days up to the end of this week (累計)
    std::optional<tally::Hours> standard;
    std::optional<int> remaining; // to reach the standard (beyond it: negative; within a range: 0)
    bool isTotal = false;         // 合計
};

// The week's texts of its own (めあて, 反省, 所見・連絡).
struct WeekTexts {
    QString aims, reflection, notes;
};

// A week, Sunday (0) to Saturday (6), with every field of its days. A day the week does not keep
// (before the year, or after the week of its last day) is blank.
struct WeekPlan {
    QString yearCaption; // "2026年度"
    QDate sunday;
    std::array<bool, diary::WeekEntry::kDays> kept{};
    std::array<diary::DayEntry, diary::WeekEntry::kDays> days;
    // The school calendar's 休業日, 行事 and 短縮 days of each day, as they are named (「夏季休業」).
    std::array<QStringList, diary::WeekEntry::kDays> calendar;
    // The 日課 pattern each school day runs (「短縮日課」); empty for the base timetable.
    std::array<QString, diary::WeekEntry::kDays> patterns;
    QString calendarProblem; // why the school calendar could not be read; empty when it was
    WeekTexts texts;
    // The standard's subjects in its order, the other subjects, then 合計.
    QList<HoursRow> hours;
    QString standardCaption; // "小学校 3年　平成29年告示（2020年度から）", or why there is none

    QDate dateOf(int day) const { return sunday.addDays(day); }
    // Monday to Saturday, and Sunday before them when it holds anything.
    QList<int> shownDays() const;
};

// A subject and its half periods in a week.
struct SubjectCount {
    QString subject;
    int halves = 0;
    friend bool operator==(const SubjectCount&, const SubjectCount&) = default;
};

// The week's lessons of each subject that has any, as the tally counts them (aliases, halves,
// NFKC), in the order of the totals (WeekPlan::hours).
QList<SubjectCount> subjectCounts(const WeekPlan& plan);

struct MonthPlan {
    QString yearCaption;
    diary::MonthEntry month;
    std::array<QStringList, 31> calendar; // as WeekPlan::calendar, for day 1 .. 31
    QString calendarProblem;
};

// Read from the diary and the year's plan (the school calendar, the timetables' patterns).
// Throws store::StoreError; readMonthPlan throws std::invalid_argument for a month outside the
// year. A plan that does not read leaves the days unnamed and says why in calendarProblem.
WeekPlan readWeekPlan(const diary::Diary& diary, QDate anyDay, const HoursChoice& choice = {});
MonthPlan readMonthPlan(const diary::Diary& diary, QDate first);
// The totals of a week from the year's subjects (Diary::readYearSubjects): fills plan.hours and
// plan.standardCaption. For readers that hold the year's subjects already.
void countWeekHours(WeekPlan& plan, const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                    const HoursChoice& choice);

// "2026年度　週案　4月6日（月）～4月11日（土）"
QString weekTitle(const WeekPlan& plan);
// "2026年度　2026年12月の予定"
QString monthTitle(const MonthPlan& plan);

// What the teacher may leave off the printed week.
struct WeekOptions {
    bool stampBoxes = true; // 検印 (with its date line) and コメント
};
// The choice kept in the program's settings.
WeekOptions rememberedWeekOptions();
void rememberWeekOptions(const WeekOptions& options);

// The documents, for a sheet (render.h). The first rows of their table (the title and the days)
// repeat at the top of every page. The rooms left to write in by hand grow to fill the page when
// the document is shorter than a page (render.h). A week that takes two pages of the sheet is
// set tighter when that makes it one: less room first, then smaller type, no text below 7
// points nor a label below 6.5.
std::unique_ptr<QTextDocument> weekDocument(const WeekPlan& plan, const Sheet& sheet, const WeekOptions& options = {});
std::unique_ptr<QTextDocument> monthDocument(const MonthPlan& plan, const Sheet& sheet);

} // namespace corvelle::print
