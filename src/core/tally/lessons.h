#pragma once

// Counting the lessons (時数) of each subject in a school year's diary.
//
// Each of the seven subject cells of a day is one period of the subject it names. A name is
// normalised first (NFKC, spaces trimmed: "国語 " and "国語" are one subject, and so are the
// full-width and half-width forms of a name), then its short form is replaced by the full one
// through the alias table (国 → 国語 …). A cell that joins two subjects with "・" or "/"
// ("国・算") counts half a period for each, unless the joined name is itself a subject
// (技術・家庭). A note in brackets after a subject ("国語（漢字テスト）", "算数【習熟】") is left out.
// Periods given to a 行事 (学校行事, or 行事 written in a period) count apart from the subjects, as
// 学校行事 (isSchoolEvent). Empty cells and days outside the school year count nothing.
//
// Counts are kept exactly, in half periods. Days up to `today` are done, the later ones planned:
// the months still to come count what is planned.

#include "core/diary/diary.h"
#include "core/diary/schoolyear.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>

class QSettings;

namespace corvelle::tally {

inline constexpr int kMonths = 12; // April (0) .. March (11)

// The month's place in the school year: April 0 … March 11.
int monthSlot(QDate date);
// 4, 5, … 12, 1, 2, 3
int calendarMonthOfSlot(int slot);

// The compatibility form (core/diary/textform.h), trimmed.
QString normalizedName(const QString& text);

// The full names of subjects that the school timetables use, in the order the tables list them.
const QStringList& knownSubjects();

// Whether a normalised name is the periods of a 行事 (学校行事, 行事): counted apart, not as a subject.
bool isSchoolEvent(const QString& subject);

// Short name → full name, both normalised. The teacher may edit it; it is kept in the settings.
class AliasTable {
public:
    // The short and formal names teachers write for the subjects of the standard tables
    // (国→国語, 学活・特活・学級活動→特別活動, 外活→外国語活動, 道→道徳 …; lessons.cpp).
    static AliasTable standard();
    // The table kept in `settings`, or the standard one when none is kept.
    static AliasTable load(QSettings& settings);
    void save(QSettings& settings) const;

    // Names are normalised; an alias with an empty side is dropped, and an alias of a name to
    // itself is no alias.
    void set(const QString& alias, const QString& full);
    void remove(const QString& alias);
    const QMap<QString, QString>& entries() const { return m_entries; }

    // The full name of a normalised name (the name itself when it has no alias).
    QString resolve(const QString& name) const;
    // A known subject, an alias's full name, or an alias.
    bool isSubject(const QString& name) const;

    friend bool operator==(const AliasTable&, const AliasTable&) = default;

private:
    QMap<QString, QString> m_entries;
};

// A share of a cell: the subject, and how many half periods.
struct Share {
    QString subject;
    int halves = 0;
    friend bool operator==(const Share&, const Share&) = default;
};
// What one subject cell counts: nothing, one subject's period, or two halves.
QList<Share> sharesOfCell(const QString& cell, const AliasTable& aliases);

// The half periods of one subject, month by month, done and planned.
struct SubjectCount {
    QString subject;
    std::array<int, kMonths> done{};
    std::array<int, kMonths> planned{};

    int month(int slot) const { return done[slot] + planned[slot]; }
    int total() const;
    int totalDone() const;
};

// Where the months stand against today.
enum class MonthState {
    Done,    // every day of the month is done
    Partly,  // today lies in it
    Planned, // it has not begun
};

struct LessonCount {
    diary::SchoolYear year = diary::SchoolYear::legacy();
    // The last day counted as done: today, or the year's last day when the year is over;
    // invalid when the year has not begun (everything is planned).
    QDate doneThrough;
    // Known subjects in the order of knownSubjects(), then the others by their first lesson.
    QList<SubjectCount> subjects;

    MonthState monthState(int slot) const;
    const SubjectCount* find(const QString& subject) const;
};

LessonCount countLessons(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                         const AliasTable& aliases, QDate today);

// Half periods as the teacher reads them: "12", "12.5", "-0.5", "0".
QString halvesText(int halves);

} // namespace corvelle::tally
