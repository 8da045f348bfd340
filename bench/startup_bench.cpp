// From the program's start to the first paint of the day window, on a small diary of the school
// year of today, run offscreen: a fresh process every round (the libraries, the fonts, the data
// folder, the lock, the year's check, the splash and the day's load).
//
// What it leaves out: offscreen (its default) there is no X connection to make, no X platform
// plugin to load, and no window is mapped or exposed, so none of the round trips to the X server
// are in it; run under xcb it has them, but no bare Qt window to compare with. What the teacher
// waits for, from the process's start to the X map of the dated day window, against a bare Qt
// window in the same run, is bench/startup_x.sh.
//
//   cmake -S . -B build/rel -DCMAKE_BUILD_TYPE=Release -DCORVELLE_BENCH=ON -DCORVELLE_TESTS=OFF
//   cmake --build build/rel --target startup_bench && build/rel/bench/startup_bench
//
// Each round starts this program again as the child that runs the windows' start exactly as
// corvelle does; the child writes one byte at the day window's first paint and then closes as
// the program closes. The time is from the start of the child to that byte.
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "app/startwindows.h"
#include "core/store/diarybook.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace corvelle;

namespace {

constexpr const char* kChild = "--start-child";

// Writes the byte at the day window's first paint, then ends the program as its own end does.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Form1")) {
            m_seen = true;
            const char byte = 'p';
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, &byte, 1);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int runChild(int argc, char** argv, const char* folder)
{
    QApplication app(argc, argv);
    FirstPaint probe;
    app.installEventFilter(&probe);
    shell::StartRequest request;
    request.dataDir = QString::fromLocal8Bit(folder);
    return shell::startWindows(app, request);
}

// A diary of the school year of today with a few weeks typed in.
void makeSmallDiary(const QString& folder)
{
    const diary::SchoolYear year = diary::SchoolYear::containing(QDate::currentDate());
    const store::DiaryStore store(folder);
    diary::createDiaryIfMissing(store, year);
    const diary::Diary diary(store, year);
    diary::DayEntry day;
    day.schedule = QStringLiteral("朝会　職員会議");
    day.subjects = {QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("理科"), QStringLiteral("社会"),
                    QStringLiteral("体育"), QStringLiteral("音楽"), QStringLiteral("学活")};
    for (QDate date = year.first(); date <= year.first().addDays(20); date = date.addDays(1))
        diary.writeDay(date, day);
}

void BM_StartToDayWindowPaint(benchmark::State& state)
{
    QTemporaryDir data, config;
    makeSmallDiary(data.path());
    const std::string self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toStdString();
    const std::string folder = data.path().toStdString();
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // QT_QPA_PLATFORM=xcb with a DISPLAY: the same on X
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", config.path().toLocal8Bit().constData(), 1);
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char* const argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(kChild), const_cast<char*>(folder.c_str()),
                              nullptr};
        pid_t pid = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        char byte = 0;
        const ssize_t got = spawned == 0 ? ::read(fds[0], &byte, 1) : -1;
        const auto painted = std::chrono::steady_clock::now();
        ::close(fds[0]);
        int status = 0;
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        if (got != 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the day window was never painted, or the program failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
    }
}
BENCHMARK(BM_StartToDayWindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kChild) == 0)
        return runChild(1, argv, argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
