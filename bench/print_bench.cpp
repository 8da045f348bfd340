// What printing costs: the PDF of one week plan (with its running totals, counted over the year
// to the week's end) and of one month, each read from a full diary,
// laid out and written, against the floor of writing a file of the workbook's size durably;
// and a hostile week whose every cell holds 32,767 characters with a line break every few,
// printed whole on some 2,800 pages: its time grows with its pages, not with their square.
//
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/bench --target print_bench && build/bench/bench/print_bench
#include "fields.h"
#include "core/diary/diary.h"
#include "core/diary/schoolyear.h"
#include "core/diary/yearfiles.h"
#include "core/print/plans.h"
#include "core/print/render.h"
#include "core/store/atomicfile.h"
#include "core/store/diarybook.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

using namespace corvelle;
using namespace corvelle::diary;

namespace {

using corvelle::bench::fieldColumn;
using corvelle::bench::kFieldsOfADay;

// About a hundred Japanese characters, different for every cell; a subject's name is short.
QString text(int row, int field)
{
    static const QString base = QStringLiteral(
        "今日は国語の授業で漢字の書き取りをした。みんなよく集中していたが、宿題を忘れた子が三人いた。"
        "明日は理科の実験があるので、準備を忘れないようにすること。給食は残さず食べた。");
    static const QStringList subjects{QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("理科"),
                                      QStringLiteral("社会"), QStringLiteral("体育"), QStringLiteral("音楽")};
    if (field < column::kPeriods)
        return subjects[(row + field) % subjects.size()];
    return QStringLiteral("%1-%2 ").arg(row).arg(field) + base;
}

// A 2026 diary whose every day has all sixteen fields filled, and every month its schedules.
struct FullDiary {
    FullDiary() : store(dir.path()), year(SchoolYear::starting(2026)), diary(store, year)
    {
        createDiaryIfMissing(store, year);
        {
            store::DiaryBook book = store::open_diary_book(store);
            for (int index = 1; index <= year.lastIndex(); ++index)
                for (int field = 0; field < kFieldsOfADay; ++field)
                    book.write_cell(diary_row_of(index), fieldColumn(field), text(index, field));
            book.save_diary_book();
            book.close_diary_book();
        }
        for (QDate first(2026, 4, 1); year.contains(first); first = first.addMonths(1)) {
            MonthEntry month = diary.readMonth(first);
            for (int n = 0; n < first.daysInMonth(); ++n)
                month.schedules[n] = QStringLiteral("%1日の予定：職員会議、学年会、教材研究").arg(n + 1);
            diary.writeMonth(month);
        }
        // One week whose every schedule and lesson also holds characters outside the BMP, whose
        // place in the PDF's text is found after the PDF is made.
        for (int d = 0; d < 6; ++d) {
            DayEntry day = diary.readDay(outsideBmpWeek().addDays(d));
            day.schedule.prepend(QStringLiteral("𠮷野家 😀 "));
            for (QString& content : day.contents)
                content.prepend(QStringLiteral("𩸽 🏃 "));
            diary.writeDay(outsideBmpWeek().addDays(d), day);
        }
        size = QFile(store.path()).size();
    }
    static QDate outsideBmpWeek() { return QDate(2026, 10, 5); }
    QTemporaryDir dir;
    store::DiaryStore store;
    SchoolYear year;
    Diary diary;
    qint64 size = 0;
};

FullDiary& fullDiary()
{
    static FullDiary one;
    return one;
}

// What the command line does for --week-pdf: read the week, lay it out, write the PDF.
void WeekPdf(benchmark::State& state, QDate monday)
{
    FullDiary& d = fullDiary();
    const QString path = d.dir.filePath(QStringLiteral("week.pdf"));
    for (auto _ : state) {
        auto plan = std::make_shared<const print::WeekPlan>(print::readWeekPlan(d.diary, monday));
        print::writePdf([plan](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet); }, path, {}, print::weekTitle(*plan));
    }
    state.counters["file_kB"] = static_cast<double>(d.size) / 1000.0;
    state.counters["pdf_kB"] = static_cast<double>(QFile(path).size()) / 1000.0;
}

// What the week's reading costs now that it counts the year to the week's end (the 時数 table):
// the week's days, the 行事予定, the week's texts and the year's subjects, counted by the tally.
void WeekRead(benchmark::State& state)
{
    FullDiary& d = fullDiary();
    for (auto _ : state)
        benchmark::DoNotOptimize(print::readWeekPlan(d.diary, QDate(2027, 3, 15)));
}

void MonthPdf(benchmark::State& state)
{
    FullDiary& d = fullDiary();
    const QString path = d.dir.filePath(QStringLiteral("month.pdf"));
    for (auto _ : state) {
        auto plan = std::make_shared<const print::MonthPlan>(print::readMonthPlan(d.diary, QDate(2026, 9, 1)));
        print::writePdf([plan](const print::Sheet& sheet) { return print::monthDocument(*plan, sheet); }, path, {}, print::monthTitle(*plan));
    }
    state.counters["file_kB"] = static_cast<double>(d.size) / 1000.0;
    state.counters["pdf_kB"] = static_cast<double>(QFile(path).size()) / 1000.0;
}

// A hostile week: every field of its six days holds a cell's most, 32,767 characters, with a
// line break every few characters (a paste of a long list, or a damaged workbook).
struct ManyBreaksWeek {
    ManyBreaksWeek() : store(dir.path()), year(SchoolYear::starting(2026)), diary(store, year)
    {
        createDiaryIfMissing(store, year);
        QString cell;
        for (int i = 0; cell.size() < 32767; ++i)
            cell += QStringLiteral("授業%1\n").arg(i % 10);
        cell.truncate(32767);
        for (int d = 0; d < 6; ++d) {
            DayEntry day = diary.readDay(monday().addDays(d));
            day.schedule = cell;
            for (QString& subject : day.subjects)
                subject = cell;
            for (QString& content : day.contents)
                content = cell;
            diary.writeDay(monday().addDays(d), day);
        }
    }
    static QDate monday() { return QDate(2026, 11, 9); }
    QTemporaryDir dir;
    store::DiaryStore store;
    SchoolYear year;
    Diary diary;
};

void WeekPdfManyLineBreaks(benchmark::State& state)
{
    static ManyBreaksWeek d;
    const QString path = d.dir.filePath(QStringLiteral("week.pdf"));
    for (auto _ : state) {
        auto plan = std::make_shared<const print::WeekPlan>(print::readWeekPlan(d.diary, ManyBreaksWeek::monday()));
        print::writePdf([plan](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet); }, path, {}, print::weekTitle(*plan));
    }
    state.counters["pdf_kB"] = static_cast<double>(QFile(path).size()) / 1000.0;
}

// The floor: write, fsync and rename a file of the full workbook's size, and fsync its folder.
void DurableWriteFloor(benchmark::State& state)
{
    FullDiary& d = fullDiary();
    const QByteArray bytes(d.size, 'x');
    const QString path = d.dir.filePath(QStringLiteral("floor.bin"));
    for (auto _ : state)
        store::replaceFileAtomically(path, bytes);
    state.counters["file_kB"] = static_cast<double>(d.size) / 1000.0;
}

} // namespace

BENCHMARK(DurableWriteFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WeekPdf, full, QDate(2026, 9, 21))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WeekPdf, outsideBmp, FullDiary::outsideBmpWeek())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WeekRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MonthPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WeekPdfManyLineBreaks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv)
{
    // Fonts and PDF pages need a GUI application, but never a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
