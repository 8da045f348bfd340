// What a search of the diary costs: one full school year (data.xls), and ten full years (data.xls
// and nine year files beside it), against one load of a day from the same full workbook.
//
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON
//   cmake --build build/rel --target find_bench && build/rel/bench/find_bench
//
// Every cell of every day holds about 120 characters, some of them full-width digits and Latin
// letters and half-width katakana, so that every text takes the compatibility form's slower way.
// The searched word is either in one cell of each year ("rare") or in every cell ("everywhere":
// a match, and its snippet, for each of the year's 5,856 cells).
#include "fields.h"
#include "core/diary/diary.h"
#include "core/diary/search.h"
#include "core/diary/schoolyear.h"
#include "core/diary/yearfiles.h"
#include "core/store/diarybook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace corvelle::store;
using namespace corvelle::diary;

namespace {

using corvelle::bench::fieldColumn;
using corvelle::bench::kFieldsOfADay;

constexpr int kInUseYear = 2026;
constexpr int kYears = 10;

QString text(int row, int field)
{
    static const QString base = QStringLiteral(
        "今日は国語の授業で漢字の書き取りをした。みんなよく集中していたが、宿題を忘れた子が３人いた。"
        "明日は理科の実験があるので、準備を忘れないようにすること。ＡＬＴとｹﾞｰﾑをした。給食は残さず食べた。");
    return QStringLiteral("%1-%2 ").arg(row).arg(field) + base;
}

// A workbook of `year` whose every day has all sixteen fields filled; one day's impressions
// also name 理科室.
void fillYear(const DiaryStore& store, const SchoolYear& year)
{
    createDiaryIfMissing(store, year);
    const RowLayout layout(year);
    DiaryBook book = open_diary_book(store);
    for (QDate day = year.first(); day <= year.last(); day = day.addDays(1)) {
        const int row = *layout.rowOf(day);
        for (int field = 0; field < kFieldsOfADay; ++field)
            book.write_cell(row, fieldColumn(field), text(row, field));
    }
    book.write_cell(*layout.rowOf(year.first().addDays(200)), column::kImpressions, QStringLiteral("理科室の片付け"));
    book.save_diary_book();
    book.close_diary_book();
}

// data.xls holds kInUseYear; the nine years before it lie beside it as year files.
struct FullFolder {
    FullFolder()
    {
        inUse = std::make_unique<DiaryStore>(dir.path());
        fillYear(*inUse, SchoolYear::starting(kInUseYear));
        for (int year = kInUseYear - kYears + 1; year < kInUseYear; ++year)
            fillYear(DiaryStore(dir.path(), yearFileName(year)), SchoolYear::starting(year));
        size = QFile(inUse->path()).size();
    }
    QTemporaryDir dir;
    std::unique_ptr<DiaryStore> inUse;
    qint64 size = 0;
};

FullFolder& folder()
{
    static FullFolder one;
    return one;
}

const SearchText& word(benchmark::State& state)
{
    static const SearchText rare(QStringLiteral("理科室"));
    static const SearchText everywhere(QStringLiteral("実験"));
    return state.range(0) == 0 ? rare : everywhere;
}

// The yardstick: one load of a day, as the day window makes it.
void LoadOneDay(benchmark::State& state)
{
    FullFolder& f = folder();
    const Diary diary(*f.inUse, SchoolYear::starting(kInUseYear));
    const QDate day(kInUseYear, 10, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(diary.readDay(day));
    state.counters["file_kB"] = static_cast<double>(f.size) / 1000.0;
}

void FindInYear(benchmark::State& state)
{
    FullFolder& f = folder();
    const SearchText& search = word(state);
    qsizetype matches = 0;
    for (auto _ : state)
        matches = findInYear(*f.inUse, search).size();
    state.counters["matches"] = static_cast<double>(matches);
}

void FindInTenYears(benchmark::State& state)
{
    FullFolder& f = folder();
    const SearchText& search = word(state);
    qsizetype matches = 0;
    for (auto _ : state) {
        const AllYearsFindings findings = findInAllYears(*f.inUse, search);
        if (!findings.failures.isEmpty()) {
            state.SkipWithError("a year file could not be read");
            return;
        }
        matches = findings.matches.size();
    }
    state.counters["matches"] = static_cast<double>(matches);
}

} // namespace

BENCHMARK(LoadOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindInYear)->ArgName("everywhere")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindInTenYears)->ArgName("everywhere")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
