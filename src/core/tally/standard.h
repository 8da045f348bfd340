#pragma once

// The standard lesson hours (標準授業時数) per year, by school type, grade and the tables in force
// in the school year: 学校教育法施行規則 別表第一 (小学校) and 別表第二 (中学校). The figures and
// their sources are in the project's notes on the standard lesson hours (lesson-hours.md).
//
// Two sets of tables are held: those in force in 2002 (平成10年告示, 小学校 and 中学校 from
// 2002-04-01) and the current ones (小学校 from 2020-04-01, 中学校 from 2021-04-01). The tables in
// force between them (小学校 2011–2019, 中学校 2012–2020 school years) are not held, nor any before
// 2002: for those years there is no standard, and the reason says so.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvelle::tally {

enum class SchoolType { Elementary, JuniorHigh };

// "小学校", "中学校"
QString schoolTypeName(SchoolType type);
std::optional<SchoolType> schoolTypeOfName(const QString& name);
int gradeCount(SchoolType type); // 6, 3

// Hours a year: one figure, or a range (some rows of the 2002 中学校 table).
struct Hours {
    int low = 0;
    int high = 0;
    bool isRange() const { return low != high; }
    // "105", "70-130"
    QString text() const;
    friend bool operator==(const Hours&, const Hours&) = default;
};

struct StandardRow {
    QString subject;     // as the table names it: "特別の教科 道徳"
    QStringList countedAs; // the subjects of the diary that count towards it (the name included)
    Hours hours;
};

// The standard of one grade in one school year.
struct GradeStandard {
    QString source; // "平成29年告示（2020年度から）"
    QList<StandardRow> rows; // the subjects taught in that grade, in the table's order
    Hours total;             // 総授業時数
};

struct StandardChoice {
    std::optional<GradeStandard> standard;
    QString reason; // when there is none: why, in Japanese for the teacher
};

// The standard for `grade` (1-based) of `type` in the school year beginning in `startYear`.
// Throws std::out_of_range for a grade the school type does not have.
StandardChoice standardFor(SchoolType type, int grade, int startYear);

// Every table held, for the tests that check each figure against the note: one row per
// subject and grade, nothing where the subject is not taught in that grade.
struct HeldTable {
    SchoolType type;
    int firstYear;  // the first school year it is used for
    QString source;
    QStringList subjects;               // in order, 総授業時数 last
    QList<QStringList> countedAs;       // [subject]: see StandardRow
    QList<QList<std::optional<Hours>>> hours; // [subject][grade - 1]
};
const QList<HeldTable>& heldTables();

} // namespace corvelle::tally
