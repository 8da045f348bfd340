// Saves killed at random moments. A child program stores a new version of a row in a loop and
// is killed with SIGKILL at a random moment; after every kill the diary must read, hold the
// version last reported saved or the one being saved, and after the next start no temporary
// file may be left.

#include "core/store/diarybook.h"
#include "core/store/lock.h"

#include "support/child.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace corvelle::store;

namespace {

constexpr int kKills = 100;

int versionIn(const QString& folder)
{
    DiaryBook book = open_diary_book(DiaryStore(folder));
    // Every field of the row carries the same version; a mix would be a torn file.
    const QString first = book.read_cell(2, 4);
    for (int column = 5; column <= 19; ++column)
        EXPECT_EQ(book.read_cell(2, column), first) << "column " << column;
    return first.section(QLatin1Char(' '), 0, 0).toInt();
}

bool hasTemporaries(const QString& folder)
{
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isTemporaryOf(entry, "data.xls"))
            return true;
    }
    return false;
}

TEST(Crash, KilledSavesLeaveTheOldOrTheNewVersionAndNoTemporaryAfterTheNextStart)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    QRandomGenerator random(20020401); // the same moments on every run
    int lastSaved = 0;
    int cutShort = 0; // kills that left a temporary file: they hit a save
    QElapsedTimer timer;
    timer.start();
    for (int kill = 0; kill < kKills; ++kill) {
        Child child(STORE_CHILD, "loop", folder);
        ASSERT_TRUE(child.started());
        const std::string ready = child.readLine();
        ASSERT_EQ(ready, "ready " + std::to_string(lastSaved)) << "after kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(1000, 60000)));
        child.kill();
        ASSERT_EQ(child.wait(), 128 + SIGKILL);
        const std::string last = child.drainLastLine();
        if (last.rfind("saved ", 0) == 0)
            lastSaved = std::stoi(last.substr(6));

        const int found = versionIn(dir.path());
        ASSERT_TRUE(found == lastSaved || found == lastSaved + 1)
            << "after kill " << kill << ": version " << found << ", last saved " << lastSaved;
        lastSaved = found;

        if (hasTemporaries(dir.path()))
            ++cutShort;
        // The next start takes over the killed program's lock and clears what it left.
        {
            auto lock = DiaryLock::acquire(dir.path());
            ASSERT_TRUE(lock->held()) << "after kill " << kill;
        }
        ASSERT_FALSE(hasTemporaries(dir.path())) << "after kill " << kill;
    }
    // The moments must have reached into saves, or the test showed nothing.
    EXPECT_GT(lastSaved, 0);
    EXPECT_GT(cutShort, 0);
    std::cout << kKills << " kills in " << timer.elapsed() << " ms; " << lastSaved << " versions saved; " << cutShort
              << " kills cut a save short" << std::endl;
}

} // namespace
