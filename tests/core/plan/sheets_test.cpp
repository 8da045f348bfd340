// The two sheets' tables as rows of cells: what the reader takes for which part (by the rows'
// shape, never by a text a teacher types), and a table laid over a sheet that holds a teacher's
// own rows and columns beside it.

#include "core/plan/csv.h"
#include "core/plan/sheets.h"
#include "plantest.h"

#include <gtest/gtest.h>

using namespace corvelle::plan;
using corvelle::store::SheetRows;
using corvelle::store::SheetValue;

namespace corvelle::store {
void PrintTo(const SheetValue& v, std::ostream* os)
{
    *os << '"' << v.text.toStdString() << '"' << (v.date ? " (date)" : v.number ? " (number)" : "");
}
} // namespace corvelle::store

namespace {

SheetValue text(const char* t) { return SheetValue{QString::fromUtf8(t), {}, {}}; }

// The words the 「時間割」 sheet gives a meaning, as patterns' names.
const char* const kTitles[] = {"日課の指定", "時限", "開始日", "終了日", "日課"};

Timetables withPatternNamed(const QString& name)
{
    Timetables t = plantest::samplePlan().timetables;
    t.patterns[0].name = name;
    t.choices[0].pattern = name;
    return t;
}

// A file written before such names were refused still reads, with the pattern's days: the name
// is the row above its 「時限,月,…」 row, and the choices are found by their head.
TEST(TimetableSheet, APatternNamedAfterATitleStillReads)
{
    for (const char* title : kTitles) {
        SCOPED_TRACE(title);
        const Timetables t = withPatternNamed(QString::fromUtf8(title));
        EXPECT_TRUE(isTitleOfTimetableSheet(QString::fromUtf8(title)));
        try {
            EXPECT_EQ(timetablesFromRows(timetableRows(t)), t);
        } catch (const TableError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    EXPECT_FALSE(isTitleOfTimetableSheet(QStringLiteral("短縮日課")));
    EXPECT_FALSE(isTitleOfTimetableSheet(QStringLiteral("日課の指定２")));
}

// From a CSV file such a name is refused, by the line of the name.
TEST(TimetableSheet, ACsvFileCannotNameAPatternAfterATitle)
{
    for (const char* title : kTitles) {
        SCOPED_TRACE(title);
        const QByteArray csv = timetableCsv(withPatternNamed(QString::fromUtf8(title)));
        try {
            readTimetableCsv(csv);
            ADD_FAILURE() << "read";
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), 10); // base 1-8, an empty line, the name
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("10行目："))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("「%1」").arg(QString::fromUtf8(title))));
        }
    }
}

// The choices end at an empty row followed by a teacher's note in column A; a row right under a
// choice, or one with more cells after an empty row, is a choice written wrong.
TEST(TimetableSheet, TheChoicesEndAtAnEmptyRowAndANote)
{
    const Timetables t = plantest::samplePlan().timetables;
    const SheetRows table = timetableRows(t);
    const QList<SheetValue> note{text("※ 短縮日課の週は学年だよりで知らせる")};
    const struct {
        const char* what;
        SheetRows rows;
        qsizetype choices; // the choices read
        int badLine;       // or the line refused
    } cases[] = {
        {"a note after an empty row", table + SheetRows{{}, note}, 1, 0},
        {"a choice after an empty row",
         table + SheetRows{{}, {SheetValue::ofDate(QDate(2026, 7, 6)), SheetValue::ofDate(QDate(2026, 7, 11)), text("短縮日課")}},
         2, 0},
        {"a note right under a choice", table + SheetRows{note}, 0, int(table.size() + 1)},
        {"a wrong choice after an empty row", table + SheetRows{{}, {text("2026/13/01"), text("2026/7/11"), text("短縮日課")}},
         0, int(table.size() + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const Timetables read = timetablesFromRows(c.rows);
            EXPECT_EQ(c.badLine, 0);
            EXPECT_EQ(read.choices.size(), c.choices);
            EXPECT_EQ(read.patterns, t.patterns);
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), c.badLine) << e.message().toStdString();
        }
    }
}

// A cell of a sheet: where, and what.
struct Cell {
    qsizetype row;
    qsizetype column;
    SheetValue value;
};

void put(SheetRows& rows, const Cell& cell)
{
    if (rows.size() <= cell.row)
        rows.resize(cell.row + 1);
    if (rows[cell.row].size() <= cell.column)
        rows[cell.row].resize(cell.column + 1);
    rows[cell.row][cell.column] = cell.value;
}

SheetValue at(const SheetRows& rows, qsizetype r, qsizetype c)
{
    return r < rows.size() && c < rows[r].size() ? rows[r][c] : SheetValue();
}

// The teacher's cells beside and below the plan's own: a 備考 column, a count, a note under
// the table and one between its parts.
QList<Cell> teachersCells(const SheetRows& table)
{
    const qsizetype below = table.size() + 1;
    return {
        {0, 7, text("備考")},
        {2, 7, text("水曜は専科")},
        {1, 8, SheetValue::ofNumber(5)},
        {8, 9, text("短縮日課の備考")},
        {below, 0, text("※ 水曜6限のクラブ活動は、4月は学級活動にする。")},
        {below + 1, 2, text("（学年会で決定）")},
        {below + 3, 0, text("以上")},
    };
}

// The cells of `after` that differ from `before`, as "row,column".
QStringList differences(const SheetRows& before, const SheetRows& after)
{
    QStringList found;
    for (qsizetype r = 0; r < std::max(before.size(), after.size()); ++r)
        for (qsizetype c = 0; c < std::max(before.value(r).size(), after.value(r).size()); ++c)
            if (!(at(before, r, c) == at(after, r, c)) && !(at(before, r, c).text.isEmpty() && at(after, r, c).text.isEmpty()))
                found << QStringLiteral("%1,%2").arg(r).arg(c);
    return found;
}

// A timetable laid over a sheet with the teacher's cells: it reads as laid, the teacher's
// cells are where they were, and a table equal to the sheet's leaves the sheet as it is.
TEST(TimetableSheet, LaidOverTheTeachersRowsAndColumns)
{
    const Timetables t = plantest::samplePlan().timetables;
    SheetRows held = timetableRows(t);
    const QList<Cell> teachers = teachersCells(held);
    for (const Cell& cell : teachers)
        put(held, cell);
    ASSERT_EQ(timetablesFromRows(held), t);

    Timetables oneSubject = t;
    oneSubject.base.setSubject(3, 2, QStringLiteral("書写"));
    Timetables grown = t;
    Timetable b;
    b.name = QStringLiteral("B週");
    b.setSubject(1, 1, QStringLiteral("体育"));
    grown.patterns.append(b);
    grown.choices.append({QDate(2026, 9, 7), QDate(2026, 9, 12), QStringLiteral("B週")});
    Timetables shrunk = t;
    shrunk.patterns.clear();
    shrunk.choices.clear();
    const struct {
        const char* what;
        Timetables wanted;
        QStringList changed; // the cells that change, when known
    } cases[] = {
        {"the same", t, {}},
        {"one subject", oneSubject, {QStringLiteral("2,3")}},
        {"a pattern and a day more", grown, {}},
        {"the patterns taken out", shrunk, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SheetRows laid = timetableSheet(c.wanted, held);
        EXPECT_EQ(timetablesFromRows(laid), c.wanted);
        for (const Cell& cell : teachers)
            EXPECT_EQ(at(laid, cell.row, cell.column), cell.value) << cell.row << "," << cell.column;
        if (c.wanted == t) {
            EXPECT_EQ(laid, held);
        } else if (!c.changed.isEmpty()) {
            EXPECT_EQ(differences(held, laid), c.changed);
        }
        // No part of the table lies on a teacher's row.
        for (const Cell& cell : teachers) {
            if (cell.column >= kTimetableColumns)
                continue;
            for (qsizetype k = 0; k < kTimetableColumns; ++k) {
                if (k == cell.column)
                    continue;
                EXPECT_TRUE(at(laid, cell.row, k).text.isEmpty()) << cell.row << "," << k;
            }
        }
    }
}

// Laid over an empty sheet a table is the table's rows.
TEST(TimetableSheet, LaidOverNothingIsTheTable)
{
    const Timetables t = plantest::samplePlan().timetables;
    EXPECT_EQ(differences(timetableRows(t), timetableSheet(t, {})), QStringList());
    const SchoolCalendar c = plantest::samplePlan().calendar;
    EXPECT_EQ(differences(calendarRows(c), calendarSheet(c, {})), QStringList());
}

// A calendar laid over a sheet with a 備考 and a count beside it: columns A-F are the table's,
// the columns beyond stay whatever the entries become.
TEST(CalendarSheet, LaidOverTheTeachersColumns)
{
    const SchoolCalendar calendar = plantest::samplePlan().calendar;
    SheetRows held = calendarRows(calendar);
    QList<Cell> teachers = {{0, 6, text("備考")}, {0, 7, text("日数")}, {1, 6, text("体育館")},
                            {3, 7, SheetValue::ofNumber(1)}, {held.size() + 2, 6, text("行事は学年会で決める")}};
    for (const Cell& cell : teachers)
        put(held, cell);
    // A date typed as a text and a number the teacher's formula gives are kept while they show
    // the same.
    held[2][0] = text("2026/6/6");
    held[6][5] = SheetValue{QStringLiteral("3"), {}, 3.0};

    SchoolCalendar oneText = calendar;
    oneText.entries[0].text = QStringLiteral("夏休み");
    SchoolCalendar fewer = calendar;
    fewer.entries.removeFirst();
    SchoolCalendar more = calendar;
    more.entries.append({QDate(2027, 3, 19), QDate(2027, 3, 19), EntryKind::Event, QStringLiteral("修了式"), 0, 0});
    const struct {
        const char* what;
        SchoolCalendar wanted;
        QStringList changed;
    } cases[] = {
        {"the same", calendar, {}},
        {"one text", oneText, {QStringLiteral("1,3")}},
        {"an entry fewer", fewer, {}},
        {"an entry more", more, {QStringLiteral("8,0"), QStringLiteral("8,1"), QStringLiteral("8,2"), QStringLiteral("8,3")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SheetRows laid = calendarSheet(c.wanted, held);
        EXPECT_EQ(calendarFromRows(laid), c.wanted);
        for (const Cell& cell : teachers)
            EXPECT_EQ(at(laid, cell.row, cell.column), cell.value);
        if (c.wanted == calendar) {
            EXPECT_EQ(laid, held);
        } else if (!c.changed.isEmpty()) {
            EXPECT_EQ(differences(held, laid), c.changed);
        }
    }
}

} // namespace
