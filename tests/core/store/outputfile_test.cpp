// The one way files the program makes are written: every target a folder may hold (the shared
// table of tests/support/outputtargets.h), a write cut short by a full disk, and the program's
// own files beside the diary.

#include "core/store/outputfile.h"
#include "support/outputtargets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cctype>
#include <cerrno>
#include <sys/stat.h>

using namespace corvelle::store;
using corvelle::test::OutputFolders;
using corvelle::test::OutputTarget;

namespace corvelle::test {
void PrintTo(const OutputTarget& target, std::ostream* out) { *out << target.name; }
} // namespace corvelle::test

namespace {

const QByteArray kBytes = "the new file's content\n";

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The names in a folder, hidden ones too: a temporary file left behind shows here.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class OutputTargets : public testing::TestWithParam<OutputTarget> {};

// The check a window makes when its file dialog returns and the write itself agree, and a
// refusal changes nothing anywhere: not the target, not the file a link points to, not the
// diary's files.
TEST_P(OutputTargets, AreRefusedOrWrittenWhole)
{
    const OutputTarget& target = GetParam();
    OutputFolders folders;
    const QString path = target.make(folders);
    const QByteArray before = folders.picture();
    const QByteArray there = OutputFolders::what(path);
    const QStringList handIn = namesIn(folders.handIn());

    std::optional<OutputFileError::Kind> checked;
    try {
        checkOutputFile(path, folders.diary());
    } catch (const OutputFileError& error) {
        checked = error.kind();
    }
    std::optional<OutputFileError::Kind> written;
    try {
        writeOutputFile(path, kBytes, folders.diary());
    } catch (const OutputFileError& error) {
        written = error.kind();
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_EQ(checked, target.refusal);
    EXPECT_EQ(written, target.refusal);
    if (target.refusal) {
        EXPECT_EQ(folders.picture(), before);
        EXPECT_EQ(OutputFolders::what(path), there);
    } else {
        EXPECT_EQ(OutputFolders::what(path), "file " + kBytes);
        EXPECT_EQ(namesIn(folders.handIn()).size(), handIn.size() + (there == "nothing" && path.startsWith(folders.handIn())));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutputTargets, testing::ValuesIn(corvelle::test::outputTargets()),
                         [](const testing::TestParamInfo<OutputTarget>& row) {
                             std::string name;
                             for (const char c : std::string(row.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(OutputFile, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheUmasks)
{
    OutputFolders folders;
    const QString existing = folders.inHandIn(QStringLiteral("old.csv"));
    OutputFolders::put(existing, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0640), 0);
    writeOutputFile(existing, kBytes, folders.diary());
    EXPECT_EQ(modeOf(existing), 0640u);

    const mode_t umask = ::umask(027);
    const QString fresh = folders.inHandIn(QStringLiteral("new.csv"));
    writeOutputFile(fresh, kBytes, folders.diary());
    ::umask(umask);
    EXPECT_EQ(modeOf(fresh), 0640u);
}

TEST(OutputFile, RefusesAReadOnlyFileEvenForRoot)
{
    OutputFolders folders;
    const QString path = folders.inHandIn(QStringLiteral("kept.csv"));
    OutputFolders::put(path, "keep me");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    try {
        writeOutputFile(path, kBytes, folders.diary());
        FAIL() << "a read-only file was replaced";
    } catch (const OutputFileError& error) {
        EXPECT_EQ(error.kind(), OutputFileError::Kind::Denied);
    }
    EXPECT_EQ(OutputFolders::what(path), "file keep me");
}

// A full disk (the disk takes `room` bytes, then refuses) or a step that fails: the write fails
// with the kind a message is chosen by, the old file stays whole and nothing is left beside it.
struct Fault {
    const char* name;
    OutputFaults faults;
    OutputFileError::Kind kind;
};
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class OutputFaultsTest : public testing::TestWithParam<Fault> {};

TEST_P(OutputFaultsTest, LeaveTheOldFileWhole)
{
    OutputFolders folders;
    const QString path = folders.inHandIn(QStringLiteral("export.csv"));
    OutputFolders::put(path, "last export");
    try {
        writeOutputFile(path, kBytes, folders.diary(), GetParam().faults);
        FAIL() << "a write that failed was committed";
    } catch (const OutputFileError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
    }
    EXPECT_EQ(OutputFolders::what(path), "file last export");
    EXPECT_EQ(namesIn(folders.handIn()), QStringList{QStringLiteral("export.csv")});
}

SaveFaults failing(SaveStep at, int error)
{
    return [at, error](SaveStep step) { return step == at ? error : 0; };
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFaultsTest,
    testing::Values(Fault{"fullAtOnce", {0, {}}, OutputFileError::Kind::DiskFull},
                    Fault{"fullAfterFiveBytes", {5, {}}, OutputFileError::Kind::DiskFull},
                    Fault{"fullBeforeTheLastByte", {kBytes.size() - 1, {}}, OutputFileError::Kind::DiskFull},
                    Fault{"quotaAtTheStart", {std::nullopt, failing(SaveStep::CreateTemporary, EDQUOT)}, OutputFileError::Kind::DiskFull},
                    Fault{"syncFails", {std::nullopt, failing(SaveStep::Sync, EIO)}, OutputFileError::Kind::Failed},
                    Fault{"renameFails", {std::nullopt, failing(SaveStep::Rename, EXDEV)}, OutputFileError::Kind::Failed}),
    [](const testing::TestParamInfo<Fault>& row) { return std::string(row.param.name); });

// The program's own files beside the diary (the journal, a copy in backup/) are written the
// same way, with the permissions asked for, and never through a link either.
TEST(OutputFile, TheProgramsOwnFilesTakeTheirModeAndNeverFollowALink)
{
    OutputFolders folders;
    const QString journal = folders.inDiary(QStringLiteral(".data.xls.recovery"));
    ASSERT_EQ(::chmod(QFile::encodeName(journal).constData(), 0644), 0);
    writeOwnFile(journal, kBytes, 0600);
    EXPECT_EQ(OutputFolders::what(journal), "file " + kBytes);
    EXPECT_EQ(modeOf(journal), 0600u);

    const QString copy = folders.inDiary(QStringLiteral("backup/recovery-20260601-080000.txt"));
    writeOwnFile(copy, kBytes, 0640);
    EXPECT_EQ(modeOf(copy), 0640u);

    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_TRUE(QFile::link(QDir(folders.outside()).filePath(QStringLiteral("keep.txt")), journal));
    const QByteArray before = folders.picture();
    EXPECT_THROW(writeOwnFile(journal, kBytes, 0600), OutputFileError);
    EXPECT_EQ(folders.picture(), before);
}

} // namespace
