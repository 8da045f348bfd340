// What the teacher reads when data.xls fails: said once, in terms of this system, with the
// file's path on a line of its own.

#include "core/diary/failure.h"
#include "core/store/diarybook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace corvelle;
using store::StoreError;

namespace {

// Runs the access and returns the StoreError it throws. If nothing is thrown, it records a
// non-fatal failure and returns an Injected error with no message, so the caller's check on the
// kind still runs and fails.
StoreError failureOf(const std::function<void()>& access)
{
    try {
        access();
    } catch (const StoreError& error) {
        return error;
    }
    ADD_FAILURE() << "the access did not fail";
    return StoreError(StoreError::Kind::Injected, {});
}

// ASSERT_TRUE returns only from this helper, so a failed open stops the write but lets the calling
// test go on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A folder whose path is longer than a message box is wide, with no space to break at.
QString longFolder(const QTemporaryDir& dir)
{
    // The repeated folder name has no space, so the path cannot wrap and must stand on its own
    // line.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("とても長い名前のフォルダー_").repeated(4) + "/nikki_and_data");
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(FailureText, ADamagedFileAtStartSaysNothingWasWrittenOnce)
{
    QTemporaryDir dir;
    const store::DiaryStore store(longFolder(dir));
    // 4096 bytes of 'x' at the diary's path are no workbook, so opening it throws NotWorkbook.
    writeFile(store.path(), QByteArray(4096, 'x'));
    const StoreError error = failureOf([&] { store::open_diary_book(store); });
    EXPECT_EQ(error.kind(), StoreError::Kind::NotWorkbook);
    const QString text = diary::failureText(diary::Action::Open, error);
    // The count must be exactly one, so failureText must not repeat a sentence the error's own
    // message already holds.
    EXPECT_EQ(text.count(QStringLiteral("何も書き込んでいません")), 1) << text.toStdString();
    // The path must sit alone on its line, between newlines, however long it is.
    EXPECT_TRUE(text.contains(QStringLiteral("\n「%1」\n").arg(store.path()))) << text.toStdString();
}

TEST(FailureText, AMissingFileAtStartStillSaysNothingWasWritten)
{
    // A Missing error is built directly, because no file is needed to make one.
    const StoreError error(StoreError::Kind::Missing, QStringLiteral("日記のファイルが見つかりません。"));
    const QString text = diary::failureText(diary::Action::Open, error);
    EXPECT_EQ(text.count(QStringLiteral("何も書き込んでいません")), 1) << text.toStdString();
}

TEST(FailureText, AReadOnlyFileSaysWhatToDoHere)
{
    QTemporaryDir dir;
    const store::DiaryStore store(longFolder(dir));
    store.createIfMissing();
    ASSERT_EQ(::chmod(QFile::encodeName(store.path()).constData(), 0444), 0);
    // The lambda covers open, write and save, so the test passes whichever of them fails.
    const StoreError error = failureOf([&] {
        store::DiaryBook book = store::open_diary_book(store);
        book.write_cell(2, 2, QStringLiteral("書けない"));
        book.save_diary_book();
    });
    EXPECT_EQ(error.kind(), StoreError::Kind::NotWritable);
    // This checks the store's own message, not failureText.
    const QString text = error.message();
    EXPECT_FALSE(text.contains(QStringLiteral("読み取り専用を解除"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("アクセス権"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("書き込み"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n「%1」\n").arg(store.path()))) << text.toStdString();
}
