#pragma once

// What is printed: the week plan (週案) and the month, taken from the diary, and the documents
// laid out from them. A document is built for the device it is printed on (render.h).

#include "diary/diary.h"
#include "diary/entries.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <memory>

class QTextDocument;

namespace corvelle::print {

// A week, Sunday (0) to Saturday (6), with every field of its days. A day the week does not keep
// (before the year, or after the week of its last day) is blank.
struct WeekPlan {
    QString yearCaption; // "2026年度"
    QDate sunday;
    std::array<bool, diary::WeekEntry::kDays> kept{};
    std::array<diary::DayEntry, diary::WeekEntry::kDays> days;

    QDate dateOf(int day) const { return sunday.addDays(day); }
    // Monday to Saturday, and Sunday before them when it holds anything.
    QList<int> shownDays() const;
};

// A subject and the periods it has in a week.
struct SubjectCount {
    QString subject;
    int periods = 0;
    friend bool operator==(const SubjectCount&, const SubjectCount&) = default;
};

// Each subject of the shown days (trimmed; empty cells do not count), in the order the subjects
// first appear, day by day and period by period.
QList<SubjectCount> subjectCounts(const WeekPlan& plan);

struct MonthPlan {
    QString yearCaption;
    diary::MonthEntry month;
};

// One access to the diary each. Throws store::StoreError; readMonthPlan throws
// std::invalid_argument for a month outside the year.
WeekPlan readWeekPlan(const diary::Diary& diary, QDate anyDay);
MonthPlan readMonthPlan(const diary::Diary& diary, QDate first);

// "2026年度　週案　4月6日（月）～4月11日（土）"
QString weekTitle(const WeekPlan& plan);
// "2026年度　2026年12月の予定"
QString monthTitle(const MonthPlan& plan);

// What one printed cell may hold: the texts of a cell, each its own paragraph, up to
// kPrintedCellLines lines as they wrap in a column of `charsPerLine` full-width characters (a
// half-width character takes half; the count is made for the default paper, A4 landscape). A
// cell that needs more keeps its first kPrintedCellLines lines and then shows printCutMark()
// on a line of its own, so that a cell with thousands of lines never takes more than about a
// page, nor its time; the diary keeps the whole text. The result has as many texts as
// `texts`, those after a cut empty.
inline constexpr int kPrintedCellLines = 40;
QStringList printedCell(const QStringList& texts, int charsPerLine);
// "…（続きは日記に）"
QString printCutMark();

// The documents, for a device of `dpi` dots per inch. The first rows of their table (the title
// and the days) repeat at the top of every page.
std::unique_ptr<QTextDocument> weekDocument(const WeekPlan& plan, double dpi);
std::unique_ptr<QTextDocument> monthDocument(const MonthPlan& plan, double dpi);

} // namespace corvelle::print
