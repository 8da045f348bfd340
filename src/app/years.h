#pragma once

// Which school year's diary the program opens, and on which day; and the teacher's choice of
// another year while it runs.

#include "core/diary/diary.h"
#include "core/diary/schoolyear.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvelle::shell {

// Asked at start when today lies after the year data.xls holds: true to switch to (or start)
// the year that holds today, false to keep the year in use.
using StartYearQuestion = std::function<bool(const diary::SchoolYear& inUse, const diary::SchoolYear& todays)>;

struct Opening {
    diary::Diary diary;
    QDate day;      // the day the day window opens on
    QString notice; // a year switch cut short that was finished or rolled back, for the teacher
};

// The diary of data.xls in `store`'s folder at start:
// - `requestedYear` (the command line's --school-year) switches to that year, made if need
//   be, without a question;
// - a year switch cut short is finished or rolled back first (see the notice), and a year
//   file of the year a new diary would be made for is taken back rather than a new one made;
// - with no data.xls, a new one is made for the year that holds today;
// - when today lies after data.xls's year, `ask` decides whether to switch to today's year;
// - the day window opens on today, or on the first day of a year not yet begun, or on the
//   last day of a year that is over.
// Throws store::StoreError.
Opening openDiaryAtStart(const store::DiaryStore& store, QDate today, std::optional<int> requestedYear,
                         const StartYearQuestion& ask);

// The day a year's diary opens on, seen from `today`.
QDate openingDay(const diary::SchoolYear& year, QDate today);

// The standard question, a message box whose Return and Escape keep the year in use.
bool askToStartTodaysYear(QWidget* parent, const diary::SchoolYear& inUse, const diary::SchoolYear& todays);

// The years the teacher may choose from: those kept in the folder, the one in use, and the
// years around today (the one before, today's and the next, for planning April in March).
QList<int> yearChoices(const QString& folder, const diary::SchoolYear& inUse, QDate today);

// Asks which year to use; nothing when the teacher cancels.
using YearChooser = std::function<std::optional<int>(QWidget* parent, const QList<int>& years, int inUse)>;
std::optional<int> chooseYear(QWidget* parent, const QList<int>& years, int inUse);

} // namespace corvelle::shell
