// The platform layer, the same tests for every system: what the store and the journal count on
// (a rename over a file is whole or nothing, a name is never followed where it must not be, a
// lock lets go when its holder does) holds on Linux and on Windows alike. A case that one system
// cannot show says so and is skipped there.

#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace corvelle::platform;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A symbolic link, where this system and user may make one (Windows asks for a privilege or
// developer mode).
bool makeLink(const QString& target, const QString& link)
{
    std::error_code error;
    std::filesystem::create_symlink(target.toStdWString(), link.toStdWString(), error);
    return !error;
}

// Another program holding `path` open as Excel does: reading and writing, sharing nothing with
// a rename or a delete. Only Windows has such a hold; nothing on Linux.
class ForeignHold {
public:
    explicit ForeignHold(const QString& path)
    {
#ifdef _WIN32
        m_handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        (void)path;
#endif
    }
    ~ForeignHold() { release(); }
    static bool exists()
    {
#ifdef _WIN32
        return true;
#else
        return false;
#endif
    }
    bool held() const
    {
#ifdef _WIN32
        return m_handle != INVALID_HANDLE_VALUE;
#else
        return false;
#endif
    }
    void release()
    {
#ifdef _WIN32
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
#endif
    }

private:
#ifdef _WIN32
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#endif
};

// A folder whose path is longer than Windows' old limit of 260 characters, in Japanese.
QString deepJapaneseFolder(const QTemporaryDir& dir)
{
    QString path = dir.path();
    while (path.size() < 300)
        path += QStringLiteral("/週案の記録フォルダー");
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

} // namespace

// A file written beside the target and renamed over it: the target holds the old or the new
// bytes, and the temporary name is gone, in a plain folder and in a deep one named in Japanese.
TEST(Replace, PutsTheNewFileInPlaceAndLeavesNoOtherName)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<QString()> folder;
        bool existing;
    } cases[] = {
        {"over a file", [&] { return dir.filePath("plain"); }, true},
        {"where none was", [&] { return dir.filePath("empty"); }, false},
        {"deep, in Japanese", [&] { return deepJapaneseFolder(dir); }, true},
    };
    for (const auto& c : cases) {
        const QString folderPath = c.folder();
        ASSERT_TRUE(QDir().mkpath(folderPath)) << c.name;
        const QString target = QDir(folderPath).filePath(QStringLiteral("data.xls"));
        if (c.existing)
            writeFile(target, "old");

        int error = -1;
        const Folder folder = Folder::open(folderPath, error);
        ASSERT_EQ(error, 0) << c.name;
        QString made;
        File file = folder.createBeside(QStringLiteral("data.xls"), 6, 0600, made, error);
        ASSERT_EQ(error, 0) << c.name;
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\.data\.xls\.[A-Za-z0-9]{6}$)")).match(made).hasMatch()) << made.toStdString();
        EXPECT_EQ(file.writeAll("new"), 0) << c.name;
        EXPECT_EQ(file.sync(), 0) << c.name;
        EXPECT_EQ(file.close(), 0) << c.name;
        EXPECT_EQ(readAll(target), c.existing ? QByteArray("old") : QByteArray()) << c.name;

        EXPECT_EQ(folder.replace(made, QStringLiteral("data.xls")), 0) << c.name;
        EXPECT_EQ(folder.sync(), 0) << c.name;
        EXPECT_EQ(readAll(target), "new") << c.name;
        EXPECT_EQ(namesIn(folderPath).filter(QStringLiteral("data.xls")), QStringList{QStringLiteral("data.xls")}) << c.name;
    }
}

// A file open here while it is replaced (a reader, the journal before its compaction): Linux,
// and Windows where the file system has POSIX renames (NTFS on Windows 10), replace it at once;
// elsewhere (FAT, wine) the replace is refused as held, after a wait, and nothing changed. Never
// half of it, and it goes through once the file is closed.
TEST(Replace, AFileOpenHereIsReplacedOrToldAsHeld)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("data.xls");
    const QString next = dir.filePath(".data.xls.AbCdEf");
    writeFile(target, "old");
    writeFile(next, "new");
    int error = -1;
    File reader = openForReading(target, error);
    ASSERT_EQ(error, 0);
    const int replaced = replaceFile(next, target);
    char bytes[8] = {};
    qsizetype got = 0;
    EXPECT_EQ(reader.read(bytes, sizeof bytes, got), 0);
    EXPECT_EQ(QByteArray(bytes, got), "old") << "the open file is the one it was";
    reader.close();
    if (replaced == kHeldByAnotherProgram) {
        EXPECT_EQ(readAll(target), "old");
        EXPECT_EQ(replaceFile(next, target), 0);
    } else {
        EXPECT_EQ(replaced, 0);
    }
    EXPECT_EQ(readAll(target), "new");
    EXPECT_FALSE(QFileInfo::exists(next));
}

// Another program that holds the file without letting it be replaced (Excel, an antivirus scan)
// is waited for a moment; one that lets go meanwhile lets the save through, one that does not
// is told, and nothing changed.
TEST(Replace, WaitsForAnotherProgramsHoldThenTellsIt)
{
    if (!ForeignHold::exists())
        GTEST_SKIP() << "on Linux a file is renamed over while another program has it open";
    QTemporaryDir dir;
    const QString target = dir.filePath("data.xls");
    const QString next = dir.filePath(".data.xls.AbCdEf");
    writeFile(target, "old");
    writeFile(next, "new");
    {
        ForeignHold excel(target);
        ASSERT_TRUE(excel.held());
        EXPECT_EQ(replaceFile(next, target), kHeldByAnotherProgram);
        EXPECT_FALSE(errorText(kHeldByAnotherProgram).isEmpty());
    }
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(readAll(next), "new");

    ForeignHold scan(target);
    ASSERT_TRUE(scan.held());
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        scan.release();
    });
    EXPECT_EQ(replaceFile(next, target), 0);
    release.join();
    EXPECT_EQ(readAll(target), "new");
}

TEST(RenameNoReplace, NeverReplacesAnything)
{
    QTemporaryDir dir;
    const QString from = dir.filePath("data.xls");
    const QString to = dir.filePath("data-2025.xls");
    writeFile(from, "this year");
    writeFile(to, "kept year");
    EXPECT_EQ(renameNoReplace(from, to), EEXIST);
    EXPECT_EQ(readAll(from), "this year");
    EXPECT_EQ(readAll(to), "kept year");

    ASSERT_TRUE(QFile::remove(to));
    EXPECT_EQ(renameNoReplace(from, to), 0);
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_EQ(readAll(to), "this year");
}

// What is at a name, with and without following a link there.
TEST(Status, TellsWhatIsAtAName)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "12345");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const bool links = makeLink(dir.filePath("file"), dir.filePath("link")) && makeLink(dir.filePath("gone"), dir.filePath("dangling"));
    using Type = FileStatus::Type;
    const struct {
        const char* name;
        bool needsLinks;
        Type notFollowed;
        Type followed;
    } cases[] = {
        {"file", false, Type::Regular, Type::Regular},
        {"folder", false, Type::Folder, Type::Folder},
        {"missing", false, Type::Missing, Type::Missing},
        {"link", true, Type::Link, Type::Regular},
        {"dangling", true, Type::Link, Type::Missing},
    };
    for (const auto& c : cases) {
        if (c.needsLinks && !links)
            continue;
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(status(path, Follow::NotLinks).type, c.notFollowed) << c.name;
        const FileStatus followed = status(path, Follow::Links);
        EXPECT_EQ(followed.type, c.followed) << c.name;
        EXPECT_EQ(followed.error, 0) << c.name << ": a name that is not there is no error";
    }
    EXPECT_EQ(status(dir.filePath("file"), Follow::Links).size, 5);
    EXPECT_NE(status(dir.filePath("file"), Follow::Links).permissions & 0200, 0u);
}

// The journal appends to its file, never through a link at its name, and notices when its name
// has been given to another file.
TEST(Append, KeepsWhatIsThereAndNeverFollowsALink)
{
    QTemporaryDir dir;
    const QString journal = dir.filePath(".data.xls.recovery");
    writeFile(journal, "first\n");
    int error = -1;
    File file = openForAppending(journal, 0600, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(file.status().size, 6);
    EXPECT_EQ(file.writeAll("second\n"), 0);
    EXPECT_EQ(file.syncData(), 0);
    EXPECT_TRUE(file.isAt(journal));

    // A new journal renamed over it while it is open (where the system allows that: see
    // AFileOpenHereIsReplacedOrToldAsHeld) is not the file it has open.
    writeFile(dir.filePath("compacted"), "whole\n");
    if (replaceFile(dir.filePath("compacted"), journal) == 0) {
        EXPECT_FALSE(file.isAt(journal));
        file.close();
    } else {
        EXPECT_EQ(readAll(journal), "first\nsecond\n");
        file.close();
        EXPECT_EQ(replaceFile(dir.filePath("compacted"), journal), 0);
    }
    EXPECT_EQ(readAll(journal), "whole\n");

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    error = -1;
    EXPECT_FALSE(openForAppending(dir.filePath("folder"), 0600, error).isOpen());
    EXPECT_NE(error, 0);

    if (makeLink(dir.filePath("elsewhere"), dir.filePath("linked"))) {
        EXPECT_FALSE(openForAppending(dir.filePath("linked"), 0600, error).isOpen());
        EXPECT_EQ(error, ELOOP);
        EXPECT_FALSE(createOrTruncate(dir.filePath("linked"), 0644, error).isOpen());
        EXPECT_EQ(error, ELOOP);
        EXPECT_FALSE(createNew(dir.filePath("linked"), 0600, error).isOpen());
        EXPECT_EQ(error, EEXIST);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("elsewhere"))) << "a file was made through the link";
    }
}

TEST(Create, NewRefusesANameAndTruncateEmptiesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".data.xls.year-switch");
    int error = -1;
    File made = createNew(path, 0600, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(made.writeAll("Corvelle year switch\n"), 0);
    made.close();
    EXPECT_FALSE(createNew(path, 0600, error).isOpen());
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readAll(path), "Corvelle year switch\n");

    File truncated = createOrTruncate(path, 0644, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(truncated.writeAll("new"), 0);
    EXPECT_EQ(truncated.sync(), 0);
    truncated.close();
    EXPECT_EQ(readAll(path), "new");

    EXPECT_EQ(removeFile(path), 0);
    EXPECT_EQ(removeFile(path), ENOENT);
}

// One lock per folder: a second attempt is refused and names the holder; once the holder lets
// go (or ended without letting go: the file it left holds nobody) the next one takes it.
TEST(InstanceLock, OneHolderAtATimeAndTakenOverWhenItEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".data.xls.corvelle-lock");
    {
        corvelle::platform::InstanceLock first(path);
        ASSERT_EQ(first.tryLock().result, corvelle::platform::InstanceLock::Result::Locked);
        EXPECT_TRUE(first.isLocked());
        EXPECT_EQ(readAll(path).split('\n').value(0), QByteArray::number(QCoreApplication::applicationPid()));

        corvelle::platform::InstanceLock second(path);
        const auto attempt = second.tryLock();
        EXPECT_EQ(attempt.result, corvelle::platform::InstanceLock::Result::Held);
        EXPECT_EQ(attempt.holder.pid, QCoreApplication::applicationPid());
        EXPECT_EQ(attempt.holder.host, hostName());
        EXPECT_FALSE(second.isLocked());
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the lock file stays after its holder let go";

    // Left by a holder that no longer runs (a process id no system hands out).
    writeFile(path, "4194304\ncorvelle\n" + hostName().toUtf8() + "\n");
    corvelle::platform::InstanceLock next(path);
    EXPECT_EQ(next.tryLock().result, corvelle::platform::InstanceLock::Result::Locked);
    EXPECT_TRUE(next.isLocked());
}

// A folder or a link where the lock file belongs cannot be judged, and is left alone.
TEST(InstanceLock, AFolderAtItsNameIsNotTaken)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".data.xls.corvelle-lock");
    ASSERT_TRUE(QDir().mkpath(path));
    corvelle::platform::InstanceLock lock(path);
    const auto attempt = lock.tryLock();
    EXPECT_EQ(attempt.result, corvelle::platform::InstanceLock::Result::Unjudged);
    EXPECT_EQ(attempt.why, corvelle::platform::InstanceLock::Why::NotAFile);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(Folders, WritableOnlyWhereAFileCanBeMade)
{
    QTemporaryDir dir;
    EXPECT_TRUE(folderWritable(dir.path()));
    EXPECT_TRUE(programFolderWritable(dir.path()));
    EXPECT_EQ(mayWriteFolder(dir.path()), 0);
    EXPECT_FALSE(folderWritable(dir.filePath("missing")));
    EXPECT_FALSE(programFolderWritable(dir.filePath("missing")));
    EXPECT_NE(mayWriteFolder(dir.filePath("missing")), 0);
    EXPECT_FALSE(diskFull(dir.path()));
    EXPECT_EQ(namesIn(dir.path()), QStringList()) << "a probe was left behind";
}

TEST(Names, OfTheUserTheComputerAndTheRunningPrograms)
{
    EXPECT_FALSE(loginName().isEmpty());
    EXPECT_FALSE(fullName().isEmpty());
    EXPECT_FALSE(hostName().isEmpty());
    // This test itself runs; a made-up program does not.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!self.isEmpty()) {
        EXPECT_TRUE(programRuns({self.left(15)})) << self.toStdString();
    }
    EXPECT_FALSE(programRuns({QStringLiteral("no-such-program-here")}));
}

// The program's name and process id are the application's, as in Corvelle itself.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
