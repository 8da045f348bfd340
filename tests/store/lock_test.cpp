#include "store/diarybook.h"
#include "store/lock.h"

#include "child.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(OfficeLock, FieldsRoundTripWithTheirEscapes)
{
    const OfficeLock lock{"山田, 花子; \\先生", "pc-01", "hanako", "01.04.2002 08:30", "file:///profiles/hanako/.config"};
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
    const char* user;    // named in the message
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
    EXPECT_TRUE(error->message().contains(QString::fromUtf8(holder.user))) << error->message().toStdString();
    EXPECT_TRUE(error->message().contains(QStringLiteral("閉じて"))) << error->message().toStdString();
    EXPECT_EQ(readAll(store.path()), before);
}

QByteArray officeLockFrom(const QString& name, const QString& host)
{
    return composeOfficeLock({name, host, "hanako", "01.04.2002 08:30", "file:///profiles/hanako/.config/libreoffice/4"});
}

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
        Holder{"unreadable_libreoffice_lock", ".~lock.data.xls#", [] { return QByteArray("garbage"); }, true,
               "LibreOffice", "不明"},
        Holder{"owner_file", "~$data.xls", [] { return ownerFile("hanako"); }, true, "Excel", "hanako"},
        Holder{"stale_libreoffice_here", ".~lock.data.xls#",
               [] { return officeLockFrom("山田花子", QSysInfo::machineHostName()); }, false, "", ""},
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
    writeFile(dir.filePath("backup/.data-20020401.xls.q1w2e3"), "cut short");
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
        EXPECT_FALSE(written->user.isEmpty());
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

TEST(DiaryLock, KeepsTheLockOfALiveSpreadsheetProgram)
{
    QTemporaryDir dir;
    const QString officePath = dir.filePath(".~lock.data.xls#");
    const QByteArray theirs = officeLockFrom("山田花子", "staffroom-pc");
    writeFile(officePath, theirs);
    {
        auto lock = DiaryLock::acquire(dir.path());
        EXPECT_EQ(readAll(officePath), theirs);
    }
    EXPECT_EQ(readAll(officePath), theirs);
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
#endif

} // namespace
