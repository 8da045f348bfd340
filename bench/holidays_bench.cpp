// What showing the national holidays adds to a change of date: the lookups of a week's and a
// month's days, the computation of a whole year, and a calendar's page turn with the holidays
// marked against one without.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target holidays_bench && build/bench/bench/holidays_bench
#include "core/holidays/holidays.h"
#include "gui/look/calendar.h"

#include <QApplication>
#include <QCalendarWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace corvelle;

namespace {

const QDate kFirst(2002, 4, 1);
constexpr int kSchoolYearDays = 365;

// The week window's labels: seven lookups, a different week every round.
void BM_WeekLookups(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        const QDate sunday = kFirst.addDays((round++ % 52) * 7 - 1);
        for (int day = 0; day < 7; ++day)
            benchmark::DoNotOptimize(holidays::holidayOf(sunday.addDays(day)));
    }
    state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_WeekLookups);

// The month window's grid: 37 cells, a different month every round.
void BM_MonthLookups(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state) {
        const QDate first = kFirst.addMonths(round++ % 12);
        const QDate start = first.addDays(-(first.dayOfWeek() % 7));
        for (int cell = 0; cell < 37; ++cell)
            benchmark::DoNotOptimize(holidays::holidayOf(start.addDays(cell)));
    }
    state.SetItemsProcessed(state.iterations() * 37);
}
BENCHMARK(BM_MonthLookups);

// A year's list as --holidays prints it (computed once; a copy shares the list).
void BM_YearList(benchmark::State& state)
{
    int round = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(holidays::holidaysOf(holidays::kFirstYear + round++ % 100));
}
BENCHMARK(BM_YearList);

// A page turn of a calendar as the windows make it (holidays marked) against a plain calendar
// with the same setting; the difference is what marking holidays adds to a change of date.
void calendarPageTurns(benchmark::State& state, bool marked)
{
    const QDate last(2003, 3, 31);
    std::unique_ptr<QCalendarWidget> calendar;
    if (marked) {
        calendar.reset(look::makeMonthCalendar(nullptr, "MonthView1", kFirst, last));
        calendar->setGeometry(0, 0, 155, 144);
    } else {
        calendar = std::make_unique<QCalendarWidget>();
        calendar->setDateRange(kFirst, last);
    }
    int round = 0;
    for (auto _ : state) {
        const QDate date = kFirst.addDays((round++ * 31) % kSchoolYearDays);
        if (marked) {
            look::setCalendarDate(calendar.get(), date);
        } else {
            const QSignalBlocker blocker(calendar.get());
            calendar->setSelectedDate(date);
        }
    }
}
void BM_CalendarPageTurnPlain(benchmark::State& state) { calendarPageTurns(state, false); }
void BM_CalendarPageTurnWithHolidays(benchmark::State& state) { calendarPageTurns(state, true); }
BENCHMARK(BM_CalendarPageTurnPlain);
BENCHMARK(BM_CalendarPageTurnWithHolidays);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
