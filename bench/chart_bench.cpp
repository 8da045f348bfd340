// What the picture of a whole year's lesson hours costs (時数の進み具合): the year of a class
// filled from its plan up to 13 December and forecast to 31 March, counted week by week
// (makeProgress) and drawn (drawProgress) onto a picture of the window's tab and onto an A4 page of
// the PDF's size. The goal is below 50 ms for the count and the drawing together.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target chart_bench && QT_QPA_PLATFORM=offscreen build/bench/bench/chart_bench
#include "core/diary/diary.h"
#include "core/plan/planstore.h"
#include "core/print/chart.h"
#include "core/tally/progress.h"
#include "support/sampleyear.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace corvelle;

namespace {

struct SampleYear {
    SampleYear()
    {
        const store::DiaryStore store(dir.path());
        test::makeSampleYear(store, today);
        days = diary::Diary(store, test::kSampleYear).readYearSubjects();
        plan = plan::loadPlan(store);
    }
    QTemporaryDir dir;
    const QDate today{2026, 12, 13};
    QList<diary::DaySubjects> days;
    plan::YearPlan plan;
};

const SampleYear& sample()
{
    static const SampleYear held;
    return held;
}

tally::YearProgress count(const SampleYear& s)
{
    return tally::makeProgress(test::kSampleYear, s.days, s.plan, tally::AliasTable::standard(), tally::SchoolType::Elementary, 4,
                               s.today);
}

// The count alone: every week of the year, done and forecast.
void ProgressCount(benchmark::State& state)
{
    const SampleYear& s = sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(count(s));
}
BENCHMARK(ProgressCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The count and the picture, at the size of the window's tab and of an A4 page.
void ProgressPicture(benchmark::State& state)
{
    const SampleYear& s = sample();
    const QSize size = state.range(0) == 0 ? QSize(970, 420) : QSize(718, 1040);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const tally::YearProgress progress = count(s);
        image.fill(Qt::white);
        QPainter painter(&image);
        print::drawProgress(painter, QRectF(QPointF(0, 0), QSizeF(size)), progress);
    }
    state.SetLabel(state.range(0) == 0 ? "window tab" : "A4 page");
}
BENCHMARK(ProgressPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
