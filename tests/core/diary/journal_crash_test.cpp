// The recovery journal killed while it writes. A child program notes new versions of three
// fields in a loop and is killed with SIGKILL at random moments, each run appending to the
// journal the last one left; after every kill the journal must read, hold no version older than
// the last one reported on disk, every text whole, and its texts must go back into a diary.

#include "core/diary/diary.h"
#include "core/diary/journal.h"

#include "support/child.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace corvelle;

namespace {

constexpr int kKills = 30;

TEST(JournalCrash, AKilledWriterLeavesAJournalThatReads)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const QString path = diary::Journal::pathFor(store::DiaryStore(dir.path()));
    const QString filler(2000, QChar(u'あ'));
    QRandomGenerator random(20020612); // the same moments on every run
    int lastFlushed = 0;
    int damagedSeen = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        Child child(JOURNAL_CHILD, "loop", folder);
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.readLine().rfind("flushed ", 0), 0u) << "after kill " << kill;
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(1000, 40000)));
        child.kill();
        ASSERT_EQ(child.wait(), 128 + SIGKILL);
        // The versions of this run count from 1 again: what it reported is the floor.
        const std::string last = child.drainLastLine();
        const int flushed = last.rfind("flushed ", 0) == 0 ? std::stoi(last.substr(8)) : 1;

        const diary::Journal::Contents contents = diary::Journal::read(path);
        damagedSeen += contents.damaged;
        ASSERT_EQ(contents.entries.size(), 3) << "after kill " << kill;
        for (const diary::JournalEntry& entry : contents.entries) {
            const int version = entry.text.section(QLatin1Char(' '), 0, 0).mid(1).toInt();
            ASSERT_GE(version, flushed) << "after kill " << kill;
            ASSERT_EQ(entry.text, QStringLiteral("v%1 ").arg(version) + filler) << "after kill " << kill;
        }
        lastFlushed = flushed;

        // The next start puts them into the diary.
        const diary::Diary diary(store::DiaryStore::inMemory(), diary::SchoolYear::starting(2002));
        const diary::RestoreOutcome outcome = diary::restoreEntries(diary, contents.entries);
        ASSERT_EQ(outcome.restored.size(), 3) << "after kill " << kill;
    }
    EXPECT_GT(lastFlushed, 0);
    std::cout << kKills << " kills; " << damagedSeen << " damaged records read past" << std::endl;
}

} // namespace
