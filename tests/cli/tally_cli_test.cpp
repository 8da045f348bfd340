// `corvelle --tally` as a script runs it: no display, a hand-made data.xls, the exit status and
// the messages, and data.xls left exactly as it was (also while another Corvelle holds it).

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "core/store/lock.h"
#include "support/command.h"
#include "core/tally/settings.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace corvelle;

namespace {

struct Outcome {
    int status = -1;
    QByteArray out;
    QString err;
};

class TallyCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT inside SetUp stops the test before its body runs, so no test uses a folder that
        // could not be made.
        ASSERT_TRUE(dir.isValid() && config.isValid());
        const diary::SchoolYear year = diary::SchoolYear::starting(2023);
        const store::DiaryStore store(dir.path());
        diary::createDiaryIfMissing(store, year);
        const diary::Diary diary(store, year);
        diary::DayEntry day;
        // The subjects are chosen to test the counting. 国 counts 1 to 国語 and 国・算 counts half each
        // to 国語 and 算数, so 国語 gets 1.5 a day. The padded 数学, with a half-width space before and a
        // full-width space after, still counts as 数学. 技家 becomes 技術・家庭 and 英 becomes 外国語. All
        // seven make 7 lessons a day.
        day.subjects = {QStringLiteral("国"), QStringLiteral("国・算"), QStringLiteral("技家"), QStringLiteral("英"),
                        QStringLiteral(" 数学　"), QStringLiteral("総合"), QStringLiteral("学活")};
        // 3 April lands in the 4月 column and 29 February 2024 in the 2月 column of school year
        // 2023. Each figure therefore appears twice and totals double, e.g. 国語 1.5 + 1.5 = 3.
        diary.writeDay(QDate(2023, 4, 3), day);
        diary.writeDay(QDate(2024, 2, 29), day);
    }

    // Path of the diary the fixture made; every test compares this file's bytes before and after
    // the command runs.
    QString dataXls() const { return QDir(dir.path()).filePath(QStringLiteral("data.xls")); }
    // SHA-256 of the whole of data.xls. If the file cannot be opened it is an empty array, so a
    // test's before/after comparison shows whether the command changed any byte.
    QByteArray digest() const
    {
        QFile file(dataXls());
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                               : QByteArray();
    }

    // Each run starts with --tally, then the test's own arguments. The config folder is passed as
    // the program's config home, so no settings from the user's session reach the command.
    Outcome run(const QStringList& args) const
    {
        const test::CommandRun r =
            test::runCommand(QStringLiteral(CORVELLE_PROGRAM), QStringList{QStringLiteral("--tally")} + args, config.path());
        return {r.status, r.out, r.err};
    }

    // A fresh folder per test that holds data.xls, and nothing else unless a test adds it.
    QTemporaryDir dir;
    // Separate from dir so the program's settings never land beside the diary; the CSV test writes
    // its output here too.
    QTemporaryDir config;
};

TEST_F(TallyCommand, WritesTheTableWithHalvesAndTheStandardAndLeavesTheDiaryAlone)
{
    // Taken before the run, so any write by --tally, even one that restores the content, shows as
    // a changed digest only if the bytes differ.
    const QByteArray before = digest();
    const Outcome r = run({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--school"), QStringLiteral("中学校"),
                       QStringLiteral("--grade"), QStringLiteral("1")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, so lines.back() is the 合計 row.
    QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // The heading first, on standard output with the table: the year, the school and grade, today.
    const QString heading = lines.takeFirst();
    // The heading's date is today's, read from the test's own clock at the time of checking.
    EXPECT_TRUE(heading.startsWith(QStringLiteral("2023年度 中学校 1年 %1年%2月%3日現在 ")
                                       .arg(QDate::currentDate().year())
                                       .arg(QDate::currentDate().month())
                                       .arg(QDate::currentDate().day())))
        << heading.toStdString();
    // Twelve months from April to March, then 合計, the grade's 標準 and 過不足, which is 合計 minus 標準.
    EXPECT_EQ(lines.front(), QStringLiteral("教科\t4月\t5月\t6月\t7月\t8月\t9月\t10月\t11月\t12月\t1月\t2月\t3月\t合計\t標準\t過不足"));
    // 中学校 1年 has 標準 140 for 国語, so 3 − 140 = −137.
    EXPECT_TRUE(lines.contains(QStringLiteral("国語\t1.5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1.5\t0\t3\t140\t-137")));
    EXPECT_TRUE(lines.contains(QStringLiteral("数学\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t2\t140\t-138")));
    EXPECT_TRUE(lines.contains(QStringLiteral("技術・家庭\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t2\t70\t-68")));
    EXPECT_TRUE(lines.contains(QStringLiteral("外国語\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t2\t140\t-138")));
    // 算数 has no junior-high standard: 標準 reads 標準外 and 過不足 is left empty.
    EXPECT_TRUE(lines.contains(QStringLiteral("算数\t0.5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0.5\t0\t1\t標準外\t")));
    // 7 lessons on each of two days make 14. Against 1015 that gives 14 − 1015 = −1001.
    EXPECT_EQ(lines.back(), QStringLiteral("合計\t7\t0\t0\t0\t0\t0\t0\t0\t0\t0\t7\t0\t14\t1015\t-1001"));
    // The heading goes to standard output only, not also to standard error.
    EXPECT_FALSE(r.err.contains(QStringLiteral("2023年度"))) << r.err.toStdString();
    EXPECT_EQ(digest(), before);
    // Hidden files are listed too, so a lock, backup or temporary file left behind would fail
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.xls")});
}

TEST_F(TallyCommand, WritesCsvWithAByteOrderMarkToAFileOrStandardOutput)
{
    const QString out = QDir(config.path()).filePath(QStringLiteral("時数.csv"));
    // The short -d form, with no --school given; the heading below shows 小学校, the school used when
    // none is named.
    const Outcome toFile = run({QStringLiteral("-d"), dir.path(), QStringLiteral("--grade"), QStringLiteral("2"),
                            QStringLiteral("--csv"), out});
    ASSERT_EQ(toFile.status, 0) << toFile.err.toStdString();
    // With a file named, nothing goes to standard output.
    EXPECT_TRUE(toFile.out.isEmpty());
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // Its first line says what it counts, as the command's heading does.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" "2023年度 小学校 2年 ")) << csv.left(80).toStdString();
    // Lines end in CR LF; the 教科 header follows the heading's line end.
    EXPECT_TRUE(csv.contains("\r\n教科,4月,"));
    // For 小学校 2年, 国語's 標準 is 315, so 3 − 315 = −312. Here 算数 is within the standard.
    EXPECT_TRUE(csv.contains("\r\n国語,1.5,0,0,0,0,0,0,0,0,0,1.5,0,3,315,-312\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n算数,0.5,0,0,0,0,0,0,0,0,0,0.5,0,1,175,-174\r\n"));

    const Outcome toStdout = run({QStringLiteral("-d"), dir.path(), QStringLiteral("--grade"), QStringLiteral("2"),
                              QStringLiteral("--csv"), QStringLiteral("-")});
    ASSERT_EQ(toStdout.status, 0);
    // "-" writes the very same bytes to standard output, mark and CR LF included.
    EXPECT_EQ(toStdout.out, csv);
}

TEST_F(TallyCommand, RunsWhileAnotherCorvelleHoldsTheDiary)
{
    // The lock object is held until the test ends, so the command runs while the diary's lock is
    // taken.
    const auto lock = store::DiaryLock::acquire(dir.path());
    const QByteArray before = digest();
    const Outcome r = run({QStringLiteral("-d"), dir.path()});
    // EXPECT rather than ASSERT, so the digest is still compared when the status is wrong.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(digest(), before);
}

TEST_F(TallyCommand, CountsAnotherYearsFileWithoutSwitching)
{
    // 2022's diary beside data.xls (2023), with one lesson of 国語.
    const diary::SchoolYear old = diary::SchoolYear::starting(2022);
    // A second store in the same folder, writing to 2022's year file instead of data.xls.
    const store::DiaryStore parked(dir.path(), diary::yearFileName(2022));
    diary::createDiaryIfMissing(parked, old);
    diary::DayEntry day;
    day.subjects = {QStringLiteral("国")};
    // 9 May puts the lesson in the 5月 column.
    diary::Diary(parked, old).writeDay(QDate(2022, 5, 9), day);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    const QByteArray data = digest();

    const Outcome r = run({QStringLiteral("-d"), dir.path(), QStringLiteral("--school-year"), QStringLiteral("2022"),
                           QStringLiteral("--grade"), QStringLiteral("3")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // 小学校 3年's 国語 標準 is 245: 1 − 245 = −244. The surrounding newlines make this match a whole
    // line.
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("\n国語\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t245\t-244\n")))
        << r.out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).startsWith(QStringLiteral("2022年度 小学校 3年 "))) << r.out.toStdString();
    // Counting 2022 neither renames nor makes any file, so data.xls still holds 2023.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_EQ(digest(), data);

    // The year data.xls holds is counted from data.xls.
    const Outcome same = run({QStringLiteral("-d"), dir.path(), QStringLiteral("--school-year"), QStringLiteral("2023")});
    ASSERT_EQ(same.status, 0) << same.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(same.out).startsWith(QStringLiteral("2023年度")));
}

// The year's class kept in the diary is counted unless the command line names another; the
// 休業日 holding typed subjects are listed after the table (beside a CSV, on standard error).
TEST_F(TallyCommand, CountsTheYearsClassAndListsClosedDaysWithLessons)
{
    const store::DiaryStore store(dir.path());
    plan::YearPlan yearPlan;
    yearPlan.timetables.base.setSubject(1, 1, QStringLiteral("国語"));
    // A closed entry from 3 to 5 April named 臨時休業, which covers the first typed day.
    yearPlan.calendar.entries.append({QDate(2023, 4, 3), QDate(2023, 4, 5), plan::EntryKind::Closed, QStringLiteral("臨時休業"), 0, 0});
    plan::storePlan(store, yearPlan);
    // The grade kept in the diary, 中学校 2年, is what the run without --school or --grade must use.
    tally::storeYearGrade(store, {tally::SchoolType::JuniorHigh, 2});
    // Taken after the plan and grade are stored, so only the command's effect is compared.
    const QByteArray before = digest();

    const Outcome r = run({QStringLiteral("-d"), dir.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Empty parts are kept here, so the blank line before the closed-day list can be checked.
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("2023年度 中学校 2年 "))) << r.out.toStdString();
    // 中学校 2年's 数学 標準 is 105 and the month columns still add 1 + 1 = 2. In the later pairs only 1
    // is counted, since 3 April lies in the closed entry: 1 − 105 = −104.
    EXPECT_TRUE(lines.contains(QStringLiteral("数学\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t2\t105\t-103\t1\t-104\t1\t-104")))
        << r.out.toStdString();
    const qsizetype listed = lines.indexOf(QStringLiteral("休業日に教科が入っている日（実施にも見込みにも数えていません。日記から消してください）:"));
    // Greater than zero so that listed − 1 is a valid index.
    ASSERT_GT(listed, 0) << r.out.toStdString();
    EXPECT_TRUE(lines[listed - 1].isEmpty());
    // The Monday 3 April entry with its name and the seven typed periods; 29 February is outside
    // the closed range.
    EXPECT_EQ(lines[listed + 1], QStringLiteral("4月3日（月） 臨時休業 7時限"));
    // With the grade stored in the diary, nothing is said about the class on standard error.
    EXPECT_FALSE(r.err.contains(QStringLiteral("学級"))) << r.err.toStdString();

    // --school replaces the stored school while the grade, 2, still comes from the diary.
    const Outcome other = run({QStringLiteral("-d"), dir.path(), QStringLiteral("--school"), QStringLiteral("小学校"),
                               QStringLiteral("--csv"), QStringLiteral("-")});
    ASSERT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_TRUE(other.out.startsWith("\xEF\xBB\xBF" "2023年度 小学校 2年 ")) << other.out.left(80).toStdString();
    // With a CSV, the closed-day list stays out of the CSV and goes to standard error.
    EXPECT_FALSE(other.out.contains("臨時休業"));
    EXPECT_TRUE(other.err.contains(QStringLiteral("4月3日（月） 臨時休業 7時限"))) << other.err.toStdString();
    EXPECT_EQ(digest(), before);
}

TEST_F(TallyCommand, SaysInJapaneseAloneWhatIsWrongWithTheCommandLine)
{
    // An unknown option, an option missing its value and a stray value: each is refused with
    // status 2.
    for (const QStringList& args : {QStringList{"-d", dir.path(), "--grades", "1"}, QStringList{"-d", dir.path(), "--grade"},
                                    QStringList{"-d", dir.path(), "extra"}}) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        // Apart from the options and values as written, no word of English.
        // Qt's own notes about the session (QStandardPaths: …) are no message of the program.
        QString words = r.err;
        // MultilineOption lets ^ match at each line start, so every QStandardPaths note is
        // dropped, not just the first.
        words.remove(QRegularExpression(QStringLiteral("^QStandardPaths:[^\n]*\n"), QRegularExpression::MultilineOption));
        // The options, then each argument as written, are taken out. Any run of two or more Latin
        // letters left over is English the program wrote.
        words.remove(QRegularExpression(QStringLiteral("--[a-z-]+")));
        for (const QString& arg : args)
            words.remove(arg);
        EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("オプションが正しくありません"))) << r.err.toStdString();
    }
}

TEST(CommandLine, AnUnknownOptionAtStartIsToldInJapanese)
{
    QTemporaryDir dir;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // offscreen lets the program start with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The settings go into the temporary folder, which is also the data folder checked at the end.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    // Past the commands the program starts as the windows do (fontconfig read on a thread, Qt
    // connecting): what they keep until exit is no leak, and its report no message of ours.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    process.setProcessEnvironment(env);
    // Without --tally the program goes the window's way, and --bogus is refused there.
    process.start(QStringLiteral(CORVELLE_PROGRAM), {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--bogus")});
    // Thirty seconds at most; the ASSERT stops the test if the program hangs.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("--bogus というオプションはありません"))) << err.toStdString();
    QString words = err;
    words.remove(QRegularExpression(QStringLiteral("^QStandardPaths:[^\n]*\n"), QRegularExpression::MultilineOption));
    // The program's own name and the --help pointer are allowed English; everything else must be
    // gone.
    words.remove(QStringLiteral("--bogus")).remove(QStringLiteral("--help")).remove(QStringLiteral("Corvelle")).remove(QStringLiteral("corvelle"));
    EXPECT_FALSE(words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")))) << err.toStdString();
    // Refusing the option must not create a diary in the named folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no diary made
}

// One refused command line: label names the test case, status is the expected exit status, and
// message is a piece the error output must contain.
struct Refusal {
    const char* label;
    QStringList args; // after --tally; "@" is the diary's folder
    int status;
    const char* message;
};

// Each case gets the fixture's fresh 2023 diary and config folder.
class TallyRefuses : public TallyCommand, public testing::WithParamInterface<Refusal> {};

TEST_P(TallyRefuses, WithAJapaneseMessageAndANonZeroStatus)
{
    const Refusal& c = GetParam();
    QFile::copy(dataXls(), dataXls() + QStringLiteral(".orig"));
    QStringList args;
    for (const QString& a : c.args)
        args << (a == QStringLiteral("@") ? dir.path() : a == QStringLiteral("@data") ? dataXls() : a);
    // The damaged case overwrites data.xls before the digest is taken, so the check is that the
    // damaged bytes are left as they are.
    if (QString::fromUtf8(c.label) == QStringLiteral("damaged")) {
        QFile damaged(dataXls());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a workbook at all");
        damaged.close();
    }
    const QByteArray before = digest();
    const Outcome r = run(args);
    // The label is printed with a failure, since every case runs the same body.
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.label << ": " << r.err.toStdString();
    // A refusal writes nothing to standard output.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(digest(), before) << c.label;
}

// Status 2 is for a command line that cannot be used; 1 is for a diary that cannot be read or
// found (damaged, noSuchYear).
INSTANTIATE_TEST_SUITE_P(
    Cases, TallyRefuses,
    testing::Values(Refusal{"grade", {"-d", "@", "--school", "中学校", "--grade", "4"}, 2, "学年「4」は中学校にありません"},
                    Refusal{"grade0", {"-d", "@", "--grade", "0"}, 2, "学年「0」は小学校にありません"},
                    Refusal{"gradeText", {"-d", "@", "--grade", "二"}, 2, "学年「二」"},
                    Refusal{"school", {"-d", "@", "--school", "高校"}, 2, "学校の種類「高校」はわかりません"},
                    Refusal{"damaged", {"-d", "@"}, 1, "授業時数を数えられませんでした"},
                    Refusal{"csvOverDiary", {"-d", "@", "--csv", "@data"}, 2, "日記（data.xls）そのもの"},
                    Refusal{"unknownOption", {"-d", "@", "--grades", "1"}, 2, "オプションが正しくありません"},
                    Refusal{"notAYear", {"-d", "@", "--school-year", "令和8"}, 2, "--school-year には"},
                    Refusal{"noSuchYear", {"-d", "@", "--school-year", "2019"}, 1, "2019年度の日記（data.xls または data-2019.xls）が見つかりません"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(TallyCommandFolder, AMissingDiaryIsReportedAndNothingIsMade)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("no/such/folder"));
    // The temporary folder serves as config home; the data folder named lies three levels below it
    // and does not exist.
    const test::CommandRun r =
        test::runCommand(QStringLiteral(CORVELLE_PROGRAM), {QStringLiteral("--tally"), QStringLiteral("--data-dir"), missing}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("data.xls）が見つかりません"))) << r.err.toStdString();
    // Not even the first level of the missing path is created.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("no"))));
}

} // namespace
