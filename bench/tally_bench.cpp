// What counting a full year of lessons costs, against one load of the same workbook in the same
// run: the count reads every day's seven subject cells in one access, and the goal is less than
// twice the time of the store's one access that reads a single day. Looking ahead (見込み), the
// count with the year's plan stays below 20 ms.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target tally_bench && build/bench/bench/tally_bench
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/store/diarybook.h"
#include "core/plan/planstore.h"
#include "core/tally/lessons.h"
#include "core/tally/outlook.h"
#include "core/tally/table.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvelle;

namespace {

// The large benchmark workbook of store_bench: every day's sixteen fields filled with about a
// hundred characters, except that the subject cells hold subjects, as a teacher writes them.
struct FullWorkbook {
    // `typedThrough`: the last day whose subject cells are typed (invalid: every day).
    explicit FullWorkbook(QDate typedThrough = {})
    {
        const diary::SchoolYear year = diary::SchoolYear::legacy();
        store = std::make_unique<store::DiaryStore>(dir.path());
        diary::createDiaryIfMissing(*store, year);
        const QString base = QStringLiteral(
            "今日は国語の授業で漢字の書き取りをした。みんなよく集中していたが、宿題を忘れた子が三人いた。"
            "明日は理科の実験があるので、準備を忘れないようにすること。給食は残さず食べた。");
        const QStringList subjects = {"国", "算数", "理科", "社会 ", "音楽", "体育", "学活", "国・算", "ＡＢＣ", "図工"};
        store::DiaryBook book = store::open_diary_book(*store);
        for (int index = 1; index <= year.lastIndex(); ++index) {
            const int row = diary::diary_row_of(index);
            for (int p = 1; p <= diary::column::kPeriods; ++p) {
                if (!typedThrough.isValid() || diary::date_of_index(index, year) <= typedThrough)
                    book.write_cell(row, diary::column::period_subject(p), subjects[(index + p) % subjects.size()]);
                book.write_cell(row, diary::column::period_content(p), QString::number(index) + base);
            }
            book.write_cell(row, diary::column::kImpressions, base);
            book.write_cell(row, diary::column::kSchedule, base);
        }
        book.save_diary_book();
        book.close_diary_book();
    }
    QTemporaryDir dir;
    std::unique_ptr<store::DiaryStore> store;
};

FullWorkbook& workbook()
{
    static FullWorkbook one;
    return one;
}

const QDate kToday(2002, 12, 13);

// The same, typed up to today, with a timetable (a base and a 短縮日課) and a school calendar of
// a year's usual entries.
FullWorkbook& plannedWorkbook()
{
    static FullWorkbook one(kToday);
    static const bool planned = [] {
        using namespace corvelle::plan;
        YearPlan yearPlan;
        const QStringList subjects = {"国語", "算数", "理科", "社会", "音楽", "体育", "図画工作"};
        for (int d = 1; d <= 5; ++d)
            for (int p = 1; p <= 6; ++p)
                yearPlan.timetables.base.setSubject(d, p, subjects[(d + p) % subjects.size()]);
        Timetable shortDays;
        shortDays.name = QStringLiteral("短縮日課");
        for (int d = 1; d <= 5; ++d)
            for (int p = 1; p <= 4; ++p)
                shortDays.setSubject(d, p, subjects[(d * p) % subjects.size()]);
        yearPlan.timetables.patterns.append(shortDays);
        yearPlan.timetables.choices.append({QDate(2003, 3, 10), QDate(2003, 3, 15), shortDays.name});
        auto& entries = yearPlan.calendar.entries;
        entries.append({QDate(2002, 7, 20), QDate(2002, 8, 31), EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0});
        entries.append({QDate(2002, 12, 24), QDate(2003, 1, 7), EntryKind::Closed, QStringLiteral("冬季休業"), 0, 0});
        entries.append({QDate(2003, 3, 25), QDate(2003, 3, 31), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0});
        for (int month = 4; month <= 15; ++month) {
            const QDate first(2002 + (month - 1) / 12, (month - 1) % 12 + 1, 10);
            entries.append({first, first, EntryKind::Event, QStringLiteral("行事"), 0, 0});
            entries.append({first.addDays(1), first.addDays(1), EntryKind::Short, QStringLiteral("短縮"), 0, 4});
            entries.append({first.addDays(2), first.addDays(2), EntryKind::DaySwap, QStringLiteral("月曜日課"), 1, 0});
        }
        entries.append({QDate(2003, 2, 15), QDate(2003, 2, 15), EntryKind::SchoolDay, QStringLiteral("土曜授業"), 1, 0});
        storePlan(*one.store, yearPlan);
        return true;
    }();
    (void)planned;
    return one;
}

// The store's one access: a load of one day.
void LoadOneDay(benchmark::State& state)
{
    const diary::Diary diary(*workbook().store, diary::SchoolYear::legacy());
    for (auto _ : state)
        benchmark::DoNotOptimize(diary.readDay(QDate(2002, 6, 10)));
}

// The tally: the year's subjects in one access, then the count.
void CountFullYear(benchmark::State& state)
{
    const diary::Diary diary(*workbook().store, diary::SchoolYear::legacy());
    const tally::AliasTable aliases = tally::AliasTable::standard();
    for (auto _ : state) {
        const tally::LessonCount count =
            tally::countLessons(diary.year(), diary.readYearSubjects(), aliases, kToday);
        benchmark::DoNotOptimize(count.subjects.size());
    }
}

// The count alone, over subjects already read.
void CountOnly(benchmark::State& state)
{
    const diary::Diary diary(*workbook().store, diary::SchoolYear::legacy());
    const QList<diary::DaySubjects> days = diary.readYearSubjects();
    const tally::AliasTable aliases = tally::AliasTable::standard();
    for (auto _ : state)
        benchmark::DoNotOptimize(tally::countLessons(diary.year(), days, aliases, kToday).subjects.size());
}

// The tally looking ahead, as the window and --tally do it: the year's subjects and plan in one
// access, the count, the forecast counted by the same rule, the school days, the table.
void CountFullYearWithForecast(benchmark::State& state)
{
    const store::DiaryStore& store = *plannedWorkbook().store;
    const diary::SchoolYear year = diary::SchoolYear::legacy();
    const tally::AliasTable aliases = tally::AliasTable::standard();
    const tally::StandardChoice standard = tally::standardFor(tally::SchoolType::Elementary, 3, year.startYear());
    for (auto _ : state) {
        store::DiaryBook book = store::open_diary_book(store);
        const QList<diary::DaySubjects> days = diary::readYearSubjects(book, diary::RowLayout(year));
        const plan::YearPlan yearPlan = tally::readPlan(book);
        book.close_diary_book();
        const tally::LessonCount count = tally::countLessons(year, days, aliases, kToday);
        const tally::TallyTable table =
            tally::makeTable(count, standard, tally::makeOutlook(year, days, yearPlan, aliases, kToday));
        benchmark::DoNotOptimize(table.rows.size());
    }
}

} // namespace

BENCHMARK(LoadOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountFullYear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountFullYearWithForecast)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
