// The plan's two sheets in the year's workbook: stored and read back, the diary untouched, an
// equal plan not written again, a table that does not read reported by its row, and the
// timetables carried into a new year's file.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "plantest.h"
#include "core/xls/workbook.h"
#include "support/xlsrecords.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace corvelle;
using namespace corvelle::plan;
namespace xls = corvelle::xls;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(PlanStore, StoresBothSheetsBesideTheDiary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const store::DiaryStore store(dir.path());
    const diary::SchoolYear year = diary::SchoolYear::starting(2026);
    diary::createDiaryIfMissing(store, year);
    const diary::Diary diary(store, year);
    diary::DayEntry day;
    day.subjects[0] = QStringLiteral("国語");
    day.impressions = QStringLiteral("よく書けた");
    diary.writeDay(QDate(2026, 4, 8), day);
    const QList<diary::DaySubjects> before = diary.readYearSubjects();

    const YearPlan plan = plantest::samplePlan();
    storePlan(store, plan);
    EXPECT_EQ(loadPlan(store), plan);
    EXPECT_EQ(diary.readYearSubjects(), before);
    EXPECT_EQ(diary.readDay(QDate(2026, 4, 8)).impressions, QStringLiteral("よく書けた"));

    // The same plan again: the file is not written.
    const QByteArray saved = bytesOf(store.path());
    storePlan(store, plan);
    EXPECT_EQ(bytesOf(store.path()), saved);

    // A changed plan replaces the sheets' contents.
    YearPlan changed = plan;
    changed.calendar.entries.removeLast();
    changed.timetables.patterns.clear();
    changed.timetables.choices.clear();
    storePlan(store, changed);
    EXPECT_EQ(loadPlan(store), changed);
    EXPECT_EQ(diary.readYearSubjects(), before);
}

// A teacher's data.xls whose cells held no dates (so no date cell format): the calendar's date
// cells still go in; a date no spreadsheet file holds is refused in Japanese, the file unchanged.
TEST(PlanStore, DatesGoIntoAWorkbookThatHadNoDateFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/no-date-format.xls"), dir.filePath(QStringLiteral("data.xls"))));
    QFile::setPermissions(dir.filePath(QStringLiteral("data.xls")), QFile::ReadOwner | QFile::WriteOwner);
    const store::DiaryStore store(dir.path());
    const YearPlan plan = plantest::samplePlan();
    storePlan(store, plan);
    EXPECT_EQ(loadPlan(store), plan);

    const QByteArray saved = bytesOf(store.path());
    YearPlan old = plan;
    old.calendar.entries.append({QDate(1850, 4, 1), QDate(1850, 4, 1), EntryKind::Event, QStringLiteral("創立"), 0, 0});
    try {
        storePlan(store, old);
        ADD_FAILURE() << "a date of 1850 was stored";
    } catch (const store::StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("1850/04/01"))) << e.message().toStdString();
    }
    EXPECT_EQ(bytesOf(store.path()), saved);
}

TEST(PlanStore, ANewYearStartsWithTheTimetablesOfTheYearBefore)
{
    QTemporaryDir a;
    QTemporaryDir b;
    ASSERT_TRUE(a.isValid() && b.isValid());
    const store::DiaryStore previous(a.path());
    const store::DiaryStore next(b.path());
    diary::createDiaryIfMissing(previous, diary::SchoolYear::starting(2025));
    diary::createDiaryIfMissing(next, diary::SchoolYear::starting(2026));
    const YearPlan plan = plantest::samplePlan();
    storePlan(previous, plan);
    EXPECT_TRUE(carryTimetablesOver(previous, next));
    const YearPlan carried = loadPlan(next);
    EXPECT_EQ(carried.timetables.base, plan.timetables.base);
    EXPECT_EQ(carried.timetables.patterns, plan.timetables.patterns);
    EXPECT_TRUE(carried.timetables.choices.isEmpty());
    EXPECT_TRUE(carried.calendar.entries.isEmpty());
    EXPECT_FALSE(carryTimetablesOver(previous, next)); // it has one now
}

// Every cell of a sheet of a workbook file, "row,column" -> what it shows and what it is.
QMap<QString, QString> cellsOf(const QString& path, const QString& sheet)
{
    QMap<QString, QString> cells;
    const xls::Workbook book = xls::Workbook::parse(bytesOf(path));
    const std::optional<int> s = book.findSheet(sheet);
    if (!s)
        return cells;
    for (int r = 0; r < book.usedRows(*s); ++r)
        for (int c = 0; c < book.usedColumns(*s, r); ++c) {
            const QString text = book.cellText(*s, r, c);
            const QString kind = book.cellDate(*s, r, c) ? QStringLiteral(" (date)")
                                 : book.cellNumber(*s, r, c) ? QStringLiteral(" (number)") : QString();
            if (!text.isEmpty())
                cells.insert(QStringLiteral("%1,%2").arg(r).arg(c), text + kind);
        }
    return cells;
}

// The cells of `cells` that `keep` says are the teacher's.
QMap<QString, QString> only(const QMap<QString, QString>& cells, const std::function<bool(int row, int column)>& keep)
{
    QMap<QString, QString> kept;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
        const QStringList at = it.key().split(u',');
        if (keep(at[0].toInt(), at[1].toInt()))
            kept.insert(it.key(), *it);
    }
    return kept;
}

// plan-notes.xls: the plan's sheets as a teacher keeps them in a spreadsheet, with a 備考
// column, counts and days by formula, merged notes beside and under the tables. Whatever the
// plan stored, every cell outside its tables is as it was, formulas stay formulas and merged
// notes stay merged; the plan reads back as stored; a plan stored as it was read leaves the
// file as it was, byte for byte.
TEST(PlanStore, WhatATeacherKeepsBesideTheTablesStays)
{
    const QString timetable = QStringLiteral("時間割");
    const QString calendar = QStringLiteral("行事予定");
    // The teacher's part of each sheet: the columns beyond the table, and on 「時間割」 the note
    // merged over A20:G22.
    const auto timetableNotes = [](int row, int column) { return column >= kTimetableColumns || (row >= 19 && row <= 21); };
    const auto calendarNotes = [](int, int column) { return column >= kCalendarColumns; };
    const QStringList calendarFormulas = {QStringLiteral("1,7"), QStringLiteral("2,7"), QStringLiteral("3,5"), QStringLiteral("3,7")};
    const struct {
        const char* what;
        std::function<void(YearPlan&)> edit;
        QStringList calendarFormulas; // where 「行事予定」 has formulas after
    } cases[] = {
        {"nothing", [](YearPlan&) {}, calendarFormulas},
        {"one subject", [](YearPlan& p) { p.timetables.base.setSubject(1, 1, QStringLiteral("書写")); }, calendarFormulas},
        {"one event's text", [](YearPlan& p) { p.calendar.entries[0].text = QStringLiteral("始業式・着任式"); }, calendarFormulas},
        {"the pattern taken out", [](YearPlan& p) { p.timetables.patterns.clear(); }, calendarFormulas},
        {"a pattern and its days more: they go under the merged note, not into it",
         [](YearPlan& p) {
             Timetable b;
             b.name = QStringLiteral("B週");
             b.setSubject(1, 1, QStringLiteral("体育"));
             p.timetables.patterns.append(b);
             p.timetables.choices.append({QDate(2026, 9, 7), QDate(2026, 9, 12), QStringLiteral("B週")});
         },
         calendarFormulas},
        {"an event taken out: the rows under it come up, the 時限数 written as a number",
         [](YearPlan& p) { p.calendar.entries.removeFirst(); },
         {QStringLiteral("1,7"), QStringLiteral("2,7"), QStringLiteral("3,7")}},
        {"an event more", [](YearPlan& p) {
             p.calendar.entries.append({QDate(2027, 3, 19), QDate(2027, 3, 19), EntryKind::Event, QStringLiteral("修了式"), 0, 0});
         }, calendarFormulas},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const store::DiaryStore store(dir.path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/plan-notes.xls"), store.path()));
        QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = bytesOf(store.path());
        const QHash<QString, QStringList> formulas = test::formulaCells(store.path());
        const QHash<QString, QStringList> merged = test::mergedCells(store.path());
        ASSERT_EQ(formulas.value(calendar), calendarFormulas);
        ASSERT_EQ(merged.value(timetable).size(), 2);

        YearPlan plan;
        try {
            plan = loadPlan(store);
        } catch (const TableError& e) {
            FAIL() << e.message().toStdString();
        }
        ASSERT_EQ(plan.timetables.patterns.size(), 1);
        ASSERT_EQ(plan.calendar.entries.size(), 3);
        EXPECT_EQ(plan.calendar.entries[2].periods, 3);
        c.edit(plan);
        storePlan(store, plan);

        EXPECT_EQ(loadPlan(store), plan);
        if (std::string_view(c.what) == "nothing") {
            EXPECT_EQ(QCryptographicHash::hash(bytesOf(store.path()), QCryptographicHash::Sha256),
                      QCryptographicHash::hash(before, QCryptographicHash::Sha256));
        }
        const QString original = dir.filePath(QStringLiteral("original.xls"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/plan-notes.xls"), original));
        EXPECT_EQ(only(cellsOf(store.path(), timetable), timetableNotes), only(cellsOf(original, timetable), timetableNotes));
        EXPECT_EQ(only(cellsOf(store.path(), calendar), calendarNotes), only(cellsOf(original, calendar), calendarNotes));
        EXPECT_EQ(cellsOf(store.path(), QStringLiteral("sheet1")), cellsOf(original, QStringLiteral("sheet1")));
        const QHash<QString, QStringList> formulasAfter = test::formulaCells(store.path());
        EXPECT_EQ(formulasAfter.value(timetable), formulas.value(timetable));
        EXPECT_EQ(formulasAfter.value(calendar), c.calendarFormulas);
        EXPECT_EQ(test::mergedCells(store.path()), merged);
    }
}

struct BadTable {
    const char* what;
    store::SheetRows rows;
    int line;
};

store::SheetRows textRows(std::initializer_list<std::initializer_list<const char*>> rows)
{
    store::SheetRows out;
    for (const auto& r : rows) {
        QList<store::SheetValue> row;
        for (const char* t : r)
            row.append(store::SheetValue{QString::fromUtf8(t), {}, {}});
        out.append(row);
    }
    return out;
}

TEST(CalendarTable, ABadRowIsReportedByItsLine)
{
    const std::vector<BadTable> cases = {
        {"a date that is none", textRows({{"開始日", "終了日", "種別", "内容", "曜日", "時限数"},
                                          {"2026-04-06", "", "行事", "始業式", "", ""},
                                          {"2026-13-01", "", "行事", "x", "", ""}}), 3},
        {"an unknown kind", textRows({{"開始日", "終了日", "種別", "内容", "曜日", "時限数"},
                                      {"2026/4/6", "2026/4/6", "休み", "x", "", ""}}), 2},
        {"曜日変更 without a weekday", textRows({{"開始日", "終了日", "種別", "内容", "曜日", "時限数"},
                                                {"2026/4/6", "", "曜日変更", "x", "", ""}}), 2},
        {"短縮 of eight periods", textRows({{"開始日", "終了日", "種別", "内容", "曜日", "時限数"},
                                           {"2026/4/6", "", "短縮", "x", "", "8"}}), 2},
        {"no heading", textRows({{"2026/4/6", "", "行事", "x", "", ""}}), 1},
    };
    for (const BadTable& c : cases) {
        try {
            calendarFromRows(c.rows);
            ADD_FAILURE() << c.what << ": read";
        } catch (const TableError& e) {
            EXPECT_EQ(e.line(), c.line) << c.what;
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("%1行目").arg(c.line))) << c.what;
        }
    }
}

} // namespace
