// The shown table: the standard's rows first (gathering the diary's names counted towards
// them), the differences against figures and ranges, and the CSV a spreadsheet opens.

#include "core/tally/table.h"

#include "core/plan/dayrule.h"

#include <gtest/gtest.h>

using namespace corvelle::tally;
using corvelle::diary::DaySubjects;
using corvelle::diary::PeriodTexts;
using corvelle::diary::SchoolYear;

namespace {

// Cell i becomes period i + 1 of that date. Periods beyond the given cells stay empty. Counting
// always uses the standard aliases, as of today.
LessonCount countOf(const SchoolYear& year, const QList<std::pair<QDate, QStringList>>& days, QDate today)
{
    QList<DaySubjects> subjects;
    for (const auto& [date, cells] : days) {
        PeriodTexts texts;
        for (qsizetype i = 0; i < cells.size(); ++i)
            texts[static_cast<std::size_t>(i)] = cells[i];
        subjects.push_back({date, texts});
    }
    return countLessons(year, subjects, AliasTable::standard(), today);
}

// Returns the first row with that name. The throw ends the test as a failure instead of giving a
// dangling reference.
const TallyRow& rowOf(const TallyTable& table, const char* subject)
{
    for (const TallyRow& row : table.rows)
        if (row.subject == QString::fromUtf8(subject))
            return row;
    throw std::runtime_error(subject);
}

// Counts are held in half periods. One period adds 2, and each side of "国・数" adds 1. Day one has 5
// periods and day two has 3, so the total is (5 + 3) × 2 = 16.
TEST(TallyTable, GathersTheStandardsSubjectsAndComparesWithFiguresAndRanges)
{
    const SchoolYear year = SchoolYear::starting(2005);
    const TallyTable table =
        makeTable(countOf(year,
                          {{QDate(2005, 4, 11), {"英", "外国語", "総合", "国・数", "クラブ"}},
                           {QDate(2005, 5, 9), {"英語", "総合", "道"}}},
                          QDate(2005, 4, 30)),
                  standardFor(SchoolType::JuniorHigh, 3, 2005));
    // Rows come in this order: the 13 standard subjects in the standard's order, then クラブ from the
    // diary, then 合計.
    ASSERT_EQ(table.rows.size(), 14 + 1); // the standard's 13 subjects, クラブ, 合計
    EXPECT_EQ(table.rows.front().subject, QStringLiteral("国語"));
    EXPECT_EQ(table.rows[13].subject, QStringLiteral("クラブ"));
    EXPECT_TRUE(table.rows.back().isTotal);

    const TallyRow& english = rowOf(table, "外国語");
    EXPECT_EQ(english.months[0], 4); // 英 and 外国語
    EXPECT_EQ(english.months[1], 2); // 英語
    EXPECT_EQ(english.total, 6);
    // The standard is in periods, so it is doubled before the compare: 6 halves against 105
    // periods gives 6 − 210.
    EXPECT_EQ(english.difference, 6 - 2 * 105);

    EXPECT_EQ(rowOf(table, "総合的な学習の時間").difference, 4 - 2 * 70); // below 70–130
    EXPECT_EQ(rowOf(table, "国語").total, 1);
    EXPECT_EQ(rowOf(table, "数学").total, 1);
    EXPECT_EQ(rowOf(table, "美術").total, 0);            // no lesson yet, still a row
    // A standard subject with nothing typed still has a row. Its difference is the whole low end,
    // 35 periods, in halves.
    EXPECT_EQ(rowOf(table, "美術").difference, -2 * 35);
    EXPECT_FALSE(rowOf(table, "クラブ").standard);
    // A row outside the standard has neither a standard nor a difference.
    EXPECT_FALSE(rowOf(table, "クラブ").difference);

    const TallyRow& sum = table.rows.back();
    EXPECT_EQ(sum.total, 16);
    EXPECT_EQ(sum.months[0], 10);
    EXPECT_EQ(sum.standard, (Hours{980, 980}));
    // The text is in periods: 16 halves is 8 periods, and 8 − 980 = −972.
    EXPECT_EQ(rowTexts(sum).last(), QStringLiteral("-972"));
}

// Every period is done, because today is the year's last day. A total inside the range gives a
// difference of 0. Above the range, the difference is measured from the high end: 140 − 130 = 10
// periods, that is 20 halves, shown as "+10" with its sign.
TEST(TallyTable, DifferenceWithinARangeIsNoneAndAboveIsPositive)
{
    const SchoolYear year = SchoolYear::starting(2005);
    QList<std::pair<QDate, QStringList>> days;
    for (int n = 0; n < 20; ++n) // 20 days × 7 periods = 140 periods: within 105–165
        days.push_back({year.first().addDays(n), QStringList(7, QStringLiteral("選択"))});
    for (int n = 20; n < 40; ++n) // and 140 of 総合: above 70–130 by 10
        days.push_back({year.first().addDays(n), QStringList(7, QStringLiteral("総合"))});
    const TallyTable table = makeTable(countOf(year, days, year.last()), standardFor(SchoolType::JuniorHigh, 3, 2005));
    EXPECT_EQ(rowOf(table, "選択教科等").difference, 0);
    EXPECT_EQ(rowTexts(rowOf(table, "選択教科等")).last(), QStringLiteral("0"));
    EXPECT_EQ(rowOf(table, "総合的な学習の時間").difference, 20);
    EXPECT_EQ(rowTexts(rowOf(table, "総合的な学習の時間")).last(), QStringLiteral("+10"));
}

// 2015 falls in the years without a standard for 小学校, so rows come only from the diary: 国語, 算数 and
// 合計. The texts are the name, 12 months from April, the total, then empty standard and difference
// cells. June is the third month. 算数 gets 1 + 0.5 and 合計 gets 2.
TEST(TallyTable, WithoutAStandardHasTheDiarysSubjectsAndEmptyStandardCells)
{
    const SchoolYear year = SchoolYear::starting(2015);
    const TallyTable table = makeTable(countOf(year, {{QDate(2015, 6, 1), {"算", "国・算"}}}, QDate(2015, 6, 1)),
                                       standardFor(SchoolType::Elementary, 2, 2015));
    EXPECT_FALSE(table.standard.standard);
    ASSERT_EQ(table.rows.size(), 3);
    EXPECT_EQ(rowTexts(table.rows[0]),
              (QStringList{"国語", "0", "0", "0.5", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0.5", "", ""}));
    EXPECT_EQ(rowTexts(table.rows[1]).at(13), QStringLiteral("1.5"));
    EXPECT_EQ(rowTexts(table.rows[2]).at(13), QStringLiteral("2"));
}

// The names teachers write, each with the row of the standard it counts towards in a school
// year of either era.
struct WrittenName {
    const char* written;
    SchoolType school;
    int grade;
    int startYear;
    const char* counted; // the standard's row
};

class DefaultNames : public testing::TestWithParam<WrittenName> {};

// Each name is typed once, in period 1 of 1 June. It must add one period (2 halves) to its
// standard row and must not make a row outside the standard.
TEST_P(DefaultNames, CountTowardsTheStandardsSubject)
{
    const WrittenName& name = GetParam();
    const SchoolYear year = SchoolYear::starting(name.startYear);
    const QDate day(name.startYear, 6, 1);
    const TallyTable table = makeTable(countOf(year, {{day, {QString::fromUtf8(name.written)}}}, day),
                                       standardFor(name.school, name.grade, name.startYear));
    ASSERT_TRUE(table.standard.standard);
    // 2 halves is the one typed period.
    EXPECT_EQ(rowOf(table, name.counted).total, 2) << name.written;
    for (const TallyRow& row : table.rows)
        EXPECT_FALSE(row.outsideStandard) << name.written << " made a row of its own: " << row.subject.toStdString();
}

// Short names keep the case list below readable.
constexpr auto E = SchoolType::Elementary;
constexpr auto J = SchoolType::JuniorHigh;

// The same written name can count differently by era. 道徳 counts to 特別の教科 道徳 in 2026 but to 道徳
// under the 2002 table. 家庭 counts to 家庭 for 小学校 but to 技術・家庭 for 中学校.
INSTANTIATE_TEST_SUITE_P(
    Table, DefaultNames,
    testing::Values(
        WrittenName{"学級活動", E, 1, 2026, "特別活動"}, WrittenName{"学活", E, 1, 2026, "特別活動"},
        WrittenName{"特活", J, 2, 2026, "特別活動"}, WrittenName{"学級指導", E, 3, 2002, "特別活動"},
        WrittenName{"外活", E, 3, 2026, "外国語活動"}, WrittenName{"外国語活動", E, 4, 2026, "外国語活動"},
        WrittenName{"外", E, 5, 2026, "外国語"}, WrittenName{"英", J, 1, 2026, "外国語"},
        WrittenName{"英語", J, 1, 2002, "外国語"},
        WrittenName{"道", E, 1, 2026, "特別の教科 道徳"}, WrittenName{"道徳", J, 1, 2026, "特別の教科 道徳"},
        WrittenName{"道徳科", E, 6, 2026, "特別の教科 道徳"}, WrittenName{"道徳", E, 6, 2002, "道徳"},
        WrittenName{"国", E, 1, 2026, "国語"}, WrittenName{"書写", E, 3, 2026, "国語"},
        WrittenName{"社", J, 3, 2026, "社会"}, WrittenName{"算", E, 2, 2002, "算数"},
        WrittenName{"数", J, 2, 2002, "数学"}, WrittenName{"理", E, 3, 2026, "理科"},
        WrittenName{"生", E, 1, 2026, "生活"}, WrittenName{"音", J, 1, 2026, "音楽"},
        WrittenName{"図工", E, 1, 2026, "図画工作"}, WrittenName{"図", E, 2, 2002, "図画工作"},
        WrittenName{"美", J, 1, 2026, "美術"}, WrittenName{"家", E, 5, 2026, "家庭"},
        WrittenName{"家庭科", E, 6, 2002, "家庭"}, WrittenName{"体", E, 4, 2026, "体育"},
        WrittenName{"保健", E, 5, 2026, "体育"}, WrittenName{"保体", J, 1, 2026, "保健体育"},
        WrittenName{"体育", J, 2, 2002, "保健体育"}, WrittenName{"技家", J, 1, 2026, "技術・家庭"},
        WrittenName{"技・家", J, 1, 2026, "技術・家庭"}, WrittenName{"技術", J, 2, 2026, "技術・家庭"},
        WrittenName{"家庭", J, 3, 2002, "技術・家庭"}, WrittenName{"総合", E, 3, 2026, "総合的な学習の時間"},
        WrittenName{"総合学習", J, 1, 2002, "総合的な学習の時間"}, WrittenName{"選択", J, 3, 2002, "選択教科等"}),
    [](const auto& p) { return std::to_string(p.index); });

// Collects every name that any held table counts towards a row. Then each alias entry's value, the
// full name it maps to, must be among them.
TEST(DefaultNames, NameOnlySubjectsOfTheStandardTables)
{
    // A full name in the table that no standard table names would make a row of its own.
    QStringList named;
    for (const HeldTable& table : heldTables())
        for (const QStringList& names : table.countedAs)
            named << names;
    const AliasTable aliases = AliasTable::standard();
    for (auto it = aliases.entries().cbegin(); it != aliases.entries().cend(); ++it)
        EXPECT_TRUE(named.contains(it.value())) << it.key().toStdString() << " -> " << it.value().toStdString();
}

// Only a subject the year's standard lacks is flagged. Its standard cell, column 14 after the
// name, 12 months and total, shows outsideStandardText(). Without a standard for the year, nothing
// is flagged.
TEST(TallyTable, SaysWhichRowsLieOutsideTheStandard)
{
    const SchoolYear year = SchoolYear::starting(2026);
    const QDate day(2026, 6, 1);
    const TallyTable table =
        makeTable(countOf(year, {{day, {"クラブ", "国"}}}, day), standardFor(SchoolType::Elementary, 3, 2026));
    EXPECT_TRUE(rowOf(table, "クラブ").outsideStandard);
    EXPECT_EQ(rowTexts(rowOf(table, "クラブ")).at(14), outsideStandardText());
    EXPECT_FALSE(rowOf(table, "国語").outsideStandard);
    EXPECT_FALSE(rowOf(table, "合計").outsideStandard);
    // Without any standard for the year, no row is singled out.
    const SchoolYear old = SchoolYear::starting(2015);
    const TallyTable none = makeTable(countOf(old, {{QDate(2015, 6, 1), {"クラブ"}}}, QDate(2015, 6, 1)),
                                      standardFor(SchoolType::Elementary, 3, 2015));
    EXPECT_FALSE(rowOf(none, "クラブ").outsideStandard);
}

// The output starts with the UTF-8 byte order mark and each line ends in CRLF. Half periods print
// as 0.5. A field holding a comma or quotes is quoted, with each quote doubled. Without a
// standard, the last two fields stay empty.
TEST(TallyCsv, IsUtf8WithAByteOrderMarkHalvesAsPointFiveAndQuotedFields)
{
    const SchoolYear year = SchoolYear::starting(2015);
    const TallyTable table =
        makeTable(countOf(year, {{QDate(2015, 6, 1), {"算", "国・算", "A,\"B\""}}}, QDate(2015, 6, 1)),
                  standardFor(SchoolType::Elementary, 2, 2015));
    const QByteArray csv = toCsv(table);
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    // The final CRLF leaves an empty last piece after the split.
    ASSERT_EQ(lines.size(), 1 + 4 + 1); // header, 3 subjects, 合計, and the end of the last line
    EXPECT_EQ(lines[0], QStringLiteral("教科,4月,5月,6月,7月,8月,9月,10月,11月,12月,1月,2月,3月,合計,標準,過不足"));
    EXPECT_EQ(lines[1], QStringLiteral("国語,0,0,0.5,0,0,0,0,0,0,0,0,0,0.5,,"));
    EXPECT_EQ(lines[2], QStringLiteral("算数,0,0,1.5,0,0,0,0,0,0,0,0,0,1.5,,"));
    EXPECT_EQ(lines[3], QStringLiteral("\"A,\"\"B\"\"\",0,0,1,0,0,0,0,0,0,0,0,0,1,,"));
    EXPECT_EQ(lines[4], QStringLiteral("合計,0,0,3,0,0,0,0,0,0,0,0,0,3,,"));
    EXPECT_TRUE(lines[5].isEmpty());
}

// The caption depends only on where today falls against the school year: inside it, before it, or
// after it.
TEST(DoneLine, SaysWhereDoneEndsAndPlannedBegins)
{
    const SchoolYear year = SchoolYear::starting(2026);
    EXPECT_EQ(doneLineCaption(countOf(year, {}, QDate(2026, 12, 13))), QStringLiteral("〜12月13日まで実施、以降は予定"));
    EXPECT_EQ(doneLineCaption(countOf(year, {}, QDate(2026, 3, 20))),
              QStringLiteral("2026年度はまだ始まっていません。すべて予定です"));
    EXPECT_EQ(doneLineCaption(countOf(year, {}, QDate(2027, 5, 1))), QStringLiteral("2026年度の終わり（3月31日）まで実施"));
}

} // namespace

namespace {

// Looking ahead: lessons only up to 20 April, so that the forecast can be counted by hand.
TEST(TallyTable, LooksAheadWithTheTimetableAndTheCalendar)
{
    // The plan has 国語 on Monday and 算 on Tuesday, both in period 1, and the year is closed from 21
    // April. With today 10 April, only 13, 14 and 20 April are looked ahead to.
    const SchoolYear year = SchoolYear::starting(2026);
    corvelle::plan::YearPlan plan;
    plan.timetables.base.setSubject(1, 1, QStringLiteral("国語")); // Monday
    plan.timetables.base.setSubject(2, 1, QStringLiteral("算"));   // Tuesday, an alias
    plan.calendar.entries.append({QDate(2026, 4, 21), QDate(2027, 3, 31), corvelle::plan::EntryKind::Closed,
                                  QStringLiteral("休業"), 0, 0});
    const QDate today(2026, 4, 10);
    QList<DaySubjects> days;
    for (QDate d = year.first(); d <= year.last(); d = d.addDays(1))
        days.push_back({d, {}});
    // Index n is n days after 1 April.
    days[5].second[0] = QStringLiteral("国語");  // Monday 6 April: done
    days[12].second[0] = QStringLiteral("算数"); // Monday 13 April: typed, kept over the timetable's 国語
    days[30].second[0] = QStringLiteral("理科"); // 1 May, in the 休業日: not taught, so counted in neither

    const LessonCount count = countLessons(year, days, AliasTable::standard(), today);
    const StandardChoice standard = standardFor(SchoolType::Elementary, 1, 2026);
    const TallyTable table = makeTable(count, standard, makeOutlook(year, days, plan, AliasTable::standard(), today));
    ASSERT_TRUE(table.looksAhead);

    const TallyRow& schoolDays = table.rows.front();
    ASSERT_TRUE(schoolDays.isSchoolDays);
    // 1–20 April is 3 weekdays of the first week, 10 of the next two, and Monday 20 April: 3 + 10
    // + 1 = 14.
    EXPECT_EQ(schoolDays.months[0], 14); // 1..20 April without its Saturdays and Sundays
    EXPECT_EQ(schoolDays.months[1], 0);
    EXPECT_EQ(schoolDays.total, 14);

    const TallyRow& japanese = rowOf(table, "国語"); // done 6 April; planned 20 April
    // The done figure comes from the diary alone. 国語 is done 2 halves on 6 April. Its forecast
    // adds 20 April from the plan but not 13 April, where the typed 算数 replaces it.
    EXPECT_EQ(japanese.total, 2);
    EXPECT_EQ(japanese.done, 2);
    EXPECT_EQ(japanese.forecast, 4);
    // 306 is grade 1's 国語 standard, doubled into halves.
    EXPECT_EQ(japanese.forecastDifference, 4 - 2 * 306);
    const TallyRow& arithmetic = rowOf(table, "算数"); // typed 13 April; planned 14 April
    // 13 April is after today, so the typed 算数 is in the total but not yet done. Its forecast is
    // 13 April (typed) plus 14 April (planned). Tuesday 7 April is before today and untyped, so it
    // counts in neither.
    EXPECT_EQ(arithmetic.done, 0);
    EXPECT_EQ(arithmetic.total, 2);
    EXPECT_EQ(arithmetic.forecast, 4);
    const TallyRow& science = rowOf(table, "理科"); // typed in the 休業日: its row stays, with what the diary holds
    EXPECT_EQ(science.total, 2);
    EXPECT_EQ(science.forecast, 0);
    EXPECT_EQ(science.done, 0);
    // A 休業日 lesson stays in the diary's total but not in the forecast. Grade 1 has no 理科 standard,
    // so there is no forecast difference.
    EXPECT_FALSE(science.forecastDifference);
    EXPECT_EQ(rowOf(table, "合計").forecast, 2 * (2 + 2));
    // There is one entry per closed day holding typed text. It keeps the day, the closure's name
    // and first day, and the number of periods typed that day: here the single 理科.
    EXPECT_EQ(table.closedDays, (QList<ClosedDay>{{QDate(2026, 5, 1), QStringLiteral("休業"), QDate(2026, 4, 21), 1}}));

    const QStringList captions = columnCaptions(true);
    ASSERT_EQ(captions.size(), 16 + 4);
    EXPECT_EQ(captions.mid(16), (QStringList{QStringLiteral("実施"), QStringLiteral("実施の過不足"), QStringLiteral("見込み"),
                                             QStringLiteral("見込みの過不足")}));
    // The texts are in periods: total 1, standard 306, difference −305, 実施 1 with −305, and 見込み 2
    // with 306 − 2 = −304 short.
    EXPECT_EQ(rowTexts(japanese, true).mid(13), (QStringList{QStringLiteral("1"), QStringLiteral("306"), QStringLiteral("-305"),
                                                             QStringLiteral("1"), QStringLiteral("-305"), QStringLiteral("2"),
                                                             QStringLiteral("-304")}));
    // The school-days row prints its count of days as is, not halved.
    EXPECT_EQ(rowTexts(schoolDays, true).mid(0, 2), (QStringList{QStringLiteral("授業日数"), QStringLiteral("14")}));
    // Splitting on '\n' leaves each line's '\r' in place, hence the checks on "\r".
    const QList<QByteArray> csv = toCsv(table).split('\n');
    EXPECT_TRUE(csv[0].endsWith("見込み,見込みの過不足\r"));
    EXPECT_TRUE(csv[1].startsWith("授業日数,14,0,"));
}

} // namespace

namespace {

using corvelle::plan::CalendarEntry;
using corvelle::plan::EntryKind;

// 実施 and 見込み under a small plan: 国語 and 算数 in periods 1 and 2 of every weekday, today
// Friday 10 April 2026 and the year closed from 1 May, so that every figure counts by hand: 8
// school days up to today, 13 after it (29 April is 昭和の日).
struct OutlookCase {
    // The name printed with each failed check.
    const char* label;
    QList<CalendarEntry> entries;
    QList<std::pair<QDate, QStringList>> typed;
    // Figures are in halves. A 実施 of −1 means the row must be absent, and then the 見込み figure is
    // not read.
    QList<std::tuple<const char*, int, int>> rows; // subject, 実施, 見込み in half periods; 実施 -1: no row
    QStringList closedDays;                        // as closedDayText says them
};

class LookingAhead : public testing::TestWithParam<OutlookCase> {};

// Builds a one-day entry. periods is the 時限数 that a 行事 takes.
CalendarEntry entry(QDate first, EntryKind kind, const char* text, int periods = 0)
{
    return CalendarEntry{first, first, kind, QString::fromUtf8(text), 0, periods};
}

// Today is 10 April, so everything typed up to it is 実施. After it, typed cells replace the
// timetable's, and each of the 13 school days to 30 April gives 国語 and 算数 2 halves each, which is
// 26.
TEST_P(LookingAhead, CountsWhatIsTaught)
{
    const OutlookCase& c = GetParam();
    const SchoolYear year = SchoolYear::starting(2026);
    const QDate today(2026, 4, 10);
    corvelle::plan::YearPlan plan;
    for (int weekday = 1; weekday <= 5; ++weekday) {
        plan.timetables.base.setSubject(weekday, 1, QStringLiteral("国語"));
        plan.timetables.base.setSubject(weekday, 2, QStringLiteral("算数"));
    }
    plan.calendar.entries = c.entries;
    plan.calendar.entries.append({QDate(2026, 5, 1), QDate(2027, 3, 31), EntryKind::Closed, QStringLiteral("休業"), 0, 0});
    QList<DaySubjects> days;
    for (QDate d = year.first(); d <= year.last(); d = d.addDays(1))
        days.push_back({d, {}});
    for (const auto& [date, cells] : c.typed)
        for (qsizetype p = 0; p < cells.size(); ++p)
            days[year.first().daysTo(date)].second[static_cast<std::size_t>(p)] = cells[p];

    const LessonCount count = countLessons(year, days, AliasTable::standard(), today);
    const TallyTable table = makeTable(count, standardFor(SchoolType::Elementary, 5, 2026),
                                       makeOutlook(year, days, plan, AliasTable::standard(), today));
    for (const auto& [subject, done, forecast] : c.rows) {
        const auto at = std::find_if(table.rows.cbegin(), table.rows.cend(),
                                     [&](const TallyRow& r) { return r.subject == QString::fromUtf8(subject); });
        if (done < 0) {
            EXPECT_EQ(at, table.rows.cend()) << c.label << ": " << subject;
            continue;
        }
        ASSERT_NE(at, table.rows.cend()) << c.label << ": " << subject;
        // Only the 学校行事 row is flagged as the school event, and it is found by that name.
        EXPECT_EQ(at->isSchoolEvent, at->subject == QStringLiteral("学校行事")) << c.label << ": " << subject;
        EXPECT_EQ(at->done, done) << c.label << ": " << subject;
        EXPECT_EQ(at->forecast, forecast) << c.label << ": " << subject;
    }
    // 学校行事 is no subject: after 合計, and not in it.
    const auto event = std::find_if(table.rows.cbegin(), table.rows.cend(), [](const TallyRow& r) { return r.isSchoolEvent; });
    // A 学校行事 row sits right after 合計. 合計's forecast equals the sum of the subject rows, so event
    // periods are not in it.
    if (event != table.rows.cend()) {
        EXPECT_TRUE((event - 1)->isTotal) << c.label;
        EXPECT_FALSE(event->standard) << c.label;
        int subjects = 0;
        for (const TallyRow& row : table.rows)
            if (!row.isTotal && !row.isSchoolDays && !row.isSchoolEvent)
                subjects += row.forecast.value_or(0);
        EXPECT_EQ(rowOf(table, "合計").forecast, subjects) << c.label;
    }
    QStringList closed;
    for (const ClosedDay& day : table.closedDays)
        closed << closedDayText(day);
    EXPECT_EQ(closed, c.closedDays) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LookingAhead,
    testing::Values(
        OutlookCase{"the plan alone", {}, {}, {{"国語", 0, 26}, {"算数", 0, 26}, {"学校行事", -1, 0}}, {}},
        OutlookCase{"a 休業日 holding typed subjects, done and to come, counts in neither",
                    {entry(QDate(2026, 4, 7), EntryKind::Closed, "開校記念日"), entry(QDate(2026, 4, 14), EntryKind::Closed, "臨時休業")},
                    {{QDate(2026, 4, 7), {"国語", "算数"}}, {QDate(2026, 4, 14), {"国語", "算数", "", "理科"}}},
                    {{"国語", 0, 24}, {"算数", 0, 24}, {"理科", 0, 0}},
                    {QStringLiteral("4月7日（火） 開校記念日 2時限"), QStringLiteral("4月14日（火） 臨時休業 3時限")}},
        OutlookCase{"an 授業日 opens a 休業日 again",
                    {entry(QDate(2026, 4, 14), EntryKind::Closed, ""), entry(QDate(2026, 4, 14), EntryKind::SchoolDay, "")},
                    {{QDate(2026, 4, 14), {"国語", "理科"}}},
                    {{"国語", 0, 26}, {"算数", 0, 24}, {"理科", 0, 2}},
                    {}},
        OutlookCase{"a subject followed by a note counts as the subject",
                    {},
                    {{QDate(2026, 4, 6), {"国語（漢字テスト）", "算数【習熟】"}}, {QDate(2026, 4, 13), {"国(書写)・算", " 算数 (プリント) "}}},
                    {{"国語", 2, 2 + 25}, {"算数", 2, 2 + 1 + 2 + 24}},
                    {}},
        OutlookCase{"a 行事 with 時限数 takes that many periods, the whole day with 7",
                    {entry(QDate(2026, 4, 15), EntryKind::Event, "遠足", 7), entry(QDate(2026, 4, 16), EntryKind::Event, "避難訓練", 1)},
                    {},
                    {{"国語", 0, 22}, {"算数", 0, 24}, {"学校行事", 0, 6}},
                    {}},
        OutlookCase{"a 行事 without 時限数 changes nothing",
                    {entry(QDate(2026, 4, 15), EntryKind::Event, "授業参観")},
                    {},
                    {{"国語", 0, 26}, {"算数", 0, 26}, {"学校行事", -1, 0}},
                    {}},
        OutlookCase{"a period written 行事 counts apart, and typed wins over the plan",
                    {entry(QDate(2026, 4, 15), EntryKind::Event, "遠足", 2)},
                    {{QDate(2026, 4, 8), {"行事", "国語"}}, {QDate(2026, 4, 15), {"", "理科"}}},
                    {{"国語", 2, 2 + 24}, {"算数", 0, 24}, {"理科", 0, 2}, {"学校行事", 2, 2 + 2}},
                    {}}),
    [](const auto& p) { return std::to_string(p.index); });

// Days sharing the same closure start are grouped into one item, shown with the group's first and
// last day and the number of days: 3 here. It is not the sum of their periods. The two 休業日 entries
// have different starts and stay apart.
TEST(ClosedDays, GoTogetherByTheirHoliday)
{
    const QList<ClosedDay> days = {
        {QDate(2026, 7, 21), QStringLiteral("夏季休業"), QDate(2026, 7, 21), 6},
        {QDate(2026, 7, 22), QStringLiteral("夏季休業"), QDate(2026, 7, 21), 6},
        {QDate(2026, 8, 31), QStringLiteral("夏季休業"), QDate(2026, 7, 21), 5},
        {QDate(2026, 10, 1), QStringLiteral("休業日"), QDate(2026, 10, 1), 2},
        {QDate(2026, 11, 2), QStringLiteral("休業日"), QDate(2026, 11, 2), 2},
    };
    EXPECT_EQ(closedDaysSummary(days),
              QStringLiteral("夏季休業（7月21日～8月31日の 3 日）、休業日（10月1日）、休業日（11月2日）"));
}

TEST(TallyCsv, BeginsWithItsHeading)
{
    const SchoolYear year = SchoolYear::starting(2026);
    const QDate today(2026, 12, 13);
    TallyTable table = makeTable(countOf(year, {{QDate(2026, 4, 6), {"国語"}}}, today), standardFor(SchoolType::Elementary, 5, 2026));
    // The heading joins the year, school type, grade, today and the caption from doneLineCaption.
    table.heading = tallyHeading(table.count, SchoolType::Elementary, 5, today);
    EXPECT_EQ(table.heading, QStringLiteral("2026年度 小学校 5年 2026年12月13日現在 〜12月13日まで実施、以降は予定"));
    // mid(3) skips the byte order mark. A set heading becomes the first CSV line, before the
    // column captions.
    const QStringList lines = QString::fromUtf8(toCsv(table).mid(3)).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], table.heading);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("教科,4月,")));
}

} // namespace
