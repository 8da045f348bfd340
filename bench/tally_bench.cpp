// What counting a full year of lessons costs, against one load of the same workbook in the same
// run: the count reads every day's seven subject cells in one access, and the goal is less than
// twice the time of the store's one access that reads a single day.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target tally_bench && build/bench/bench/tally_bench
#include "diary/diary.h"
#include "diary/yearfiles.h"
#include "store/diarybook.h"
#include "tally/lessons.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvelle;

namespace {

// The large benchmark workbook of store_bench: every day's sixteen fields filled with about a
// hundred characters, except that the subject cells hold subjects, as a teacher writes them.
struct FullWorkbook {
    FullWorkbook()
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
            tally::countLessons(diary.year(), diary.readYearSubjects(), aliases, QDate(2002, 12, 13));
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
        benchmark::DoNotOptimize(tally::countLessons(diary.year(), days, aliases, QDate(2002, 12, 13)).subjects.size());
}

} // namespace

BENCHMARK(LoadOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountFullYear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
