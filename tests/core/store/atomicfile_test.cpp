/*
 * Tests replaceFileAtomically, which writes the given bytes over a path and throws SaveFailure
 * naming the failed SaveStep and its errno. The successful cases check that the new bytes land,
 * that the mode bits are kept, that a symlink stays a link while its target changes, and that a
 * missing file is created. The failure cases inject an error at each step through the optional
 * hook. They check that the old content survives and no extra file is left in the folder, except
 * after a SyncFolder failure, when the rename has already happened.
 */
#include "core/store/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace corvelle::store;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker text on a failed open keeps an unreadable file from matching an expected empty
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xls");
    writeFile(path, "old");
    // A mode other than the usual default, so a replacement that kept the temporary file's own
    // mode would be caught.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);

    replaceFileAtomically(path, "new content");

    EXPECT_EQ(readAll(path), "new content");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 drops the file-type bits and leaves the permission, setuid, setgid and
    // sticky bits for comparison.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Listing hidden files too shows that no temporary file is left next to the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.xls"});
}

TEST(AtomicFile, ReplacesTheFileALinkPointsTo)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("synced/data.xls");
    ASSERT_TRUE(QDir(dir.path()).mkpath("synced"));
    writeFile(target, "old");
    const QString link = dir.filePath("data.xls");
    ASSERT_TRUE(QFile::link(target, link));

    replaceFileAtomically(link, "new");

    // The link must still be a symlink rather than a regular file put in its place.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), "new");
}

TEST(AtomicFile, CreatesAMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xls");
    replaceFileAtomically(path, "first");
    EXPECT_EQ(readAll(path), "first");
}

TEST(AtomicFile, RefusesAReadOnlyFileEvenForRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xls");
    writeFile(path, "keep me");
    // Root could still open this file for writing, so the test expects the refusal at CheckTarget
    // from the mode bits, with EACCES.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    try {
        replaceFileAtomically(path, "overwritten");
        FAIL() << "a read-only file was replaced";
    } catch (const SaveFailure& failure) {
        EXPECT_EQ(failure.step(), SaveStep::CheckTarget);
        EXPECT_EQ(failure.error(), EACCES);
    }
    EXPECT_EQ(readAll(path), "keep me");
}

class FailingStep : public testing::TestWithParam<std::pair<SaveStep, int>> {};

TEST_P(FailingStep, LeavesTheOldFileAndNoTemporary)
{
    const auto [step, error] = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("data.xls");
    writeFile(path, "the teacher's diary");
    try {
        // The hook is called with each step and returns the chosen errno at the matching step and
        // 0 at the others. Init-captures copy the structured bindings into the lambda.
        replaceFileAtomically(path, QByteArray(100000, 'x'), [step = step, error = error](SaveStep at) { return at == step ? error : 0; });
        FAIL() << "the failure was not reported";
    } catch (const SaveFailure& failure) {
        EXPECT_EQ(failure.step(), step);
        EXPECT_EQ(failure.error(), error);
    }
    // After the rename only the folder's durability is unconfirmed.
    const QByteArray expected = step == SaveStep::SyncFolder ? QByteArray(100000, 'x') : QByteArray("the teacher's diary");
    // Only a SyncFolder failure comes after the rename, so only there the new 100000 bytes are
    // expected in place.
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.xls"});
}

// Each step is paired with an errno that step could plausibly meet, from EIO to EXDEV.
INSTANTIATE_TEST_SUITE_P(Steps, FailingStep,
                         testing::Values(std::pair{SaveStep::CheckTarget, EIO}, std::pair{SaveStep::CreateTemporary, EACCES},
                                         std::pair{SaveStep::Write, ENOSPC}, std::pair{SaveStep::Sync, EIO},
                                         std::pair{SaveStep::Rename, EXDEV}, std::pair{SaveStep::SyncFolder, EIO}));

TEST(AtomicFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    // The target's folder does not exist, so the save must throw rather than create folders.
    EXPECT_THROW(replaceFileAtomically(dir.filePath("no/such/folder/data.xls"), "x"), SaveFailure);
}

} // namespace
