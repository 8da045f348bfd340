/*
 * Checks that the diary store refuses a data file path holding something other than a regular file
 * (a FIFO, a link to a device, a folder, a dangling link) with a set error kind and message
 * phrase, and leaves that entry exactly as it was. Further tests check that a save after loading
 * does not replace a file that turned into a FIFO, that readRegularFile enforces its byte limit
 * inclusively, and that a process switched to another user cannot replace root's 0644 file even
 * though the folder allows it.
 */
#include "core/store/diarybook.h"
#include "core/store/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvelle::store;

namespace {

// An unopenable file reads as an empty array, so a missing file and an empty one compare equal
// here.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Something other than a workbook named data.xls. None of them may hang, grow without end,
// or be replaced; each has its own message.
struct OddFile {
    const char* name;
    std::function<void(const QString& path)> make;
    StoreError::Kind kind;
    const char* advice; // a phrase of the message
};

class OddDataFile : public testing::TestWithParam<OddFile> {};

TEST_P(OddDataFile, IsRefusedAtOnceAndLeftAsItWas)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    GetParam().make(store.path());
    struct stat before {};
    // lstat does not follow links, so for the link cases this records the link itself, and it
    // succeeds on the dangling link where stat would fail.
    ASSERT_EQ(::lstat(QFile::encodeName(store.path()).constData(), &before), 0);

    // A call that returns normally is a failure; the kind and the message phrase must both match
    // the row.
    const auto expectRefused = [&](const std::function<void()>& access) {
        try {
            access();
            ADD_FAILURE() << "no error";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), GetParam().kind) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().advice))) << error.message().toStdString();
        }
    };
    // A dangling link is reported at start; everything else is present and left to the load.
    if (GetParam().kind == StoreError::Kind::LinkMissing)
        expectRefused([&] { store.createIfMissing(); });
    else
        store.createIfMissing();
    // Loading is where every kind of odd file must be refused, even one that start let through.
    expectRefused([&] { open_diary_book(store); });

    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(store.path()).constData(), &after), 0);
    // Same inode and mode after the refusal means the entry was neither replaced nor changed to
    // another type.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Exactly one entry in the folder means no temporary or substitute file was left beside the
    // odd one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 1);
}

// Test names come from each row's name field; the dangling link points at usb/data.xls inside the
// temporary folder, which never exists, and its message must name that target.
INSTANTIATE_TEST_SUITE_P(
    Store, OddDataFile,
    testing::Values(
        OddFile{"fifo", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); },
                StoreError::Kind::NotAFile, "普通のファイルではありません"},
        OddFile{"link_to_dev_zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
                StoreError::Kind::NotAFile, "普通のファイルではありません"},
        OddFile{"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, StoreError::Kind::NotAFile,
                "フォルダーの名前を変える"},
        OddFile{"dangling_link",
                [](const QString& p) { ASSERT_TRUE(QFile::link(QFileInfo(p).dir().filePath("usb/data.xls"), p)); },
                StoreError::Kind::LinkMissing, "usb/data.xls"}),
    [](const testing::TestParamInfo<OddFile>& param) { return std::string(param.param.name); });

TEST(OddDataFile, AFileThatBecomesSpecialIsNotReplacedBySave)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    store.createIfMissing();
    DiaryBook book = open_diary_book(store);
    book.write_cell(2, 2, QStringLiteral("始業式"));
    // The file is swapped for a FIFO after the load, so the save must check the target again
    // rather than trust what the load saw.
    ASSERT_TRUE(QFile::remove(store.path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(store.path()).constData(), 0644), 0);
    try {
        book.save_diary_book();
        FAIL() << "a FIFO was replaced";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::NotAFile);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(store.path()).constData(), &st), 0);
    // Still a FIFO after the refused save: the save did not rename a new file over it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(RegularFile, IsReadUpToTheLimitAndNoFurther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100000, 'x'));
    file.close();
    // A limit equal to the file size reads the whole file; one byte less throws TooLarge, so the
    // limit is inclusive.
    EXPECT_EQ(readRegularFile(path, 100000).size(), 100000);
    try {
        readRegularFile(path, 99999);
        FAIL() << "read past the limit";
    } catch (const FileReadError& error) {
        EXPECT_EQ(error.kind(), FileReadError::Kind::TooLarge);
    }
}

// Another user's file (mode 0644) in a folder everyone may write: the folder would allow the
// rename, the file's own permission does not. Needs root to make the other user's file.
TEST(Permissions, AnotherUsersFileIsNotReplaced)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    QTemporaryDir dir;
    // World-writable folder, so the child user could create and rename entries in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    DiaryStore store(dir.path());
    store.createIfMissing();
    // The data file stays owned by root, readable but not writable by anyone else.
    ASSERT_EQ(::chmod(QFile::encodeName(store.path()).constData(), 0644), 0);
    const QByteArray before = readAll(store.path());

    // The store runs as "nobody" in a child process; its exit code tells what happened.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child uses _exit so gtest and at-exit handlers do not run twice; exit 10 means it could
    // not drop to the other user, 11 means a different error or message.
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        try {
            DiaryBook book = open_diary_book(store);
            book.write_cell(2, 2, QStringLiteral("上書き"));
            book.save_diary_book();
        } catch (const StoreError& error) {
            const bool explained = error.message().contains(QStringLiteral("ほかの利用者"));
            ::_exit(error.kind() == StoreError::Kind::NotWritable && explained ? 0 : 11);
        }
        ::_exit(12); // stored: the fault
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal would have no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Same content and owner still root: no file belonging to the child's user took its place.
    EXPECT_EQ(readAll(store.path()), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

} // namespace
