// The recovery journal: what it keeps, what a store clears, what a damaged file still gives,
// and how its texts go back into the diary.

#include "core/diary/diary.h"
#include "core/diary/journal.h"
#include "core/diary/weekfields.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <chrono>
#include <future>
#include <optional>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvelle::diary;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;

namespace {

const QDate kDay(2002, 6, 12);
const QDate kMonday(2002, 6, 10); // of kDay's week

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Texts that the record format must carry intact.
const QList<JournalEntry> kEntries{
    {kDay, column::kSchedule, QStringLiteral("遠足の準備\n持ち物\t水筒"), QString()},
    {kDay, column::period_content(2), QStringLiteral("back\\slash \\n not a line end 𠮷😀"), QStringLiteral("前の内容")},
    {kDay.addDays(1), column::kImpressions, QStringLiteral("よく晴れた\r\n"), QStringLiteral("x")},
    {kMonday, weekfield::kReflection, QStringLiteral("ふり返り\n来週は\t音読"), QStringLiteral("前の反省")},
};

class JournalTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral(".data.xls.recovery"));
};

TEST_F(JournalTest, KeepsTheUnsavedTextsUntilTheyAreStored)
{
    Journal journal(path);
    for (const JournalEntry& entry : kEntries)
        journal.note(entry);
    journal.note({kDay, column::period_subject(1), QStringLiteral("国語"), QStringLiteral("国語")}); // as loaded
    journal.flush();
    EXPECT_EQ(Journal::read(path).entries, kEntries);
    EXPECT_EQ(journal.unsaved(), kEntries);

    // Typed on: the newer text replaces the older; typed back to the loaded text: nothing unsaved.
    JournalEntry newer = kEntries[0];
    newer.text += QStringLiteral("と弁当");
    journal.note(newer);
    journal.note({kEntries[1].date, kEntries[1].column, kEntries[1].loaded, kEntries[1].loaded});
    // A store of another text leaves the noted one unsaved.
    journal.stored(kEntries[2].date, kEntries[2].column, QStringLiteral("別の文"));
    journal.stored(kEntries[3].date, kEntries[3].column, QStringLiteral("別の反省"));
    journal.flush();
    EXPECT_EQ(Journal::read(path).entries, (QList<JournalEntry>{newer, kEntries[2], kEntries[3]}));

    journal.stored(newer.date, newer.column, newer.text);
    journal.stored(kEntries[2].date, kEntries[2].column, kEntries[2].text);
    journal.stored(kEntries[3].date, kEntries[3].column, kEntries[3].text);
    journal.flush();
    EXPECT_FALSE(QFile::exists(path)) << "nothing unsaved: no journal";
    EXPECT_TRUE(journal.unsaved().isEmpty());
}

TEST_F(JournalTest, ACleanExitRemovesItAndAnUncleanOneLeavesIt)
{
    {
        Journal journal(path);
        journal.note(kEntries[0]);
    } // the program died: the file stays
    EXPECT_EQ(Journal::read(path).entries, QList<JournalEntry>{kEntries[0]});
    QFile::remove(path);

    Journal journal(path);
    journal.note(kEntries[0]);
    journal.flush();
    ASSERT_TRUE(QFile::exists(path));
    journal.finish();
    EXPECT_FALSE(QFile::exists(path));
}

// Cut after every byte, as a crash in the middle of an append leaves it: reading never fails,
// gives every whole record before the cut, and nothing that was not written.
TEST_F(JournalTest, ACutFileGivesEveryWholeRecord)
{
    {
        Journal journal(path);
        for (const JournalEntry& entry : kEntries)
            journal.note(entry);
    }
    const QByteArray whole = contentsOf(path);
    ASSERT_EQ(whole.count('\n'), kEntries.size());
    for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
        writeFile(path, whole.first(cut));
        const Journal::Contents read = Journal::read(path);
        const qsizetype wholeRecords = whole.first(cut).count('\n');
        ASSERT_GE(read.entries.size(), wholeRecords) << "cut at " << cut;
        ASSERT_LE(read.entries.size(), wholeRecords + 1) << "cut at " << cut;
        for (qsizetype i = 0; i < read.entries.size(); ++i)
            ASSERT_EQ(read.entries[i], kEntries[i]) << "cut at " << cut;
    }
}

TEST_F(JournalTest, ADamagedRecordIsSkippedAndTheOthersRead)
{
    {
        Journal journal(path);
        for (const JournalEntry& entry : kEntries)
            journal.note(entry);
    }
    QByteArray bytes = contentsOf(path);
    const qsizetype second = bytes.indexOf('\n') + 1;
    bytes[second + 12] = char(bytes[second + 12] ^ 0x20); // a flipped bit in the second record
    bytes += "garbage without a checksum\n\xff\xfe\n";
    writeFile(path, bytes);
    const Journal::Contents read = Journal::read(path);
    EXPECT_EQ(read.entries, (QList<JournalEntry>{kEntries[0], kEntries[2], kEntries[3]}));
    EXPECT_EQ(read.damaged, 3);
    EXPECT_TRUE(Journal::read(dir.filePath(QStringLiteral("none"))).entries.isEmpty());
}

// A FIFO in the journal's place (or a device) is no journal: reading it and writing beside it
// must never wait for another program, or the start would hang with the diary's lock held. A
// wait that lasts is ended here by opening the FIFO's other end, so that the test fails rather
// than hangs.
TEST_F(JournalTest, AFifoInItsPlaceNeverBlocks)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    ::signal(SIGPIPE, SIG_IGN); // a write after the other end closed fails instead of ending the test
    const auto unblocked = [&](std::future<void>& done, int otherEnd) {
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
            return true;
        const int fd = ::open(QFile::encodeName(path).constData(), otherEnd | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        done.wait();
        return false;
    };
    std::future<void> read = std::async(std::launch::async, [&] { EXPECT_TRUE(Journal::read(path).entries.isEmpty()); });
    EXPECT_TRUE(unblocked(read, O_WRONLY)) << "reading waited for a writer";

    Journal journal(path);
    journal.note(kEntries[0]);
    std::future<void> flushed = std::async(std::launch::async, [&] { journal.flush(); });
    EXPECT_TRUE(unblocked(flushed, O_RDONLY)) << "writing waited for a reader";
    EXPECT_EQ(journal.unsaved(), QList<JournalEntry>{kEntries[0]}) << "the texts are still held";
    journal.finish();
    EXPECT_TRUE(Journal::read(QStringLiteral("/dev/zero")).entries.isEmpty());
}

// A journal left with a cut record: the next run appends after it, and both runs' records read.
TEST_F(JournalTest, AppendsAfterACutRecord)
{
    writeFile(path, "0123abcd N\t2002-06-12\t2\tcut sh");
    {
        Journal journal(path);
        journal.note(kEntries[1]);
    }
    const Journal::Contents read = Journal::read(path);
    EXPECT_EQ(read.entries, QList<JournalEntry>{kEntries[1]});
    EXPECT_EQ(read.damaged, 1);
}

QByteArray record(const QByteArray& payload)
{
    const auto sum = ::crc32(0L, reinterpret_cast<const Bytef*>(payload.constData()), static_cast<uInt>(payload.size()));
    return QByteArray::number(static_cast<quint32>(sum), 16).rightJustified(8, '0') + ' ' + payload + '\n';
}

// The records as the journal writes them: a cell of a day as it always was, a week's field as a
// record of its own kind, which a reader that knows only cells of a day rejects.
TEST_F(JournalTest, WritesCellsAndWeekFieldsAsRecordsOfTheirOwnKinds)
{
    {
        Journal journal(path);
        journal.note({kDay, column::period_content(2), QStringLiteral("かけ算"), QStringLiteral("前")});
        journal.noteWeekNotes(kDay, WeekNotes{QStringLiteral("聞く"), {}, QStringLiteral("プール")}, WeekNotes{});
        journal.flush();
        journal.storedWeekNotes(kDay.addDays(3), WeekNotes{QStringLiteral("聞く"), {}, {}});
    }
    const QByteArray expected = record("N\t2002-06-12\t12\tかけ算\t前") + record("WN\t2002-06-10\taims\t聞く\t")
        + record("WN\t2002-06-10\tnotes\tプール\t") + record("WS\t2002-06-10\taims");
    EXPECT_EQ(contentsOf(path), expected);
    EXPECT_EQ(Journal::read(path).entries,
              (QList<JournalEntry>{{kDay, column::period_content(2), QStringLiteral("かけ算"), QStringLiteral("前")},
                                   {kMonday, weekfield::kNotes, QStringLiteral("プール"), QString()}}));
}

// Each record alone in a journal: what it gives, or nothing when it is not one the journal reads.
TEST_F(JournalTest, ReadsTheRecordsItKnowsAndNoOthers)
{
    const struct {
        QByteArray payload;
        std::optional<JournalEntry> entry;
    } cases[] = {
        {"N\t2002-06-12\t2\t遠足\t", JournalEntry{kDay, column::kSchedule, QStringLiteral("遠足"), QString()}},
        {"N\t2002-06-12\t18\ta\\nb\tc", JournalEntry{kDay, column::kImpressions, QStringLiteral("a\nb"), QStringLiteral("c")}},
        {"WN\t2002-06-10\taims\tめあて\t", JournalEntry{kMonday, weekfield::kAims, QStringLiteral("めあて"), QString()}},
        {"WN\t2002-06-10\treflection\t反省\tx",
         JournalEntry{kMonday, weekfield::kReflection, QStringLiteral("反省"), QStringLiteral("x")}},
        {"WN\t2002-06-10\tnotes\t連絡\t", JournalEntry{kMonday, weekfield::kNotes, QStringLiteral("連絡"), QString()}},
        {"N\t2002-06-12\t-1\tnot a week field\t", std::nullopt},
        {"N\t2002-06-12\t0\tno column\t", std::nullopt},
        {"WN\t2002-06-10\t2\tnot a column\t", std::nullopt},
        {"WN\t2002-06-10\tAims\tunknown name\t", std::nullopt},
        {"WN\t2002-06-10\taims\ttoo few", std::nullopt},
        {"WX\t2002-06-10\taims\tunknown kind\t", std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(path, record(c.payload));
        const Journal::Contents read = Journal::read(path);
        EXPECT_EQ(read.entries, c.entry ? QList<JournalEntry>{*c.entry} : QList<JournalEntry>()) << c.payload.toStdString();
        EXPECT_EQ(read.damaged, c.entry ? 0 : 1) << c.payload.toStdString();
    }
}

TEST_F(JournalTest, TheDiarysStoresClearWhatTheyStored)
{
    auto journal = std::make_shared<Journal>(path);
    Diary diary(DiaryStore::inMemory(), SchoolYear::starting(2002));
    diary.setJournal(journal);
    WeekEntry week = diary.weekShape(kDay);
    WeekEntry weekLoaded = week;
    week.days[4].subjects[0] = QStringLiteral("国語"); // Thursday 13 June
    diary.noteUnsaved(week, weekLoaded);
    EXPECT_EQ(journal->unsaved().size(), 1);

    DayEntry loaded;
    DayEntry shown;
    shown.schedule = QStringLiteral("遠足");
    shown.contents[0] = QStringLiteral("かけ算");
    diary.noteUnsaved(kDay, shown, loaded);
    EXPECT_EQ(journal->unsaved().size(), 3);

    diary.writeDay(kDay, shown, &loaded);
    EXPECT_EQ(journal->unsaved(), (QList<JournalEntry>{{kDay.addDays(1), column::period_subject(1), QStringLiteral("国語"), QString()}}));
    diary.writeWeek(week, &weekLoaded);
    journal->noteWeekNotes(kDay, WeekNotes{QStringLiteral("めあて"), {}, {}}, WeekNotes{});
    EXPECT_EQ(journal->unsaved(), (QList<JournalEntry>{{kMonday, weekfield::kAims, QStringLiteral("めあて"), QString()}}));
    writeWeekNotes(diary, kDay.addDays(2), WeekNotes{QStringLiteral("めあて"), {}, {}});
    journal->flush();
    EXPECT_TRUE(journal->unsaved().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// Restoring: written where the diary still holds what the box had loaded, in one save; a field
// that changed meanwhile is a conflict and keeps its text.
TEST(JournalRestore, WritesOnlyWhereTheDiaryHoldsTheLoadedText)
{
    DiaryStore store = DiaryStore::inMemory();
    Diary diary(store, SchoolYear::starting(2002));
    DayEntry before;
    before.schedule = QStringLiteral("loaded");
    before.contents[0] = QStringLiteral("someone else's");
    before.impressions = QStringLiteral("already");
    diary.writeDay(kDay, before);
    writeWeekNotes(diary, kMonday, WeekNotes{QStringLiteral("loaded"), QStringLiteral("someone else's"), {}});
    int saves = 0;
    store.setObserver([&](const AccessEvent& e) { saves += e.op == AccessEvent::Op::Save; });

    const QList<JournalEntry> entries{
        {kDay, column::kSchedule, QStringLiteral("typed"), QStringLiteral("loaded")},
        {kDay, column::period_content(1), QStringLiteral("typed too"), QStringLiteral("loaded")},
        {kDay, column::kImpressions, QStringLiteral("already"), QString()},
        {QDate(2003, 4, 30), column::kSchedule, QStringLiteral("next year"), QString()},
        {kMonday, weekfield::kAims, QStringLiteral("typed aims"), QStringLiteral("loaded")},
        {kMonday, weekfield::kReflection, QStringLiteral("typed reflection"), QStringLiteral("loaded")},
        {kMonday, weekfield::kNotes, QStringLiteral("typed notes"), QString()},
        {QDate(2003, 4, 7), weekfield::kAims, QStringLiteral("a week of the next year"), QString()},
    };
    const RestoreOutcome outcome = restoreEntries(Diary(store, SchoolYear::starting(2002)), entries);
    EXPECT_EQ(outcome.restored, (QList<JournalEntry>{entries[0], entries[2], entries[4], entries[6]}));
    EXPECT_EQ(outcome.conflicts, (QList<JournalEntry>{entries[1], entries[5]}));
    EXPECT_EQ(outcome.outside, (QList<JournalEntry>{entries[3], entries[7]}));
    EXPECT_EQ(saves, 1);
    const DayEntry after = diary.readDay(kDay);
    EXPECT_EQ(after.schedule, QStringLiteral("typed"));
    EXPECT_EQ(after.contents[0], QStringLiteral("someone else's"));
    EXPECT_EQ(readWeekNotes(diary, kDay),
              (WeekNotes{QStringLiteral("typed aims"), QStringLiteral("someone else's"), QStringLiteral("typed notes")}));
}

// The journal never writes through a link: a link at its name (to a file outside the diary)
// is removed and the journal made as a file of its own, also when the link is put there while
// the journal is open; the file it points to stays as it was.
TEST_F(JournalTest, NeverWritesThroughALink)
{
    const QString outside = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(outside, "the teacher's own notes\n");
    const auto isOwnFile = [&] {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    };

    ASSERT_TRUE(QFile::link(outside, path));
    Journal journal(path);
    journal.note(kEntries[0]);
    journal.flush();
    EXPECT_EQ(contentsOf(outside), "the teacher's own notes\n");
    EXPECT_TRUE(isOwnFile());
    EXPECT_EQ(Journal::read(path).entries, QList<JournalEntry>{kEntries[0]});

    // Replaced by a link while open: what was noted before goes into a new file of its own too.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(outside, path));
    journal.note(kEntries[1]);
    journal.flush();
    EXPECT_EQ(contentsOf(outside), "the teacher's own notes\n");
    EXPECT_TRUE(isOwnFile());
    EXPECT_EQ(Journal::read(path).entries, (QList<JournalEntry>{kEntries[0], kEntries[1]}));
}

// A journal grown past its compaction size is written anew; when that write fails (the disk
// full after some bytes, a sync or a rename that fails) the old journal stays, nothing is left
// beside it, and the text whose note set off the compaction is appended to the old one.
struct CompactionCase {
    const char* name;
    corvelle::store::OutputFaults faults;
    bool compacted;
};
void PrintTo(const CompactionCase& c, std::ostream* out) { *out << c.name; }

class JournalCompaction : public testing::TestWithParam<CompactionCase> {};

TEST_P(JournalCompaction, KeepsEveryTextWhenItFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral(".data.xls.recovery"));
    Journal journal(path, GetParam().faults);
    JournalEntry entry{kDay, column::kImpressions, {}, QString()};
    for (int n = 0; n < 60; ++n) {
        entry.text = QStringLiteral("感想 %1 ").arg(n) + QString(2000, QChar(0x3042)); // about 6 KB a record
        journal.note(entry);
        journal.flush();
    }
    EXPECT_EQ(Journal::read(path).entries, QList<JournalEntry>{entry});
    EXPECT_EQ(QFileInfo(path).size() < 256 * 1024, GetParam().compacted) << QFileInfo(path).size();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".data.xls.recovery")});
}

corvelle::store::SaveFaults failingAt(corvelle::store::SaveStep at, int error)
{
    return [at, error](corvelle::store::SaveStep step) { return step == at ? error : 0; };
}

INSTANTIATE_TEST_SUITE_P(
    Table, JournalCompaction,
    testing::Values(CompactionCase{"written", {}, true}, CompactionCase{"diskFullAfter100Bytes", {100, {}}, false},
                    CompactionCase{"diskFullAtOnce", {0, {}}, false},
                    CompactionCase{"syncFails", {std::nullopt, failingAt(corvelle::store::SaveStep::Sync, EIO)}, false},
                    CompactionCase{"renameFails", {std::nullopt, failingAt(corvelle::store::SaveStep::Rename, EXDEV)}, false}),
    [](const testing::TestParamInfo<CompactionCase>& row) { return std::string(row.param.name); });

// The copy of unsaved texts in backup/ is as private as data.xls (0600 when data.xls is), whatever
// the umask; without a data.xls, only the teacher's.
TEST(JournalRestore, TheCopyIsAsPrivateAsTheDiary)
{
    const mode_t umask = ::umask(022);
    for (const auto& [diaryMode, copyMode] : {std::pair<int, mode_t>{0600, 0600}, {0640, 0640}, {0644, 0644}, {-1, 0600}}) {
        QTemporaryDir dir;
        if (diaryMode >= 0) {
            writeFile(dir.filePath(QStringLiteral("data.xls")), "a diary");
            ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("data.xls"))).constData(), static_cast<mode_t>(diaryMode)), 0);
        }
        const QString copy = keepRecoveryCopy(dir.path(), kEntries, QDateTime(QDate(2002, 6, 13), QTime(8, 30)));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, copyMode) << "data.xls " << std::oct << diaryMode;
    }
    ::umask(umask);
}

TEST(JournalRestore, KeepsACopyForTheTeacher)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2002, 6, 13), QTime(8, 30, 5));
    const QString first = keepRecoveryCopy(dir.path(), kEntries, now);
    const QString second = keepRecoveryCopy(dir.path(), kEntries, now);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("backup/recovery-20020613-083005.txt")));
    EXPECT_EQ(second, dir.filePath(QStringLiteral("backup/recovery-20020613-083005-2.txt")));
    const QString text = QString::fromUtf8(contentsOf(first));
    for (const JournalEntry& entry : kEntries)
        EXPECT_TRUE(text.contains(entry.text)) << entry.text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("6月12日（水） 内容2")));
    EXPECT_TRUE(text.contains(QStringLiteral("6月10日（月）の週 反省")));
}

// The lines of a journal that are not empty, counted apart from the reader.
int linesIn(const QByteArray& bytes)
{
    int lines = 0;
    for (const QByteArray& line : bytes.split('\n'))
        lines += !line.isEmpty();
    return lines;
}

// Whatever damage a journal takes, every line is either read or counted as damaged: the start
// keeps a journal with a damaged line whole, so nothing in it goes without a word.
TEST_F(JournalTest, EveryLineIsReadOrCountedAsDamaged)
{
    {
        Journal journal(path);
        for (const JournalEntry& entry : kEntries)
            journal.note(entry);
    }
    const QByteArray whole = contentsOf(path);
    const QList<QByteArray> records = whole.split('\n').first(kEntries.size());
    const auto joined = [](const QList<QByteArray>& lines) { return lines.join('\n') + '\n'; };
    const auto flipped = [](QByteArray line, qsizetype at) {
        line[at] = char(line[at] ^ 0x01);
        return line;
    };
    const JournalEntry later{kDay, column::period_content(5), QStringLiteral("次の実行"), QString()};
    const struct {
        const char* damage;
        QByteArray bytes;
        QList<JournalEntry> entries;
        int damaged;
    } cases[] = {
        {"a flipped bit in a text", joined({records[0], flipped(records[1], records[1].size() - 2), records[2], records[3]}),
         {kEntries[0], kEntries[2], kEntries[3]}, 1},
        {"a flipped bit in a checksum", joined({records[0], records[1], flipped(records[2], 3), records[3]}),
         {kEntries[0], kEntries[1], kEntries[3]}, 1},
        {"a last line cut by a crash", whole.first(whole.size() - 5), {kEntries[0], kEntries[1], kEntries[2]}, 1},
        {"a line cut by a crash, then the next run's record",
         joined({records[0], records[1], records[2], records[3].first(20)}) + record("N\t2002-06-12\t" + QByteArray::number(later.column) + "\t次の実行\t"),
         {kEntries[0], kEntries[1], kEntries[2], later}, 1},
        {"a text that is not UTF-8 under a right checksum", whole + record("N\t2002-06-12\t18\t\xff\xfe\t"), kEntries, 1},
        {"zeros that a power cut left at the end", whole + QByteArray(4096, '\0'), kEntries, 1},
        {"every record damaged",
         joined({flipped(records[0], 12), flipped(records[1], 12), flipped(records[2], 12), flipped(records[3], 12)}), {}, 4},
    };
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        const Journal::Contents read = Journal::read(path);
        EXPECT_EQ(read.entries, c.entries) << c.damage;
        EXPECT_EQ(read.damaged, c.damaged) << c.damage;
        EXPECT_EQ(read.records + read.damaged, linesIn(c.bytes)) << c.damage;
    }
}

// A journal larger than the reader reads: the rest is counted, not dropped without a word.
TEST_F(JournalTest, WhatLiesBeyondTheReadingLimitCountsAsDamaged)
{
    constexpr qsizetype kLimit = 64 * 1024 * 1024;
    const QByteArray last = record("N\t2002-06-12\t2\tafter the limit\t");
    // One long record up to the limit, its line end the limit's last byte, then another.
    QByteArray bytes = record("N\t2002-06-12\t18\t" + QByteArray(kLimit - 27, 'a') + "\t");
    ASSERT_EQ(bytes.size(), kLimit);
    bytes += last;
    writeFile(path, bytes);
    const Journal::Contents read = Journal::read(path);
    EXPECT_EQ(read.records, 1);
    EXPECT_EQ(read.damaged, 1);
}

TEST_F(JournalTest, KeepsADamagedJournalWholeForItsOwnerOnly)
{
    const QByteArray bytes = record("N\t2002-06-12\t2\t遠足\t") + "0123abcd N\t2002-06-12\t3\tcut sh";
    writeFile(path, bytes);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    const mode_t was = ::umask(022);
    const QDateTime now(QDate(2002, 6, 13), QTime(8, 30, 5));
    const QString first = keepDamagedJournal(dir.path(), path, now);
    const QString second = keepDamagedJournal(dir.path(), path, now);
    ::umask(was);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("backup/recovery-20020613-083005.journal")));
    EXPECT_EQ(second, dir.filePath(QStringLiteral("backup/recovery-20020613-083005-2.journal")));
    for (const QString& copy : {first, second}) {
        EXPECT_EQ(contentsOf(copy), bytes);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << copy.toStdString();
    }
    EXPECT_EQ(contentsOf(path), bytes) << "the journal itself stays until the start is done with it";
    EXPECT_TRUE(keepDamagedJournal(dir.path(), dir.filePath(QStringLiteral("none")), now).isEmpty());
}

// Where an entry belongs, said with its own school year when that is not the diary's.
TEST(JournalPlaces, NameAnotherYearsEntryWithItsYear)
{
    const SchoolYear year = SchoolYear::starting(2002);
    const struct {
        JournalEntry entry;
        const char16_t* place;
    } cases[] = {
        {{kDay, column::kSchedule, {}, {}}, u"6月12日（水） 今日の予定"},
        {{QDate(2003, 3, 31), column::kImpressions, {}, {}}, u"3月31日（月） 感想"},
        {{QDate(2003, 4, 30), column::kSchedule, {}, {}}, u"2003年度 4月30日（水） 今日の予定"},
        {{QDate(2002, 3, 29), column::period_content(2), {}, {}}, u"2001年度 3月29日（金） 内容2"},
        // A week from Sunday 30 March: the year's last week, shown in it.
        {{QDate(2003, 3, 31), weekfield::kAims, {}, {}}, u"3月31日（月）の週 めあて"},
        {{QDate(2003, 4, 7), weekfield::kAims, {}, {}}, u"2003年度 4月7日（月）の週 めあて"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placeOf(c.entry, year).toStdString(), QString::fromUtf16(c.place).toStdString());
        EXPECT_EQ(belongsTo(c.entry, year), !QString::fromUtf16(c.place).contains(u"年度"));
    }
}

// What a text changes in the stored one, on one line: an addition at the end shows as well as
// one at the start, and a character outside the BMP is never cut in half.
TEST(JournalChanges, ShowWhatDiffersFromTheStoredText)
{
    const QString stored = QStringLiteral("今日は朝から雨だったが、昼には晴れて運動場で遊んだ");
    const struct {
        QString loaded;
        QString text;
        const char16_t* shown;
    } cases[] = {
        {stored, stored + QStringLiteral("。明日は遠足"), u"…晴れて運動場で遊んだ【追加：。明日は遠足】"},
        {stored, QStringLiteral("※") + stored, u"【追加：※】今日は朝から雨だった…"},
        {stored, QString(stored).replace(QStringLiteral("運動場"), QStringLiteral("体育館")),
         u"…ったが、昼には晴れて【変更：運動場→体育館】で遊んだ"},
        {QStringLiteral("宿題：漢字"), QString(), u"【削除：宿題：漢字】"},
        {QString(), stored + stored, u"今日は朝から雨だったが、昼には晴れて運動場で遊ん…"},
        {QStringLiteral("一行目"), QStringLiteral("一行目\r\n二行目\tです"), u"一行目【追加：↵二行目 です】"},
        {QStringLiteral("a😀b"), QStringLiteral("a😁b"), u"a【変更：😀→😁】b"},
        {QStringLiteral("😀😀"), QStringLiteral("😀😁😀"), u"😀【追加：😁】😀"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeOf({kDay, column::kImpressions, c.text, c.loaded}).toStdString(), QString::fromUtf16(c.shown).toStdString());
}

} // namespace
