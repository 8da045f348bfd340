// The two sheets' tables as rows of cells: what the reader takes for which part (by the rows'
// shape, never by a text a teacher types).

#include "plan/csv.h"
#include "plan/sheets.h"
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

} // namespace
