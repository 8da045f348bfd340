// What one load or store of the diary costs on a full workbook, against the floor of writing a
// file of that size durably.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target store_bench && build/bench/bench/store_bench
#include "fields.h"
#include "core/store/atomicfile.h"
#include "core/store/diarybook.h"
#include "core/diary/schoolyear.h"
#include "core/diary/yearfiles.h"

#include "core/xls/bufferpool.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvelle::store;
using namespace corvelle::diary;

namespace {

using corvelle::bench::fieldColumn;
using corvelle::bench::kFieldsOfADay;

// About a hundred Japanese characters, different for every cell and every round.
QString text(int row, int column, int round)
{
    static const QString base = QStringLiteral(
        "今日は国語の授業で漢字の書き取りをした。みんなよく集中していたが、宿題を忘れた子が三人いた。"
        "明日は理科の実験があるので、準備を忘れないようにすること。給食は残さず食べた。");
    return QStringLiteral("%1-%2-%3 ").arg(row).arg(column).arg(round) + base;
}

// A data.xls whose every day (times `scale`) has all sixteen fields filled.
struct FullWorkbook {
    explicit FullWorkbook(int scale)
    {
        store = std::make_unique<DiaryStore>(dir.path());
        createDiaryIfMissing(*store, SchoolYear::legacy());
        DiaryBook book = open_diary_book(*store);
        for (int index = 1; index <= SchoolYear::legacy().lastIndex() * scale; ++index)
            for (int field = 0; field < kFieldsOfADay; ++field)
                book.write_cell(diary_row_of(index), fieldColumn(field), text(index, field, 0));
        book.save_diary_book();
        book.close_diary_book();
        size = QFile(store->path()).size();
    }
    QTemporaryDir dir;
    std::unique_ptr<DiaryStore> store;
    qint64 size = 0;
};

FullWorkbook& workbook(int scale)
{
    static FullWorkbook one(1);
    static FullWorkbook ten(10);
    return scale == 1 ? one : ten;
}

void StoreThenLoadOneDay(benchmark::State& state)
{
    FullWorkbook& wb = workbook(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        ++round;
        const int oldRow = diary_row_of(100), newRow = diary_row_of(101);
        DiaryBook book = open_diary_book(*wb.store);
        for (int field = 0; field < kFieldsOfADay; ++field)
            book.write_cell(oldRow, fieldColumn(field), text(oldRow, field, round));
        book.write_cell(oldRow, column::kAttendance, text(oldRow, column::kAttendance, round));
        book.save_diary_book();
        for (int field = 0; field < kFieldsOfADay; ++field)
            benchmark::DoNotOptimize(book.read_cell(newRow, fieldColumn(field)));
        benchmark::DoNotOptimize(book.read_cell(newRow, column::kAttendance));
        book.close_diary_book();
    }
    state.counters["file_kB"] = static_cast<double>(wb.size) / 1000.0;
}

// A store access then a load access over `cells` consecutive cells of the schedule and period
// columns, as the week (49 cells) and month (31 cells) windows do.
void StoreAndLoad(benchmark::State& state, int cells)
{
    FullWorkbook& wb = workbook(static_cast<int>(state.range(0)));
    int round = 0;
    const int firstRow = diary_row_of(155);
    for (auto _ : state) {
        ++round;
        {
            DiaryBook book = open_diary_book(*wb.store);
            for (int i = 0; i < cells; ++i)
                book.write_cell(firstRow + i / 8, column::kSchedule + (i % 8 == 0 ? 0 : 1 + i % 8), text(i, 0, round));
            book.save_diary_book();
            book.close_diary_book();
        }
        {
            DiaryBook book = open_diary_book(*wb.store);
            for (int i = 0; i < cells; ++i)
                benchmark::DoNotOptimize(book.read_cell(firstRow + i / 8, column::kSchedule + (i % 8 == 0 ? 0 : 1 + i % 8)));
            book.close_diary_book();
        }
    }
    state.counters["file_kB"] = static_cast<double>(wb.size) / 1000.0;
}

void StoreAndLoadWeek(benchmark::State& state) { StoreAndLoad(state, 49); }
void StoreAndLoadMonth(benchmark::State& state) { StoreAndLoad(state, 31); }

// A line "Name:   1234 kB" of /proc/self/status, in bytes.
double statusBytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0)
            return std::stod(line.substr(std::string(name).size())) * 1024.0;
    return 0;
}

// The most memory one store-then-load access of a day adds to the program, as a multiple of the
// file's size: measured in a child process that starts with no buffers kept from earlier
// accesses, from its resident size before the access to its peak (Linux: /proc/self/clear_refs
// resets the peak).
void OneAccessPeakMemory(benchmark::State& state)
{
    FullWorkbook& wb = workbook(static_cast<int>(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < 4; ++i) // what earlier accesses left: not this access's
                corvelle::xls::takeBuffer(0);
            ::malloc_trim(0);
            const double before = statusBytes("VmRSS:");
            std::ofstream("/proc/self/clear_refs") << "5";
            {
                DiaryBook book = open_diary_book(*wb.store);
                for (int field = 0; field < kFieldsOfADay; ++field)
                    book.write_cell(diary_row_of(100), fieldColumn(field), text(100, field, -1));
                book.save_diary_book();
                benchmark::DoNotOptimize(book.read_cell(diary_row_of(101), column::kSchedule));
                book.close_diary_book();
            }
            const double grown = statusBytes("VmHWM:") - before;
            const ssize_t written = ::write(pipeFds[1], &grown, sizeof grown);
            ::_exit(written == sizeof grown ? 0 : 1);
        }
        ::close(pipeFds[1]);
        double grown = 0;
        const bool got = ::read(pipeFds[0], &grown, sizeof grown) == sizeof grown;
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the measuring child failed");
            return;
        }
        peak = std::max(peak, grown);
    }
    state.counters["file_kB"] = static_cast<double>(wb.size) / 1000.0;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_file"] = peak / static_cast<double>(wb.size);
}

// The floor: write, fsync and rename a file of the full workbook's size, and fsync its folder.
void DurableWriteFloor(benchmark::State& state)
{
    FullWorkbook& wb = workbook(static_cast<int>(state.range(0)));
    const QByteArray bytes(wb.size, 'x');
    const QString path = wb.dir.filePath(QStringLiteral("floor.bin"));
    for (auto _ : state)
        replaceFileAtomically(path, bytes);
    state.counters["file_kB"] = static_cast<double>(wb.size) / 1000.0;
}

} // namespace

BENCHMARK(DurableWriteFloor)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreThenLoadOneDay)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoreAndLoadWeek)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneAccessPeakMemory)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(StoreAndLoadMonth)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
