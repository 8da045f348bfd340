#include "store/backup.h"
#include "store/diarybook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvelle::store;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void store(const DiaryStore& diary, const QString& text)
{
    DiaryBook book = open_diary_book(diary);
    book.write_cell(2, 2, text);
    book.save_diary_book();
}

QList<QDate> days(QDate first, int count, int step = 1)
{
    QList<QDate> out;
    for (int i = 0; i < count; ++i)
        out.append(first.addDays(i * step));
    return out;
}

TEST(Backup, TheDaysFirstSaveKeepsTheFileAsItWas)
{
    QTemporaryDir dir;
    DiaryStore diary(dir.path());
    QDate today(2002, 4, 1);
    diary.setClock([&] { return today; });
    diary.createIfMissing();
    const QByteArray blank = readAll(diary.path());

    store(diary, "first");
    const QString april1 = dir.filePath("backup/data-20020401.xls");
    EXPECT_EQ(readAll(april1), blank);
    store(diary, "second"); // the same day: the morning's copy stays
    EXPECT_EQ(readAll(april1), blank);
    const QByteArray evening = readAll(diary.path());

    today = today.addDays(1);
    store(diary, "third");
    EXPECT_EQ(readAll(dir.filePath("backup/data-20020402.xls")), evening);

    // Restoring: with the program closed, a backup copied over data.xls.
    ASSERT_TRUE(QFile::remove(diary.path()));
    ASSERT_TRUE(QFile::copy(april1, diary.path()));
    DiaryBook book = open_diary_book(diary);
    EXPECT_EQ(book.read_cell(2, 2), QString());
}

TEST(Backup, AFailedCopyIsToldOnceAndTheSaveGoesOn)
{
    QTemporaryDir dir;
    DiaryStore diary(dir.path());
    QDate today(2002, 4, 1);
    diary.setClock([&] { return today; });
    QStringList told;
    diary.setWarningHandler([&](const QString& text) { told << text; });
    diary.createIfMissing();
    // A file where the folder should be: no copy can be made.
    QFile blocker(dir.filePath("backup"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    store(diary, "one");
    today = today.addDays(1);
    store(diary, "two");
    EXPECT_EQ(open_diary_book(diary).read_cell(2, 2), "two");
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("バックアップ")));
    EXPECT_TRUE(told[0].contains(QStringLiteral("保存はこのまま続けます")));

    // Once copies can be made again, a later failure is told again.
    ASSERT_TRUE(QFile::remove(dir.filePath("backup")));
    today = today.addDays(1);
    store(diary, "three");
    EXPECT_TRUE(QFile::exists(dir.filePath("backup/data-20020403.xls")));
    EXPECT_EQ(told.size(), 1);
}

struct Retention {
    const char* name;
    QList<QDate> have;
    QList<QDate> keep;
};

class BackupRetention : public testing::TestWithParam<Retention> {};

TEST_P(BackupRetention, KeepsTheNewestFourteenAndTheFirstOfEachMonthUpToThirty)
{
    QList<QDate> keep = backupsToKeep(GetParam().have);
    EXPECT_EQ(keep, GetParam().keep);
    EXPECT_LE(keep.size(), kMaxBackups);
}

INSTANTIATE_TEST_SUITE_P(
    Store, BackupRetention,
    testing::Values(
        Retention{"few", days(QDate(2002, 4, 1), 5), days(QDate(2002, 4, 1), 5)},
        // 50 days from April 1: the first of April, the first of May, the newest 14.
        Retention{"fifty_days", days(QDate(2002, 4, 1), 50),
                  QList<QDate>{QDate(2002, 4, 1), QDate(2002, 5, 1)} + days(QDate(2002, 5, 7), 14)},
        // 40 days: the first of May is among the newest 14.
        Retention{"forty_days", days(QDate(2002, 4, 1), 40), QList<QDate>{QDate(2002, 4, 1)} + days(QDate(2002, 4, 27), 14)},
        // A school year of daily copies: the first of each of its 12 months and the last 14 days.
        Retention{"school_year", days(QDate(2002, 4, 1), 365),
                  [] {
                      QList<QDate> firsts;
                      for (int m = 0; m < 12; ++m)
                          firsts.append(QDate(2002, 4, 1).addMonths(m));
                      return firsts;
                  }() + days(QDate(2003, 3, 18), 14)},
        // Three years of daily copies: 36 firsts and 14 days are too many; the 16 newest
        // firsts (December 2003 to March 2005) stay with the last 14 days.
        Retention{"three_years", days(QDate(2002, 4, 1), 1096),
                  [] {
                      QList<QDate> firsts;
                      for (int m = 0; m < 16; ++m)
                          firsts.append(QDate(2003, 12, 1).addMonths(m));
                      return firsts;
                  }() + days(QDate(2005, 3, 18), 14)}),
    [](const testing::TestParamInfo<Retention>& param) { return std::string(param.param.name); });

TEST(Backup, PrunesOnlyItsOwnCopies)
{
    QTemporaryDir dir;
    DiaryStore diary(dir.path());
    QDate today(2002, 4, 1);
    diary.setClock([&] { return today; });
    diary.createIfMissing();
    ASSERT_TRUE(QDir(dir.path()).mkpath("backup"));
    QFile mine(dir.filePath("backup/my-notes.xls"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    for (int i = 0; i < 50; ++i, today = today.addDays(1))
        store(diary, QString::number(i));
    QStringList files = QDir(dir.filePath("backup")).entryList(QDir::Files);
    EXPECT_TRUE(files.contains("my-notes.xls"));
    EXPECT_TRUE(files.contains("data-20020401.xls"));
    EXPECT_TRUE(files.contains("data-20020501.xls"));
    EXPECT_FALSE(files.contains("data-20020402.xls"));
    EXPECT_FALSE(files.contains("data-20020506.xls"));
    EXPECT_TRUE(files.contains("data-20020507.xls"));
    EXPECT_EQ(files.size(), 2 + 14 + 1);
}

} // namespace
