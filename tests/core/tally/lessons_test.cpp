// Counting lessons from a small hand-made diary: names normalised and their short forms
// replaced, joined cells halved, days outside the year ignored, done and planned apart.

#include "core/tally/lessons.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

using namespace corvelle::tally;
using corvelle::diary::DaySubjects;
using corvelle::diary::PeriodTexts;
using corvelle::diary::SchoolYear;

namespace {

struct CellCase {
    const char* label;
    QString cell;
    QList<Share> shares;
};

class CellShares : public testing::TestWithParam<CellCase> {};

TEST_P(CellShares, AreTheNormalisedFullNamesInHalfPeriods)
{
    // A whole period counts as 2 halves, and each of two joined names counts as 1.
    EXPECT_EQ(sharesOfCell(GetParam().cell, AliasTable::standard()), GetParam().shares) << GetParam().label;
}

// Shorthand for a Share from a UTF-8 literal and a count of half periods.
const auto s = [](const char* name, int halves) { return Share{QString::fromUtf8(name), halves}; };

// Tests are named by their index because the labels hold spaces, which gtest test names may not
// contain.
INSTANTIATE_TEST_SUITE_P(
    Table, CellShares,
    testing::Values(
        CellCase{"empty", QString(), {}},
        CellCase{"only spaces", QStringLiteral(" \u3000 "), {}},
        CellCase{"a full name", QStringLiteral("国語"), {s("国語", 2)}},
        CellCase{"trailing space", QStringLiteral("国語 "), {s("国語", 2)}},
        CellCase{"ideographic spaces", QStringLiteral("\u3000算数\u3000"), {s("算数", 2)}},
        CellCase{"an alias", QStringLiteral("国"), {s("国語", 2)}},
        CellCase{"a two-letter alias", QStringLiteral("図工"), {s("図画工作", 2)}},
        CellCase{"every standard alias 1", QStringLiteral("学活"), {s("特別活動", 2)}},
        CellCase{"every standard alias 2", QStringLiteral("総合"), {s("総合的な学習の時間", 2)}},
        CellCase{"full-width latin", QStringLiteral("ＡＢＣ"), {s("ABC", 2)}},
        CellCase{"half-width latin", QStringLiteral("ABC"), {s("ABC", 2)}},
        CellCase{"half-width katakana", QStringLiteral("ｸﾗﾌﾞ"), {s("クラブ", 2)}},
        CellCase{"joined by a middle dot", QStringLiteral("国・算"), {s("国語", 1), s("算数", 1)}},
        CellCase{"joined by a slash", QStringLiteral("国/算"), {s("国語", 1), s("算数", 1)}},
        CellCase{"joined by a full-width slash, spaced", QStringLiteral("国語 ／ 算数"), {s("国語", 1), s("算数", 1)}},
        CellCase{"joined by a half-width middle dot", QStringLiteral("音･図工"), {s("音楽", 1), s("図画工作", 1)}},
        CellCase{"a joined name that is a subject", QStringLiteral("技術・家庭"), {s("技術・家庭", 2)}},
        CellCase{"its alias", QStringLiteral("技家"), {s("技術・家庭", 2)}},
        CellCase{"a joined subject with a half-width dot", QStringLiteral("技術･家庭"), {s("技術・家庭", 2)}},
        CellCase{"a dangling mark", QStringLiteral("国・"), {s("国語", 2)}},
        CellCase{"three joined stay as written", QStringLiteral("国・算・理"), {s("国・算・理", 2)}},
        CellCase{"an unknown subject", QStringLiteral("クラブ"), {s("クラブ", 2)}},
        CellCase{"a note in full-width brackets", QStringLiteral("国語（漢字テスト）"), {s("国語", 2)}},
        CellCase{"a note in brackets after an alias", QStringLiteral("算 (習熟)"), {s("算数", 2)}},
        CellCase{"a note in lenticular brackets", QStringLiteral("国【研究授業】"), {s("国語", 2)}},
        CellCase{"notes in a row, one nested", QStringLiteral("国語（漢字（1））【小テスト】"), {s("国語", 2)}},
        CellCase{"a joining mark inside a note", QStringLiteral("国語（A/B）"), {s("国語", 2)}},
        CellCase{"a note on each of two joined", QStringLiteral("国（書写）・算（計算）"), {s("国語", 1), s("算数", 1)}},
        CellCase{"a note after two joined", QStringLiteral("国・算（習熟）"), {s("国語", 1), s("算数", 1)}},
        CellCase{"only a note stays as written", QStringLiteral("（漢字テスト）"), {s("(漢字テスト)", 2)}},
        CellCase{"a bracket inside a name stays", QStringLiteral("クラブ(A)活動"), {s("クラブ(A)活動", 2)}},
        CellCase{"the periods of a 行事", QStringLiteral("学校行事"), {s("学校行事", 2)}},
        CellCase{"行事, its alias", QStringLiteral("行事"), {s("学校行事", 2)}}),
    [](const auto& p) { return std::to_string(p.index); });

// The table is checked after edits, then saved to and loaded from an INI file with QSettings.
TEST(AliasTable, IsEditedNormalisedAndKept)
{
    AliasTable table = AliasTable::standard();
    // One step from a written name to its subject: no full name is itself an alias.
    for (const QString& full : table.entries())
        EXPECT_FALSE(table.entries().contains(full)) << full.toStdString();
    // The key is normalised on set, full-width letters and the trailing space included, so it
    // resolves from plain "PE" below.
    table.set(QStringLiteral("ＰＥ "), QStringLiteral("体育"));
    // Setting an existing alias overwrites its full name.
    table.set(QStringLiteral("国"), QStringLiteral("国語表現"));
    table.remove(QStringLiteral("算"));
    table.set(QStringLiteral("生"), QString()); // an empty side is no alias
    table.set(QStringLiteral("音楽"), QStringLiteral("音楽")); // nor is a name to itself
    EXPECT_EQ(table.resolve(QStringLiteral("PE")), QStringLiteral("体育"));
    EXPECT_EQ(table.resolve(QStringLiteral("国")), QStringLiteral("国語表現"));
    // A removed alias leaves the written name unchanged on resolve.
    EXPECT_EQ(table.resolve(QStringLiteral("算")), QStringLiteral("算"));
    EXPECT_FALSE(table.entries().contains(QStringLiteral("生")));
    EXPECT_FALSE(table.entries().contains(QStringLiteral("音楽")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        // With nothing saved, loading gives the standard table.
        EXPECT_EQ(AliasTable::load(settings), AliasTable::standard()); // nothing kept yet
        table.save(settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(AliasTable::load(settings), table);
    AliasTable().save(settings); // the teacher removed every alias: none, not the standard ones
    // An empty table saved explicitly loads back empty, so a saved empty table is told apart from
    // a missing one.
    EXPECT_TRUE(AliasTable::load(settings).entries().isEmpty());
}

// Fills the period texts from index 0 in the order given; the remaining periods keep their default
// empty value.
DaySubjects day(QDate date, std::initializer_list<const char*> cells)
{
    PeriodTexts texts;
    std::size_t at = 0;
    for (const char* cell : cells)
        texts[at++] = QString::fromUtf8(cell);
    return {date, texts};
}

// A leap school year (2023: 2023-04-01 to 2024-03-31, with 29 February).
class LeapYearDiary : public testing::Test {
protected:
    const SchoolYear year = SchoolYear::starting(2023);
    // Rows on 31 March 2023, 1 April 2024 and 6 April 2024 fall outside the school year and must
    // not be counted; both blank cells on 1 April count for nothing.
    const QList<DaySubjects> days = {
        day(QDate(2023, 3, 31), {"国語", "国語"}),                        // before the year
        day(QDate(2023, 4, 1), {"国", "算", "国・算", "", " ", "技家", "技術・家庭"}),
        day(QDate(2023, 4, 30), {"国語 ", "ＡＢＣ", "ABC"}),
        day(QDate(2023, 12, 13), {"算数", "算/理"}),
        day(QDate(2023, 12, 14), {"算数", "理"}),
        day(QDate(2024, 2, 29), {"体", "体育"}),
        day(QDate(2024, 3, 31), {"道"}),
        day(QDate(2024, 4, 1), {"国語", "国語", "国語"}),               // after the year
        day(QDate(2024, 4, 6), {"算数"}),                               // the last week's Saturday
    };
    // Month slots run from 0 for April, so December is 8, February 10 and March 11.
    const int april = 0, december = 8, february = 10, march = 11;
};

TEST_F(LeapYearDiary, CountsEachSubjectsPeriodsByMonthDoneAndPlanned)
{
    // Today is 13 December, so that day and every earlier day count as done and later days as
    // planned.
    const LessonCount count = countLessons(year, days, AliasTable::standard(), QDate(2023, 12, 13));
    EXPECT_EQ(count.doneThrough, QDate(2023, 12, 13));

    struct Expected {
        const char* subject;
        int slot;
        int done;
        int planned;
    };
    // Counts are in half periods: 技術・家庭 gets 4 from 技家 and from 技術・家庭, ABC gets 4 because ＡＢＣ is
    // normalised to ABC, and 理科 gets 1 from half of 算/理 plus 2 planned from 理.
    const Expected expected[] = {
        {"国語", april, 2 + 1 + 2, 0},      // 国, half of 国・算, "国語 "; not the days outside the year
        {"算数", april, 2 + 1, 0},
        {"算数", december, 2 + 1, 2},       // 13th done, 14th planned
        {"理科", december, 1, 2},
        {"技術・家庭", april, 4, 0},
        {"ABC", april, 4, 0},
        {"体育", february, 0, 4},           // 29 February
        {"道徳", march, 0, 2},              // the year's last day
    };
    for (const Expected& e : expected) {
        const SubjectCount* c = count.find(QString::fromUtf8(e.subject));
        ASSERT_NE(c, nullptr) << e.subject;
        EXPECT_EQ(c->done[e.slot], e.done) << e.subject << " month " << e.slot;
        EXPECT_EQ(c->planned[e.slot], e.planned) << e.subject << " month " << e.slot;
    }
    EXPECT_EQ(count.find(QStringLiteral("国語"))->total(), 5);
    // 算数: April 3 (算 2 and half of 国・算), December 3 done (算数 2 and half of 算/理) and 2 planned on
    // the 14th, so 8 in all and 6 done.
    EXPECT_EQ(count.find(QStringLiteral("算数"))->total(), 3 + 5);
    EXPECT_EQ(count.find(QStringLiteral("算数"))->totalDone(), 3 + 3);
    EXPECT_EQ(count.subjects.size(), 7);

    QStringList order;
    for (const SubjectCount& c : count.subjects)
        order << c.subject;
    // The order is fixed by countLessons, not by first appearance: 技術・家庭 appears on 1 April yet
    // comes after 理科 and 体育.
    EXPECT_EQ(order, (QStringList{"国語", "算数", "理科", "体育", "技術・家庭", "道徳", "ABC"}));

    EXPECT_EQ(count.monthState(april), MonthState::Done);
    EXPECT_EQ(count.monthState(december - 1), MonthState::Done);
    // December holds today, so it is only partly done; earlier months are done and later ones
    // planned.
    EXPECT_EQ(count.monthState(december), MonthState::Partly);
    EXPECT_EQ(count.monthState(december + 1), MonthState::Planned);
}

TEST_F(LeapYearDiary, TodayBeforeOrAfterTheYearMakesAllPlannedOrAllDone)
{
    const LessonCount before = countLessons(year, days, AliasTable::standard(), QDate(2023, 3, 31));
    // With today before the year starts nothing is done, so doneThrough stays invalid and every
    // period is planned.
    EXPECT_FALSE(before.doneThrough.isValid());
    EXPECT_EQ(before.find(QStringLiteral("国語"))->totalDone(), 0);
    EXPECT_EQ(before.find(QStringLiteral("国語"))->total(), 5);
    EXPECT_EQ(before.monthState(april), MonthState::Planned);

    const LessonCount after = countLessons(year, days, AliasTable::standard(), QDate(2025, 1, 1));
    // With today after the year ends, doneThrough is clamped to the year's last day.
    EXPECT_EQ(after.doneThrough, QDate(2024, 3, 31));
    EXPECT_EQ(after.find(QStringLiteral("道徳"))->totalDone(), 2);
    EXPECT_EQ(after.monthState(march), MonthState::Done);

    const LessonCount lastDay = countLessons(year, days, AliasTable::standard(), QDate(2024, 3, 31));
    // Today itself counts as done, so the 2 periods on the last day are done.
    EXPECT_EQ(lastDay.find(QStringLiteral("道徳"))->totalDone(), 2);
}

TEST_F(LeapYearDiary, UsesTheTeachersAliases)
{
    AliasTable aliases;
    aliases.set(QStringLiteral("ABC"), QStringLiteral("外国語活動"));
    // Only the teacher's table applies here: none of the standard aliases are added to it.
    const LessonCount count = countLessons(year, days, aliases, QDate(2023, 12, 13));
    EXPECT_EQ(count.find(QStringLiteral("外国語活動"))->total(), 4);
    // 国 stays as written: 2 from its own cell and 1 from half of 国・算; 国語 keeps only the 2 from "国語
    // " on 30 April.
    EXPECT_EQ(count.find(QStringLiteral("国"))->total(), 2 + 1); // no alias for 国 any more
    EXPECT_EQ(count.find(QStringLiteral("国語"))->total(), 2);
}

TEST(HalvesText, WritesHalvesAsPointFive)
{
    // An odd count gets .5 and an even one a whole number, signs included: 25 gives 12.5 and -1
    // gives -0.5.
    const std::pair<int, const char*> cases[] = {{0, "0"}, {1, "0.5"}, {2, "1"}, {25, "12.5"}, {-1, "-0.5"}, {-6, "-3"}};
    for (const auto& [halves, text] : cases)
        EXPECT_EQ(halvesText(halves), QString::fromUtf8(text)) << halves;
}

TEST(MonthSlots, RunFromAprilToMarch)
{
    EXPECT_EQ(monthSlot(QDate(2023, 4, 1)), 0);
    EXPECT_EQ(monthSlot(QDate(2023, 12, 31)), 8);
    EXPECT_EQ(monthSlot(QDate(2024, 1, 1)), 9);
    EXPECT_EQ(monthSlot(QDate(2024, 3, 31)), 11);
    for (int slot = 0; slot < kMonths; ++slot)
        EXPECT_EQ(monthSlot(QDate(2023 + (slot >= 9), calendarMonthOfSlot(slot), 1)), slot);
}

} // namespace
