// The school calendar day by day as the windows show it, and its one read per workbook: read on
// first use, remembered when a plan is stored, read again once forgotten.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "core/plan/schooldays.h"
#include "plantest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvelle;
using namespace corvelle::plan;

namespace {

// One expected lookup: the day, and the note that must equal what schoolDayNotes gives for it.
// Going by the cases, a note holds a text, whether the day is closed, and a pattern's name.
struct NoteCase {
    const char* what;
    QDate day;
    SchoolDayNote note;
};

TEST(SchoolDayNotes, NotesOfEachKindOfEntry)
{
    const SchoolDayNotes notes = schoolDayNotes(plantest::samplePlan());
    // Both ends of the 7/21–8/31 range are checked, so each end is included. Only the 休業 cases are
    // closed. The 6/10 case lies inside the 6/8–6/13 choice and has no text, only the pattern's
    // name.
    const NoteCase cases[] = {
        {"a 休業日, first day", QDate(2026, 7, 21), {QStringLiteral("夏季休業"), true, {}}},
        {"a 休業日, last day", QDate(2026, 8, 31), {QStringLiteral("夏季休業"), true, {}}},
        {"a 行事", QDate(2026, 10, 14), {QStringLiteral("運動会"), false, {}}},
        {"a 短縮 day", QDate(2026, 10, 7), {QStringLiteral("短縮"), false, {}}},
        {"a school day by its 内容", QDate(2026, 6, 20), {QStringLiteral("学校公開"), false, {}}},
        {"a day of a chosen pattern", QDate(2026, 6, 10), {{}, false, QStringLiteral("短縮日課")}},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT leaves the whole test at the first missing day, not just this case.
        ASSERT_TRUE(notes.contains(c.day));
        EXPECT_EQ(notes.value(c.day), c.note);
    }
    // Each lookup is one day past an included end, so neither range may run a day too long.
    EXPECT_FALSE(notes.contains(QDate(2026, 9, 1))); // the day after the holidays
    EXPECT_FALSE(notes.contains(QDate(2026, 6, 14))); // the day after the pattern's days
}

TEST(SchoolDayNotes, EntriesOfOneDayJoinedOnceAndLongRangesCut)
{
    SchoolCalendar calendar;
    const QDate day(2026, 11, 3);
    // All four entries cover 11/3: the same 文化祭 event twice, a closed entry with an empty text,
    // and a range from 2026-04-01 to 2030-03-31.
    calendar.entries = {
        {day, day, EntryKind::Event, QStringLiteral("文化祭"), 0, 0},
        {day, day, EntryKind::Closed, QString(), 0, 0},
        {day, day, EntryKind::Event, QStringLiteral("文化祭"), 0, 0},
        {QDate(2026, 4, 1), QDate(2030, 3, 31), EntryKind::Event, QStringLiteral("長い行事"), 0, 0},
    };
    const SchoolDayNotes notes = schoolDayNotes(calendar);
    // The duplicate 文化祭 appears once. The closed entry has no text, so it shows as its kind's
    // name. The entries are joined with ・ in the order they are listed.
    EXPECT_EQ(notes.value(day).text, QStringLiteral("文化祭・%1・長い行事").arg(kindName(EntryKind::Closed)));
    EXPECT_TRUE(notes.value(day).closed);
    // 2026-04-01 plus 366 days is 2027-04-02, which still has a note. 2027-04-03 has none, though
    // the range runs to 2030.
    EXPECT_TRUE(notes.contains(QDate(2026, 4, 1).addDays(366)));
    EXPECT_FALSE(notes.contains(QDate(2026, 4, 1).addDays(367)));
}

TEST(SchoolDayNotes, ReadOncePerWorkbookRememberedWhenStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const store::DiaryStore store(dir.path());
    const diary::SchoolYear year = diary::SchoolYear::starting(2026);
    diary::createDiaryIfMissing(store, year);
    const diary::Diary diary(store, year);
    const QDate festival(2026, 10, 14);
    // forgetSchoolDays takes no workbook, so what is remembered is shared across tests; clearing
    // it first keeps earlier tests from answering here.
    forgetSchoolDays();

    EXPECT_TRUE(knownSchoolDays(diary).isEmpty()); // nothing read yet, and knowing reads nothing
    storePlan(store, plantest::samplePlan());
    // Storing a plan does not fill what knownSchoolDays reports; only the read by schoolDaysOf
    // below does.
    EXPECT_TRUE(knownSchoolDays(diary).isEmpty());
    EXPECT_EQ(schoolDaysOf(diary).value(festival).text, QStringLiteral("運動会"));
    EXPECT_EQ(knownSchoolDays(diary).value(festival).text, QStringLiteral("運動会"));

    // A store behind the cache's back is not seen until forgotten; a remembered one is at once.
    YearPlan changed = plantest::samplePlan();
    changed.calendar.entries.last().text = QStringLiteral("体育祭");
    storePlan(store, changed);
    // Still 運動会: the earlier read is remembered, and storing through storePlan did not update it.
    EXPECT_EQ(schoolDaysOf(diary).value(festival).text, QStringLiteral("運動会"));
    forgetSchoolDays();
    EXPECT_EQ(schoolDaysOf(diary).value(festival).text, QStringLiteral("体育祭"));
    changed.calendar.entries.last().text = QStringLiteral("スポーツ大会");
    // This sets the remembered days from a plan that is not stored; the file still says 体育祭.
    rememberSchoolDays(diary, changed);
    EXPECT_EQ(schoolDaysOf(diary).value(festival).text, QStringLiteral("スポーツ大会"));
    // Cleared so the remembered スポーツ大会, which differs from the file, is not seen by later tests.
    forgetSchoolDays();
}

TEST(SchoolDayNotes, AWorkbookThatDoesNotReadIsReadAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const store::DiaryStore store(dir.path());
    const diary::SchoolYear year = diary::SchoolYear::starting(2026);
    const diary::Diary diary(store, year);
    forgetSchoolDays();
    // This empty result is not remembered. The next call reads 運動会 with no forgetSchoolDays in
    // between.
    EXPECT_TRUE(schoolDaysOf(diary).isEmpty()); // no data.xls yet
    diary::createDiaryIfMissing(store, year);
    storePlan(store, plantest::samplePlan());
    EXPECT_EQ(schoolDaysOf(diary).value(QDate(2026, 10, 14)).text, QStringLiteral("運動会"));
    forgetSchoolDays();
}

} // namespace
