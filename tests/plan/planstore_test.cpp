// The plan's two sheets in the year's workbook: stored and read back, the diary untouched, an
// equal plan not written again, a table that does not read reported by its row, and the
// timetables carried into a new year's file.

#include "diary/diary.h"
#include "diary/yearfiles.h"
#include "plan/planstore.h"
#include "plantest.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvelle;
using namespace corvelle::plan;

namespace {

// An unreadable file gives an empty array, so the byte comparisons below still run.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A day is written first so the test can show that storing the plan leaves the diary's days as
// they were.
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
    // Snapshot of the year's subjects, compared after each store.
    const QList<diary::DaySubjects> before = diary.readYearSubjects();

    const YearPlan plan = plantest::samplePlan();
    storePlan(store, plan);
    EXPECT_EQ(loadPlan(store), plan);
    EXPECT_EQ(diary.readYearSubjects(), before);
    EXPECT_EQ(diary.readDay(QDate(2026, 4, 8)).impressions, QStringLiteral("よく書けた"));

    // The same plan again: the file is not written.
    const QByteArray saved = bytesOf(store.path());
    // Storing an equal plan must leave the file byte for byte the same.
    storePlan(store, plan);
    EXPECT_EQ(bytesOf(store.path()), saved);

    // A changed plan replaces the sheets' contents.
    YearPlan changed = plan;
    // A shorter calendar and empty patterns and choices check that the old rows do not linger once
    // the sheets are rewritten.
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
    // The fixture is copied into the temporary directory so the test never writes the fixture
    // itself.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/no-date-format.xls"), dir.filePath(QStringLiteral("data.xls"))));
    // The copy may keep the fixture's permissions; owner read and write lets storePlan replace the
    // file.
    QFile::setPermissions(dir.filePath(QStringLiteral("data.xls")), QFile::ReadOwner | QFile::WriteOwner);
    const store::DiaryStore store(dir.path());
    const YearPlan plan = plantest::samplePlan();
    storePlan(store, plan);
    EXPECT_EQ(loadPlan(store), plan);

    const QByteArray saved = bytesOf(store.path());
    YearPlan old = plan;
    // A date of 1850 is added; storePlan must refuse it and name it in the message as 1850/04/01.
    old.calendar.entries.append({QDate(1850, 4, 1), QDate(1850, 4, 1), EntryKind::Event, QStringLiteral("創立"), 0, 0});
    try {
        storePlan(store, old);
        ADD_FAILURE() << "a date of 1850 was stored";
    } catch (const store::StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("1850/04/01"))) << e.message().toStdString();
    }
    // The refused store leaves the file unchanged.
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
    // True when timetables were copied; the second call further down gives false because the new
    // year already has them.
    EXPECT_TRUE(carryTimetablesOver(previous, next));
    const YearPlan carried = loadPlan(next);
    EXPECT_EQ(carried.timetables.base, plan.timetables.base);
    EXPECT_EQ(carried.timetables.patterns, plan.timetables.patterns);
    // Only the base timetable and the patterns go across; the week choices and the calendar start
    // empty.
    EXPECT_TRUE(carried.timetables.choices.isEmpty());
    EXPECT_TRUE(carried.calendar.entries.isEmpty());
    EXPECT_FALSE(carryTimetablesOver(previous, next)); // it has one now
}

// A case: its description, the rows to read, and the 1-based line the error must give.
struct BadTable {
    const char* what;
    store::SheetRows rows;
    int line;
};

// Builds rows of text-only cells, with no date or number part, as a teacher's typed cells would
// read.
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
    // A month 13 on row 3, an unknown kind, 曜日変更 with no weekday, 短縮 of eight periods, and a table
    // whose first row is no heading, reported at row 1.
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
            // The message must open with the same line number followed by 行目.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("%1行目").arg(c.line))) << c.what;
        }
    }
}

} // namespace
