#include "core/store/backup.h"
#include "core/store/diarybook.h"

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
    const QString april1 = dir.filePath("backup/data-2002-20020401.xls");
    EXPECT_EQ(readAll(april1), blank);
    store(diary, "second"); // the same day: the morning's copy stays
    EXPECT_EQ(readAll(april1), blank);
    const QByteArray evening = readAll(diary.path());

    today = today.addDays(1);
    store(diary, "third");
    EXPECT_EQ(readAll(dir.filePath("backup/data-2002-20020402.xls")), evening);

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
    EXPECT_TRUE(QFile::exists(dir.filePath("backup/data-2002-20020403.xls")));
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
    EXPECT_TRUE(files.contains("data-2002-20020401.xls"));
    EXPECT_TRUE(files.contains("data-2002-20020501.xls"));
    EXPECT_FALSE(files.contains("data-2002-20020402.xls"));
    EXPECT_FALSE(files.contains("data-2002-20020506.xls"));
    EXPECT_TRUE(files.contains("data-2002-20020507.xls"));
    EXPECT_EQ(files.size(), 2 + 14 + 1);
}

// A diary laid out for `startYear`: its first day's row holds April 1 of that year.
void layOut(const DiaryStore& diary, int startYear)
{
    diary.createIfMissing([&](DiaryBook& book) { book.write_date(2, 1, QDate(startYear, 4, 1)); });
}

// After a switch data.xls holds another year: each year's copies are named with that year and
// kept apart, so that restoring one never puts another year over the year in use.
TEST(Backup, EachYearHasItsOwnCopies)
{
    QTemporaryDir dir;
    DiaryStore inUse(dir.path());
    QDate today(2026, 12, 10);
    inUse.setClock([&] { return today; });
    layOut(inUse, 2026);
    store(inUse, "2026年度");
    EXPECT_TRUE(QFile::exists(dir.filePath("backup/data-2026-20261210.xls")));

    // The next day data.xls holds 2025 (switched back); 2026 is kept as data-2026.xls.
    ASSERT_TRUE(QFile::rename(inUse.path(), dir.filePath("data-2026.xls")));
    layOut(inUse, 2025);
    today = today.addDays(1);
    store(inUse, "2025年度");
    DiaryStore kept(dir.path(), "data-2026.xls");
    kept.setClock([&] { return today; });
    store(kept, "2026年度、また");

    const QStringList files = QDir(dir.filePath("backup")).entryList(QDir::Files);
    EXPECT_EQ(files, (QStringList{"data-2025-20261211.xls", "data-2026-20261210.xls", "data-2026-20261211.xls"}));
    DiaryBook copy = open_diary_book(DiaryStore(dir.filePath("backup"), "data-2025-20261211.xls"));
    EXPECT_EQ(copy.read_date(2, 1), QDate(2025, 4, 1));
}

TEST(Backup, RotationIsPerYearAndLeavesCopiesWithoutAYear)
{
    QTemporaryDir dir;
    DiaryStore diary(dir.path());
    QDate today(2026, 4, 1);
    diary.setClock([&] { return today; });
    layOut(diary, 2026);
    ASSERT_TRUE(QDir(dir.path()).mkpath("backup"));
    // An earlier version's copies, and another year's: none of them goes.
    QStringList others{"data-20250401.xls", "data-20250402.xls"};
    for (int i = 0; i < 40; ++i)
        others << QStringLiteral("data-2025-%1.xls").arg(QDate(2025, 4, 1).addDays(i).toString("yyyyMMdd"));
    for (const QString& name : others) {
        QFile file(dir.filePath("backup/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (int i = 0; i < 20; ++i, today = today.addDays(1))
        store(diary, QString::number(i));
    const QStringList files = QDir(dir.filePath("backup")).entryList(QDir::Files);
    for (const QString& name : others)
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    // 2026: the first of April and the newest 14.
    EXPECT_EQ(files.size() - others.size(), 1 + 14);
    EXPECT_TRUE(files.contains("data-2026-20260401.xls"));
    EXPECT_FALSE(files.contains("data-2026-20260402.xls"));
}

// A store refused for permission makes no copy and tells of no backup: only the refusal.
TEST(Backup, AStoreRefusedForPermissionMakesNoCopy)
{
    QTemporaryDir dir;
    DiaryStore diary(dir.path());
    QStringList told;
    diary.setWarningHandler([&](const QString& text) { told << text; });
    diary.createIfMissing();
    ASSERT_EQ(::chmod(QFile::encodeName(diary.path()).constData(), 0444), 0);
    try {
        store(diary, "refused");
        ADD_FAILURE() << "stored into a read-only file";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::NotWritable);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("backup")));
    EXPECT_TRUE(told.isEmpty());
}

TEST(Backup, YearOfAWorkbook)
{
    EXPECT_EQ(backupYear(QDate(2026, 4, 1)), 2026);
    EXPECT_EQ(backupYear(QDate(2027, 3, 31)), 2026);
    EXPECT_EQ(backupYear(std::nullopt), 2002);
    EXPECT_EQ(backupYear(QDate(1990, 4, 1)), 2002);
}

} // namespace
