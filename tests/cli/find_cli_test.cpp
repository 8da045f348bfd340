// `corvelle --find` as a script runs it: a diary of 2026 in data.xls and one of 2024 kept beside
// it, a word written in one width on each, looked for in both widths, and both workbooks left
// exactly as they were.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "support/command.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace corvelle;

namespace {

// Exit status, standard output split into non-empty lines, and standard error; status stays −1
// when nothing filled it.
struct Outcome {
    int status = -1;
    QStringList lines;
    QString err;
};

// The SHA-256 of the contents and the modification time, so a rewrite with identical bytes still
// shows as a change.
struct FileState {
    QByteArray digest;
    QDateTime modified;
    friend bool operator==(const FileState&, const FileState&) = default;
};

class FindCommand : public testing::Test {
protected:
    // Creates the year's diary only if it is missing, so later calls on the same file add days to
    // it.
    static void write(const store::DiaryStore& store, int startYear, QDate date, const diary::DayEntry& day)
    {
        const diary::SchoolYear year = diary::SchoolYear::starting(startYear);
        diary::createDiaryIfMissing(store, year);
        diary::Diary(store, year).writeDay(date, day);
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && config.isValid());
        // 2024, kept as data-2024.xls: the word in full width in the schedule, and a near miss.
        diary::DayEntry old;
        old.schedule = QStringLiteral("遠足　ＰＣ室集合");
        write(store::DiaryStore(dir.path(), diary::yearFileName(2024)), 2024, QDate(2024, 5, 10), old);
        // Each field holds part of the searched word but not the whole word, so this day must
        // never be listed, in either year.
        diary::DayEntry near;
        near.schedule = QStringLiteral("PC教室");
        near.impressions = QStringLiteral("室内");
        write(store::DiaryStore(dir.path(), diary::yearFileName(2024)), 2024, QDate(2024, 5, 13), near);
        // 2026 in data.xls: the word in half width and small letters, in a lesson's content.
        diary::DayEntry now;
        // Index 2 appears as the third lesson's field in the expected k2026 line.
        now.contents[2] = QStringLiteral("pc室でタイピング");
        write(store::DiaryStore(dir.path()), 2026, QDate(2026, 6, 2), now);
        write(store::DiaryStore(dir.path()), 2026, QDate(2026, 6, 3), near);
    }

    FileState state(const QString& name) const
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile file(path);
        // An unreadable file gives an empty digest, which the test asserts against before relying
        // on it.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return {QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), QFileInfo(path).lastModified()};
    }

    Outcome run(const QStringList& args) const
    {
        const test::CommandRun r = test::runCommand(QStringLiteral(CORVELLE_PROGRAM), args, config.path());
        // SkipEmptyParts drops the empty piece after the final newline, so lines hold only printed
        // results.
        return {r.status, QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), r.err};
    }

    QTemporaryDir dir;
    QTemporaryDir config;
};

// A found day prints as date, field and full text, separated by tabs.
const QString k2026 = QStringLiteral("2026-06-02\t内容3\tpc室でタイピング");
const QString k2024 = QStringLiteral("2024-05-10\t予定\t遠足　ＰＣ室集合");

TEST_F(FindCommand, FindsTheWordInEitherWidthInTheYearOrInAllYearsAndWritesNothing)
{
    const auto listing = [this] {
        // Hidden entries and the backup folder are listed too, so any file the search writes,
        // hidden or a backup, changes the listing.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               + QDir(dir.path() + QStringLiteral("/backup")).entryList(QDir::Files);
    };
    const QStringList files = listing();
    const FileState data = state(QStringLiteral("data.xls"));
    const FileState kept = state(QStringLiteral("data-2024.xls"));
    ASSERT_FALSE(data.digest.isEmpty());
    ASSERT_FALSE(kept.digest.isEmpty());
    // The same word in half width, full width and small full-width letters must give the same
    // hits.
    for (const QString& word : {QStringLiteral("PC室"), QStringLiteral("ＰＣ室"), QStringLiteral("ｐｃ室")}) {
        SCOPED_TRACE(word.toStdString());
        Outcome r = run({QStringLiteral("--find"), word, QStringLiteral("--data-dir"), dir.path()});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.lines, QStringList{k2026});
        // The options come in another order here, with --all-years last, so their order must not
        // matter.
        r = run({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--find"), word, QStringLiteral("--all-years")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // The year in use comes before the kept year.
        EXPECT_EQ(r.lines, (QStringList{k2026, k2024}));
    }
    EXPECT_EQ(state(QStringLiteral("data.xls")), data);
    EXPECT_EQ(state(QStringLiteral("data-2024.xls")), kept);
    // No file appeared or disappeared in the folder or its backups.
    EXPECT_EQ(listing(), files);
}

TEST_F(FindCommand, NothingFoundIsStatusOneWithAJapaneseLine)
{
    // 遠足 is only in 2024: not in the year in use.
    for (const QStringList& extra : {QStringList{}, QStringList{QStringLiteral("--all-years")}}) {
        // The first pass looks for a word present only in 2024 without --all-years. The second
        // looks for a word in no year at all.
        const QString word = extra.isEmpty() ? QStringLiteral("遠足") : QStringLiteral("運動会");
        const Outcome r = run(QStringList{QStringLiteral("--find"), word, QStringLiteral("--data-dir"), dir.path()} + extra);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.lines.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("「%1」は見つかりませんでした").arg(word))) << r.err.toStdString();
    }
}

// An empty word, a missing word, or --find together with --csv exits with 2.
TEST_F(FindCommand, RefusesWhatItCannotUse)
{
    for (const QStringList& args : {QStringList{QStringLiteral("--find"), QString()},
                                    QStringList{QStringLiteral("--find")},
                                    QStringList{QStringLiteral("--find"), QStringLiteral("x"), QStringLiteral("--csv"), QStringLiteral("-")}}) {
        const Outcome r = run(args + QStringList{QStringLiteral("--data-dir"), dir.path()});
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("検索できません"))) << r.err.toStdString();
    }
    // A folder with no diary is not made.
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("none"));
    // A folder that does not exist gives status 1 and is left uncreated.
    const Outcome r = run({QStringLiteral("--find"), QStringLiteral("x"), QStringLiteral("--data-dir"), missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("見つかりません")));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
