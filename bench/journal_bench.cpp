// What a window's note in the recovery journal costs the typing thread: the day window notes
// its seventeen boxes (one of them changed since the last note) when typing pauses, the week
// window its 49. The writer thread appends and syncs meanwhile, at most once a second.

#include "core/diary/journal.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace corvelle::diary;

namespace {

QString text(int n) { return QStringLiteral("%1 ").arg(n) + QString(200, QChar(u'あ')); }

void NoteDay(benchmark::State& state)
{
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral(".data.xls.recovery")));
    DayEntry loaded;
    DayEntry shown;
    shown.schedule = text(0);
    for (std::size_t p = 0; p < shown.subjects.size(); ++p) {
        shown.subjects[p] = text(1);
        shown.contents[p] = text(2);
    }
    shown.impressions = text(3);
    int typed = 0;
    for (auto _ : state) {
        shown.contents[2] = text(++typed); // the box being typed in
        journal.noteDay(QDate(2002, 6, 12), shown, loaded);
    }
    journal.finish();
}
BENCHMARK(NoteDay)->UseRealTime();

void NoteWeek(benchmark::State& state)
{
    QTemporaryDir dir;
    Journal journal(dir.filePath(QStringLiteral(".data.xls.recovery")));
    WeekEntry loaded;
    loaded.sunday = QDate(2002, 6, 9);
    for (int d = 0; d < WeekEntry::kDays; ++d) {
        auto& day = loaded.days[static_cast<std::size_t>(d)];
        day.date = loaded.sunday.addDays(d);
        day.kept = true;
    }
    WeekEntry shown = loaded;
    for (auto& day : shown.days) {
        day.schedule = text(0);
        for (auto& subject : day.subjects)
            subject = text(1);
    }
    int typed = 0;
    for (auto _ : state) {
        shown.days[3].schedule = text(++typed);
        journal.noteWeek(shown, loaded);
    }
    journal.finish();
}
BENCHMARK(NoteWeek)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
