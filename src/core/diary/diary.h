#pragma once

// The diary of one school year, read and written by date. This is the only code that turns
// dates into rows and fields into columns; the windows speak in dates and entries.
//
// Each read or write below is one complete access to data.xls, in the diary's own order of
// cells:
//   a day:   each period's subject then its content, the impressions, the schedule, the
//            attendance;
//   a week:  Sunday's schedule, then Monday to Saturday each its schedule and periods 1 to 7;
//   a month: the schedule of the 1st, the 2nd, … to the month's last day;
//   a year's subjects: from the first day to the last, each day's periods 1 to 7 (read only);
//   a year's days: from the first day to the last, each day as a day is read (read only).
// Failures of the workbook are store::StoreError.
//
// A write may name the texts the window loaded (`loaded`): a field whose text is still the one
// loaded is not written, whatever the file holds now. So a window never writes back an old text
// over a newer one that another window or program stored, and an untouched cell keeps its exact
// text (a CR LF line break, say). The cells that are written keep the order above, and a write
// saves once even when no cell needs writing.
//
// A diary may keep a recovery journal (journal.h), shared by its copies: the windows note their
// unsaved texts in it, and every successful write clears the fields it stored.

#include "core/diary/entries.h"
#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QDate>
#include <QList>

#include <utility>

#include <array>
#include <memory>

namespace corvelle::diary {

class Journal;

// The subjects of one day's seven periods.
using DaySubjects = std::pair<QDate, PeriodTexts>;
// Every field of one day.
using DatedDay = std::pair<QDate, DayEntry>;

// Within an access the caller opened: every field of every day of `layout`'s year, the first day
// first (the rows of the days after the year are not read). Reads only. For readers that take
// more than the days from the same access (the search).
QList<DatedDay> readYearDays(store::DiaryBook& book, const RowLayout& layout);
// The same for the subjects only, as Diary::readYearSubjects reads them (the tally, which reads
// the year's plan in the same access).
QList<DaySubjects> readYearSubjects(store::DiaryBook& book, const RowLayout& layout);

class Diary {
public:
    Diary(store::DiaryStore store, SchoolYear year);

    const SchoolYear& year() const { return m_layout.year(); }
    const RowLayout& layout() const { return m_layout; }
    const store::DiaryStore& store() const { return m_store; }

    void setJournal(std::shared_ptr<Journal> journal) { m_journal = std::move(journal); }
    const std::shared_ptr<Journal>& journal() const { return m_journal; }
    // A window's texts as they stand, beside what it loaded: noted in the journal, if any.
    void noteUnsaved(QDate date, const DayEntry& shown, const DayEntry& loaded) const;
    void noteUnsaved(const WeekEntry& shown, const WeekEntry& loaded) const;
    void noteUnsaved(const MonthEntry& shown, const MonthEntry& loaded) const;

    // Days of the year only (the day window's calendar keeps to them).
    DayEntry readDay(QDate date) const;
    void writeDay(QDate date, const DayEntry& entry, const DayEntry* loaded = nullptr) const;
    // Stores `entry` as the day `written`, saves, then reads `next`: one access.
    DayEntry writeDayThenRead(QDate written, const DayEntry& entry, QDate next, const DayEntry* loaded = nullptr) const;

    // The week of `anyDay`: which of its days are kept, with empty texts.
    WeekEntry weekShape(QDate anyDay) const;
    WeekEntry readWeek(QDate anyDay) const;
    // Writes the kept days of `week`, then saves (once, even when no day is kept).
    void writeWeek(const WeekEntry& week, const WeekEntry* loaded = nullptr) const;

    // Whether every day of the month that begins on `first` lies in the year.
    bool monthInYear(QDate first) const;
    // Months of the year only.
    MonthEntry readMonth(QDate first) const;
    void writeMonth(const MonthEntry& month, const MonthEntry* loaded = nullptr) const;

    // Every field of the week's days, Sunday (0) to Saturday (6), in one access, for the printed
    // week plan. A day the week does not keep (weekShape) is not read and stays empty.
    std::array<DayEntry, WeekEntry::kDays> readWeekDays(QDate anyDay) const;
    // The subjects of every day of the year, the first day first (the rows of the days after the
    // year are not read). Reads only.
    QList<DaySubjects> readYearSubjects() const;
    // The year data.xls holds (see yearOf) and its days' subjects, in one access of their own:
    // for readers that do not know the year yet.
    static std::pair<SchoolYear, QList<DaySubjects>> readStoredYearSubjects(const store::DiaryStore& store);

    // One subject cell to fill: the date, the period (1..7), the subject.
    struct SubjectFill {
        QDate date;
        int period = 0;
        QString subject;
        friend bool operator==(const SubjectFill&, const SubjectFill&) = default;
    };
    // Writes each subject into its period's subject cell where that cell is still empty when
    // this access reads it (a cell that holds anything is never overwritten), then saves once.
    // Days outside the year are skipped. Returns the fills written.
    QList<SubjectFill> fillEmptySubjects(const QList<SubjectFill>& fills) const;

private:
    int dayRow(QDate date) const;

    store::DiaryStore m_store;
    RowLayout m_layout;
    std::shared_ptr<Journal> m_journal;
};

} // namespace corvelle::diary
