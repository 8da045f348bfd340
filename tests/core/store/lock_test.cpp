#include "core/store/diarybook.h"
#include "core/store/lock.h"
#include "core/store/safefile.h"

#include "support/child.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

using namespace corvelle::store;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString cell(const DiaryStore& store, int row, int column)
{
    DiaryBook book = open_diary_book(store);
    return book.read_cell(row, column);
}

// Stores one cell; gives the StoreError's kind and message, or nothing when it was stored.
std::optional<StoreError> tryStore(const DiaryStore& store, int row, int column, const QString& text)
{
    try {
        DiaryBook book = open_diary_book(store);
        book.write_cell(row, column, text);
        book.save_diary_book();
    } catch (const StoreError& error) {
        return error;
    }
    return std::nullopt;
}

// The lock file a LibreOffice wrote (see the fixtures' README): user root on computer vm.
QByteArray libreOfficeFixture() { return readAll(QStringLiteral(CORVELLE_FIXTURES "/libreoffice.lock")); }

// A lock file as LibreOffice writes it: the fixture with its name, user and computer replaced.
QByteArray libreOfficeLock(const QString& name, const QString& user, const QString& host)
{
    auto lock = parseOfficeLock(libreOfficeFixture());
    if (!lock)
        return {};
    lock->name = name;
    lock->user = user;
    lock->host = host;
    return composeOfficeLock(*lock);
}

TEST(OfficeLock, ReadsAndWritesTheFieldsInLibreOfficesOrder)
{
    const QByteArray written = libreOfficeFixture();
    const auto lock = parseOfficeLock(written);
    ASSERT_TRUE(lock) << written.toStdString();
    EXPECT_EQ(lock->name, QString());
    EXPECT_EQ(lock->user, QStringLiteral("root"));
    EXPECT_EQ(lock->host, QStringLiteral("vm"));
    EXPECT_EQ(lock->date, QStringLiteral("13.12.2026 07:29"));
    EXPECT_EQ(lock->profile, QStringLiteral("file:///profile"));
    // Written back byte for byte: our own lock has the same order.
    EXPECT_EQ(composeOfficeLock(*lock), written);
}

TEST(OfficeLock, FieldsRoundTripWithTheirEscapes)
{
    const OfficeLock lock{"山田, 花子; \\先生", "hanako", "pc-01", "01.04.2002 08:30", "file:///profiles/hanako/.config"};
    const auto parsed = parseOfficeLock(composeOfficeLock(lock));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->name, lock.name);
    EXPECT_EQ(parsed->host, lock.host);
    EXPECT_EQ(parsed->user, lock.user);
    EXPECT_EQ(parsed->date, lock.date);
    EXPECT_EQ(parsed->profile, lock.profile);
    EXPECT_FALSE(parseOfficeLock("no fields at all"));
}

TEST(OfficeLock, OwnerFileNamesItsUser)
{
    // A length byte and the 8-bit name, padding to 54, then the name in UTF-16.
    QByteArray bytes(162, '\0');
    bytes[0] = 5;
    bytes.replace(1, 5, "taro ");
    const QString wide = QStringLiteral("田中 太郎");
    bytes[54] = static_cast<char>(wide.size());
    for (int i = 0; i < wide.size(); ++i) {
        bytes[56 + 2 * i] = static_cast<char>(wide[i].unicode() & 0xff);
        bytes[57 + 2 * i] = static_cast<char>(wide[i].unicode() >> 8);
    }
    EXPECT_EQ(ownerFileUser(bytes), wide);
    EXPECT_EQ(ownerFileUser(bytes.left(20)), QStringLiteral("taro"));
    EXPECT_EQ(ownerFileUser(QByteArray()), QString());
}

// Who holds data.xls, and whether a store goes through.
struct Holder {
    const char* name;
    const char* lockFile; // beside data.xls
    std::function<QByteArray()> content;
    bool refused;
    const char* program; // named in the message
    const char* who;     // named in the message
};

class SpreadsheetLocks : public testing::TestWithParam<Holder> {};

TEST_P(SpreadsheetLocks, ALiveLockRefusesTheStoreAndNamesWhoHasIt)
{
    const Holder& holder = GetParam();
    if (!holder.refused && QByteArray(holder.name) == "stale_libreoffice_here") {
        // Stale only while no LibreOffice runs on this computer.
        QTemporaryDir probeDir;
        writeFile(probeDir.filePath(".~lock.data.xls#"), holder.content());
        if (foreignEditor(probeDir.filePath("data.xls")))
            GTEST_SKIP() << "a LibreOffice runs on this computer";
    }
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    store.createIfMissing();
    writeFile(dir.filePath(holder.lockFile), holder.content());
    const QByteArray before = readAll(store.path());

    const auto error = tryStore(store, 2, 2, QStringLiteral("授業参観"));
    if (!holder.refused) {
        EXPECT_FALSE(error) << error->message().toStdString();
        EXPECT_EQ(cell(store, 2, 2), QStringLiteral("授業参観"));
        return;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), StoreError::Kind::InUse);
    EXPECT_TRUE(error->message().contains(QString::fromUtf8(holder.program))) << error->message().toStdString();
    EXPECT_TRUE(error->message().contains(QString::fromUtf8(holder.who))) << error->message().toStdString();
    EXPECT_TRUE(error->message().contains(QStringLiteral("閉じて"))) << error->message().toStdString();
    EXPECT_EQ(readAll(store.path()), before);
}

QByteArray officeLockFrom(const QString& name, const QString& host) { return libreOfficeLock(name, "hanako", host); }

QByteArray ownerFile(const QString& user)
{
    QByteArray bytes(162, ' ');
    bytes[0] = static_cast<char>(user.size());
    bytes.replace(1, user.size(), user.toLatin1());
    bytes[54] = static_cast<char>(user.size());
    bytes[55] = 0;
    for (int i = 0; i < user.size(); ++i) {
        bytes[56 + 2 * i] = user.toLatin1()[i];
        bytes[57 + 2 * i] = 0;
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Store, SpreadsheetLocks,
    testing::Values(
        Holder{"libreoffice_elsewhere", ".~lock.data.xls#",
               [] { return officeLockFrom("山田花子", "staffroom-pc"); }, true, "LibreOffice", "山田花子"},
        Holder{"libreoffice_elsewhere_without_a_name", ".~lock.data.xls#",
               [] { return officeLockFrom("", "staffroom-pc"); }, true, "LibreOffice", "利用者：hanako、コンピューター：staffroom-pc"},
        Holder{"unreadable_libreoffice_lock", ".~lock.data.xls#", [] { return QByteArray("garbage"); }, true,
               "LibreOffice", "不明"},
        Holder{"owner_file", "~$data.xls", [] { return ownerFile("hanako"); }, true, "Excel", "hanako"},
        Holder{"stale_libreoffice_here", ".~lock.data.xls#",
               [] { return officeLockFrom("", QSysInfo::machineHostName()); }, false, "", ""},
        Holder{"left_by_a_corvelle_here", ".~lock.data.xls#",
               [] { return officeLockFrom("Corvelle - 山田花子", QSysInfo::machineHostName()); }, false, "", ""},
        Holder{"other_workbook", ".~lock.nikki.xls#", [] { return officeLockFrom("山田花子", "staffroom-pc"); }, false,
               "", ""}),
    [](const testing::TestParamInfo<Holder>& param) { return std::string(param.param.name); });

TEST(DiaryLock, WritesALibreOfficeLockWhileHeldAndRemovesItsTemporaries)
{
    QTemporaryDir dir;
    const QString officePath = dir.filePath(".~lock.data.xls#");
    writeFile(dir.filePath(".data.xls.a1B2c3"), "cut short");      // a save that was killed
    writeFile(dir.filePath(".data-2002.xls.Zz9Yy8"), "cut short"); // one of a year's workbook
    ASSERT_TRUE(QDir(dir.path()).mkpath("backup"));
    writeFile(dir.filePath("backup/.data-2002-20020401.xls.q1w2e3"), "cut short");
    writeFile(dir.filePath(".data.xls.keep"), "not ours");
    writeFile(dir.filePath("notes.txt"), "not ours");
    {
        auto lock = DiaryLock::acquire(dir.path());
        ASSERT_TRUE(lock->held());
        EXPECT_EQ(lock->removedTemporaries(), 3);
        const auto written = parseOfficeLock(readAll(officePath));
        ASSERT_TRUE(written);
        EXPECT_TRUE(written->name.startsWith("Corvelle"));
        EXPECT_EQ(written->host, QSysInfo::machineHostName());
        const passwd* pw = ::getpwuid(::geteuid());
        ASSERT_TRUE(pw);
        EXPECT_EQ(written->user, QString::fromLocal8Bit(pw->pw_name));
        EXPECT_TRUE(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d$)").match(written->date).hasMatch());

        // Our own lock does not keep us from storing.
        DiaryStore store(dir.path());
        store.createIfMissing();
        EXPECT_FALSE(tryStore(store, 2, 2, "ok"));
    }
    EXPECT_FALSE(QFile::exists(officePath));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".data.xls.keep", "data.xls", "notes.txt"}));
}

// At the program's start the spreadsheet lock is written on another thread (Beside), while the
// start goes on: once settled (as every store and every year switch does first) it is there as
// when written at once, stores go on beside it, and a lock given up at once leaves none behind.
TEST(DiaryLock, TheSpreadsheetLockWrittenBesideIsThereOnceSettled)
{
    for (const auto write : {DiaryLock::OfficeLockWrite::Now, DiaryLock::OfficeLockWrite::Beside}) {
        QTemporaryDir dir;
        const QString officePath = dir.filePath(".~lock.data.xls#");
        writeFile(dir.filePath(".data.xls.a1B2c3"), "cut short");
        DiaryStore store(dir.path());
        store.createIfMissing();
        {
            auto lock = DiaryLock::acquire(dir.path(), {}, write);
            ASSERT_TRUE(lock->held());
            EXPECT_EQ(lock->removedTemporaries(), 1);
            settleOfficeLock(store.path());
            const auto ours = parseOfficeLock(readAll(officePath));
            ASSERT_TRUE(ours) << int(write);
            EXPECT_TRUE(ours->name.startsWith("Corvelle"));
            EXPECT_EQ(ours->host, QSysInfo::machineHostName());
            EXPECT_FALSE(foreignEditor(store.path()));

            EXPECT_FALSE(tryStore(store, 2, 2, "stored"));
            EXPECT_EQ(parseOfficeLock(readAll(officePath))->name, ours->name);
        }
        EXPECT_FALSE(QFile::exists(officePath)) << int(write);
        EXPECT_EQ(cell(store, 2, 2), "stored");

        for (int round = 0; round < 5; ++round) {
            auto lock = DiaryLock::acquire(dir.path(), {}, write);
            lock.reset();
            EXPECT_FALSE(QFile::exists(officePath)) << int(write) << " round " << round;
        }
    }
}

// A link at the spreadsheet lock's name, pointing to a file that is not there yet outside the
// diary, is never written through: no file is made there.
TEST(DiaryLock, NeverWritesItsSpreadsheetLockThroughALink)
{
    QTemporaryDir dir, outside;
    const QString elsewhere = QDir(outside.path()).filePath("made.txt");
    ASSERT_TRUE(QFile::link(elsewhere, dir.filePath(".~lock.data.xls#")));
    {
        auto lock = DiaryLock::acquire(dir.path());
        ASSERT_TRUE(lock->held());
        EXPECT_FALSE(QFile::exists(elsewhere));
    }
    EXPECT_FALSE(QFile::exists(elsewhere));
}

TEST(DiaryLock, KeepsTheLockOfALiveSpreadsheetProgramAndTakesItBackOnceItIsClosed)
{
    QTemporaryDir dir;
    const QString officePath = dir.filePath(".~lock.data.xls#");
    DiaryStore store(dir.path());
    store.createIfMissing();
    const QByteArray theirs = officeLockFrom("山田花子", "staffroom-pc");
    writeFile(officePath, theirs);
    {
        auto lock = DiaryLock::acquire(dir.path());
        EXPECT_EQ(readAll(officePath), theirs);
        ASSERT_TRUE(tryStore(store, 2, 2, "refused"));
        EXPECT_EQ(readAll(officePath), theirs);

        // LibreOffice closes the diary: the next store puts our lock in its place, so that a
        // LibreOffice opening the diary from then on opens it read-only.
        ASSERT_TRUE(QFile::remove(officePath));
        EXPECT_FALSE(tryStore(store, 2, 2, "stored"));
        const auto ours = parseOfficeLock(readAll(officePath));
        ASSERT_TRUE(ours);
        EXPECT_TRUE(ours->name.startsWith("Corvelle"));
        EXPECT_EQ(ours->host, QSysInfo::machineHostName());
        // Taken away again: written again.
        ASSERT_TRUE(QFile::remove(officePath));
        EXPECT_TRUE(lock->reclaimOfficeLock());
        EXPECT_TRUE(QFile::exists(officePath));
    }
    EXPECT_FALSE(QFile::exists(officePath));
    EXPECT_EQ(cell(store, 2, 2), "stored");
}

// The folder's lock cannot be made, though the folder can be written: nobody starts, and the
// teacher is told why.
TEST(DiaryLock, ALockThatCannotBeMadeIsToldAndNotDropped)
{
    const struct {
        int error;
        StoreError::Kind kind;
        const char* said;
    } cases[] = {{ENOSPC, StoreError::Kind::DiskFull, "ディスクに空きがない"},
                 {EIO, StoreError::Kind::WriteFailed, "作れませんでした"}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        try {
            auto lock = DiaryLock::acquire(dir.path(), [&] { return c.error; });
            ADD_FAILURE() << "started without the folder's lock: " << c.error;
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.said))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(".data.xls.corvelle-lock")) << error.message().toStdString();
        }
        EXPECT_FALSE(QFile::exists(dir.filePath(".~lock.data.xls#")));
    }
}

// What the instance lock beside data.xls holds when a Corvelle starts. One that names nobody
// (cut short by a kill or a power cut between its making and its line) or a process of this
// computer that no longer runs is taken over; anyone else is refused, and the message names the
// lock file and what to do when no Corvelle runs.
struct LockContent {
    const char* name;
    std::function<QByteArray()> content;
    bool takenOver;
    const char* said; // in the refusal
};

class InstanceLocks : public testing::TestWithParam<LockContent> {};

QByteArray lockLine(qint64 pid, const QString& program, const QString& host)
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + host.toUtf8() + '\n';
}

// This program's name, as QLockFile checks a live process id against the program named.
QString ownProgram() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName(); }

TEST_P(InstanceLocks, ANamelessOrDeadLockIsTakenOverAndAnyOtherNamed)
{
    const LockContent& c = GetParam();
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(".data.xls.corvelle-lock");
    const QByteArray content = c.content();
    writeFile(lockPath, content);
    try {
        auto lock = DiaryLock::acquire(dir.path());
        EXPECT_TRUE(c.takenOver) << "started beside another Corvelle";
        EXPECT_TRUE(lock->held());
        EXPECT_EQ(readAll(lockPath).split('\n').value(0), QByteArray::number(::getpid()));
    } catch (const StoreError& error) {
        EXPECT_FALSE(c.takenOver) << error.message().toStdString();
        EXPECT_EQ(error.kind(), StoreError::Kind::InUse);
        for (const char* said : {".data.xls.corvelle-lock", "削除", c.said})
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(said))) << said << " in " << error.message().toStdString();
        EXPECT_EQ(readAll(lockPath), content);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, InstanceLocks,
    testing::Values(
        LockContent{"empty", [] { return QByteArray(); }, true, ""},
        LockContent{"only_a_newline", [] { return QByteArray("\n"); }, true, ""},
        LockContent{"garbage", [] { return QByteArray("\x89PNG\r\n\x1a\n\xff\xfe garbage"); }, true, ""},
        LockContent{"cut_short_in_its_process_id", [] { return QByteArray("4"); }, true, ""},
        LockContent{"another_computers", [] { return lockLine(4242, "corvelle", "staffroom-pc"); }, false,
                    "コンピューター：staffroom-pc"},
        // Above the kernel's largest process id: no process has it.
        LockContent{"this_computers_dead_process", [] { return lockLine(4194304, "corvelle", QSysInfo::machineHostName()); },
                    true, ""},
        LockContent{"this_computers_live_process", [] { return lockLine(::getpid(), ownProgram(), QSysInfo::machineHostName()); },
                    false, "プロセス番号："}),
    [](const testing::TestParamInfo<LockContent>& param) { return std::string(param.param.name); });

// A lock that names nobody and cannot be judged: refused with the file named, and left alone.
TEST(DiaryLock, ALockThatCannotBeJudgedIsNamedAndKept)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(".data.xls.corvelle-lock");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(lockPath)); }, "ファイルではありません"},
        {"a link", [&] { ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), lockPath)); }, "リンク"},
    };
    for (const auto& c : cases) {
        c.make();
        try {
            auto lock = DiaryLock::acquire(dir.path());
            ADD_FAILURE() << c.name << ": started";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::InUse) << c.name;
            for (const char* said : {".data.xls.corvelle-lock", "削除", c.said})
                EXPECT_TRUE(error.message().contains(QString::fromUtf8(said))) << c.name << ": " << error.message().toStdString();
        }
        EXPECT_NE(pathState(lockPath), PathState::Absent) << c.name;
        ASSERT_TRUE(QFile::remove(lockPath) || QDir(lockPath).removeRecursively());
    }
}

// An empty lock whose holder still runs (a Corvelle between making its lock and writing its
// line) is not taken: only once nobody holds it.
TEST(DiaryLock, AnEmptyLockWithALiveHolderIsNotTaken)
{
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(".data.xls.corvelle-lock");
    writeFile(lockPath, QByteArray());
    const int holder = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    try {
        auto lock = DiaryLock::acquire(dir.path());
        ADD_FAILURE() << "started beside a live holder";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::InUse);
        EXPECT_TRUE(error.message().contains(".data.xls.corvelle-lock")) << error.message().toStdString();
    }
    EXPECT_TRUE(QFile::exists(lockPath));
    ::close(holder);
    EXPECT_TRUE(DiaryLock::acquire(dir.path())->held());
}

TEST(DiaryLock, RemovesTemporariesBesideALinksTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("diary"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("synced"));
    writeFile(dir.filePath("synced/nikki.xls"), "workbook");
    ASSERT_TRUE(QFile::link(dir.filePath("synced/nikki.xls"), dir.filePath("diary/data.xls")));
    writeFile(dir.filePath("synced/.nikki.xls.a1B2c3"), "cut short");
    writeFile(dir.filePath("synced/.other.xls.a1B2c3"), "not ours");
    auto lock = DiaryLock::acquire(dir.filePath("diary"));
    EXPECT_EQ(lock->removedTemporaries(), 1);
    EXPECT_EQ(QDir(dir.filePath("synced")).entryList(QDir::Files | QDir::Hidden), (QStringList{".other.xls.a1B2c3", "nikki.xls"}));
}

#ifdef STORE_CHILD
// Two programs on one diary: the second is refused at its start with the message, and no edit
// of the first is lost; once the first has ended the second may start and add its own.
TEST(TwoPrograms, TheSecondIsRefusedAndNoEditIsLost)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    Child first(STORE_CHILD, "hold", folder);
    ASSERT_TRUE(first.started());
    ASSERT_EQ(first.readLine(), "locked");
    first.send("2 2 first-A");
    ASSERT_EQ(first.readLine(), "stored");

    {
        Child second(STORE_CHILD, "hold", folder);
        const std::string answer = second.readLine();
        EXPECT_EQ(answer.rfind("refused ", 0), 0u) << answer;
        EXPECT_NE(answer.find("Corvelle"), std::string::npos) << answer;
        EXPECT_EQ(second.wait(), 3);
    }

    first.send("3 2 first-B");
    ASSERT_EQ(first.readLine(), "stored");
    first.send("quit");
    ASSERT_EQ(first.wait(), 0);

    Child third(STORE_CHILD, "hold", folder);
    ASSERT_EQ(third.readLine(), "locked");
    third.send("4 2 third");
    ASSERT_EQ(third.readLine(), "stored");
    third.send("quit");
    ASSERT_EQ(third.wait(), 0);

    const DiaryStore store(dir.path());
    EXPECT_EQ(cell(store, 2, 2), "first-A");
    EXPECT_EQ(cell(store, 3, 2), "first-B");
    EXPECT_EQ(cell(store, 4, 2), "third");
    EXPECT_FALSE(QFile::exists(dir.filePath(".~lock.data.xls#")));
}

// A Corvelle that was killed leaves its locks; the next one takes them over.
TEST(TwoPrograms, AKilledProgramsLockIsTakenOver)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    {
        Child killed(STORE_CHILD, "hold", folder);
        ASSERT_EQ(killed.readLine(), "locked");
        killed.kill();
        ASSERT_EQ(killed.wait(), 128 + SIGKILL);
    }
    ASSERT_TRUE(QFile::exists(dir.filePath(".~lock.data.xls#")));
    Child next(STORE_CHILD, "hold", folder);
    ASSERT_EQ(next.readLine(), "locked");
    next.send("2 2 after");
    EXPECT_EQ(next.readLine(), "stored");
}

// A Corvelle killed between making its lock file and writing the line in it (at its first write
// to a file) leaves an empty lock: the next one takes it over.
TEST(TwoPrograms, AProgramKilledWhileWritingItsLockDoesNotLockTheDiary)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    {
        Child killed(STORE_CHILD, "die-writing-lock", folder);
        ASSERT_TRUE(killed.started());
        const int status = killed.wait();
        if (status == 4)
            GTEST_SKIP() << "no seccomp filter may be set here";
        ASSERT_EQ(status, 128 + SIGSYS) << "not killed at its first write";
    }
    const QString lockPath = dir.filePath(".data.xls.corvelle-lock");
    ASSERT_TRUE(QFile::exists(lockPath));
    ASSERT_EQ(QFileInfo(lockPath).size(), 0);

    Child next(STORE_CHILD, "hold", folder);
    ASSERT_EQ(next.readLine(), "locked");
    next.send("2 2 after");
    EXPECT_EQ(next.readLine(), "stored");
    next.send("quit");
    EXPECT_EQ(next.wait(), 0);
}

// A full disk where another Corvelle holds the folder: the lock file is there, and the second
// program is refused as ever (the system tells an existing file before a full disk).
TEST(TwoPrograms, TheSecondIsRefusedAlsoOnAFullDisk)
{
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    Child first(STORE_CHILD, "hold", folder);
    ASSERT_EQ(first.readLine(), "locked");
    try {
        auto second = DiaryLock::acquire(dir.path(), [] { return ENOSPC; });
        ADD_FAILURE() << "a second Corvelle started";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::InUse) << error.message().toStdString();
    }
    first.send("quit");
    EXPECT_EQ(first.wait(), 0);
}
#endif

} // namespace
