// `corvelle --week-pdf` and `--month-pdf`, the real program run with no display: the PDF holds
// the diary's text, data.xls is neither written nor touched, and every failure is an exit status
// with a Japanese message on standard error and no PDF left behind.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/store/diarybook.h"
#include "support/command.h"
#include "core/tally/settings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace corvelle;

namespace {

// The outcome of one run of the program: its exit status, its standard output decoded as UTF-8
// text, and its standard error; status keeps -1 only until runCorvelle fills it.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

// Runs the built program once, passing configHome on to runCommand (empty unless a test gives a
// folder of its own). A negative status from runCommand means the run never finished; that stops
// the whole test binary with qFatal instead of failing a single row.
Result runCorvelle(const QStringList& arguments, const QString& configHome = {})
{
    const test::CommandRun r = test::runCommand(QStringLiteral(CORVELLE_PROGRAM), arguments, configHome);
    if (r.status < 0)
        qFatal("corvelle did not finish");
    // Standard output is decoded from UTF-8 here so the Japanese text compares as QString in the
    // tests.
    return {r.status, QString::fromUtf8(r.out), r.err};
}

// Extracts a PDF's text with the pdftotext tool, writing to standard output ("-"). The -layout
// option keeps each printed row on one line, which the whitespace-separated regular expressions in
// theWeekCountsAsTheTallyDoes depend on. A missing tool, a run longer than 60000 ms or a nonzero
// exit is fatal.
QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// SHA-256 of a file's bytes, or an empty array when the file cannot be opened. Callers check the
// first digest is not empty, since two unreadable files would otherwise compare equal.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A 2026 diary with a day and a month filled in.
struct Diary {
    // Builds the 2026 school year's workbook in a fresh temporary folder, writes 10 June with a
    // schedule, a first subject and a first content, then rewrites September with one schedule.
    // Index 14 of the month's schedules is the 15th, because index 0 is the 1st.
    Diary()
    {
        store::DiaryStore store(dir.path());
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        diary::createDiaryIfMissing(store, year);
        diary::Diary diary(store, year);
        diary::DayEntry day;
        day.schedule = QStringLiteral("避難訓練");
        day.subjects[0] = QStringLiteral("国語");
        day.contents[0] = QStringLiteral("漢字の成り立ち");
        diary.writeDay(QDate(2026, 6, 10), day);
        diary::MonthEntry month = diary.readMonth(QDate(2026, 9, 1));
        month.schedules[14] = QStringLiteral("運動会");
        diary.writeMonth(month);
    }
    QString data() const { return dir.filePath(QStringLiteral("data.xls")); }
    // The member is built before the constructor body runs, so the folder exists when the store
    // opens it; QTemporaryDir deletes it when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

class PrintCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Both PDFs are written and hold the diary's text; data.xls keeps its bytes and its time.
    void writesThePdfsAndLeavesTheDiary()
    {
        Diary diary;
        const QByteArray before = digest(diary.data());
        // An empty digest would mean data.xls was never created, and the comparison at the end
        // would then prove nothing.
        QVERIFY(!before.isEmpty());
        const QDateTime modified = QFileInfo(diary.data()).lastModified();
        QThread::msleep(1100); // a write now would show in the time, even at a second's grain

        // The PDF is written into the diary's own folder, so the test also shows that writing
        // beside data.xls leaves it alone.
        const QString week = diary.dir.filePath(QStringLiteral("週案.pdf"));
        Result r = runCorvelle({QStringLiteral("--week-pdf"), QStringLiteral("2026-06-10"), week,
                                QStringLiteral("--data-dir"), diary.dir.path()});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // A successful run writes nothing to either stream.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        const QString weekText = pdfText(week);
        for (const char* text : {"週案", "6月10日（水）", "避難訓練", "国語", "漢字の成り立ち"})
            QVERIFY2(weekText.contains(QString::fromUtf8(text)), text);

        // This run gives --data-dir in its joined "=" form and before the command, while the week
        // run gave it separately and last, so both spellings and both orders are covered.
        const QString month = diary.dir.filePath(QStringLiteral("9月.pdf"));
        r = runCorvelle({QStringLiteral("--data-dir=") + diary.dir.path(), QStringLiteral("--month-pdf"),
                         QStringLiteral("2026-09"), month});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QString monthText = pdfText(month);
        // The fixture never writes 敬老の日, so it reaching the page shows the month PDF adds holidays
        // on its own.
        for (const char* text : {"2026年9月", "運動会", "敬老の日"})
            QVERIFY2(monthText.contains(QString::fromUtf8(text)), text);

        // Both the bytes and the modification time must be unchanged, since a rewrite of identical
        // bytes would still move the time.
        QCOMPARE(digest(diary.data()), before);
        QCOMPARE(QFileInfo(diary.data()).lastModified(), modified);
    }

    // The printed week counts as the tally does (aliases, halves, the compatibility form): for a
    // diary whose lessons end with the week of 2026-12-14, the week's column is the tally's
    // December, its running total the tally's year, with the same standard and what remains.
    void theWeekCountsAsTheTallyDoes()
    {
        // config is handed to both runs as the same configuration folder, so the PDF and the tally
        // read the same settings.
        QTemporaryDir dir, config;
        store::DiaryStore store(dir.path());
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        diary::createDiaryIfMissing(store, year);
        diary::Diary diary(store, year);
        // The year's class, kept in the diary: both count with it rather than the last choice.
        tally::storeYearGrade(store, {tally::SchoolType::Elementary, 5});
        // 2026-12-14 is a Monday, and this week is the only one with lessons in December.
        const QDate monday(2026, 12, 14);
        // Variants of one subject: a trailing ASCII space, a trailing full-width space, the short
        // forms 国 and 算, and the combined 国・算.
        const QStringList week[5] = {
            {QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("国・算")},
            {QStringLiteral("国語 "), QStringLiteral("算"), QStringLiteral("体育")},
            {QStringLiteral("国語"), QStringLiteral("学活"), QStringLiteral("国語　")},
            {QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("道徳")},
            {QStringLiteral("国"), QStringLiteral("算数"), QStringLiteral("図工")},
        };
        for (int d = 0; d < 5; ++d) {
            diary::DayEntry day;
            for (int p = 0; p < week[d].size(); ++p)
                day.subjects[static_cast<std::size_t>(p)] = week[d][p];
            diary.writeDay(monday.addDays(d), day);
        }
        // A November day makes the year's total (8) differ from December's column (6.5), so a page
        // that printed one column in place of the other would fail.
        diary::DayEntry november;
        november.subjects = {QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("国・算")};
        diary.writeDay(QDate(2026, 11, 20), november);

        const QString pdf = dir.filePath(QStringLiteral("week.pdf"));
        Result r = runCorvelle({QStringLiteral("--week-pdf"), monday.toString(Qt::ISODate), pdf, QStringLiteral("--data-dir"), dir.path()},
                               config.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString text = pdfText(pdf);
        // The grade stored with storeYearGrade must reach the page, even though config holds no
        // choice of its own.
        QVERIFY2(text.contains(QStringLiteral("小学校 5年")), qPrintable(text));
        r = runCorvelle({QStringLiteral("--tally"), QStringLiteral("--data-dir"), dir.path()}, config.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));

        // The tally's output is a heading line, a tab-separated caption line, then one
        // tab-separated row per subject.
        QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.takeFirst().startsWith(QStringLiteral("2026年度 小学校 5年 ")), qPrintable(r.out)); // the heading
        const QStringList captions = lines.takeFirst().split(QLatin1Char('\t'));
        const qsizetype december = captions.indexOf(QStringLiteral("12月"));
        const qsizetype total = captions.indexOf(QStringLiteral("合計"));
        // Both indices must be above 0, because column 0 holds the subject's name.
        QVERIFY(december > 0 && total > 0);
        int compared = 0;
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            // Subjects with no lessons in the year are not compared.
            if (f[total] == QStringLiteral("0"))
                continue;
            // Turns the tally's "remaining" column into the page's form: empty becomes "—", "0"
            // stays, a leading '-' is dropped, and any other value has its first character
            // replaced by '-', so "+12" becomes "-12" and "-4" becomes "4".
            const QString remaining = f[total + 2].isEmpty()   ? QStringLiteral("—")
                                      : f[total + 2] == QStringLiteral("0") ? QStringLiteral("0")
                                      : f[total + 2].startsWith(QLatin1Char('-')) ? f[total + 2].mid(1)
                                                                                  : QLatin1Char('-') + f[total + 2].mid(1);
            // One pattern per subject: name, December, total, standard (empty shown as "—") and
            // remaining, each escaped and separated by whitespace, ending at whitespace or the end
            // of the text.
            const QString row = QRegularExpression::escape(f[0]) + QStringLiteral("\\s+") + QRegularExpression::escape(f[december])
                                + QStringLiteral("\\s+") + QRegularExpression::escape(f[total]) + QStringLiteral("\\s+")
                                + QRegularExpression::escape(f[total + 1].isEmpty() ? QStringLiteral("—") : f[total + 1])
                                + QStringLiteral("\\s+") + QRegularExpression::escape(remaining) + QStringLiteral("(\\s|$)");
            QVERIFY2(text.contains(QRegularExpression(row)), qPrintable(row + QLatin1Char('\n') + text));
            ++compared;
        }
        // 国語, 算数, 体育, 図画工作, 特別の教科 道徳, 特別活動 and 合計.
        QCOMPARE(compared, 7);
        // Traced by hand: in the week, 国語 counts 1 and 国・算 half, so 1.5+1+2+1+1 = 6.5, and
        // November's 1.5 makes the year's 8.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("国語\\s+6.5\\s+8\\s"))), qPrintable(text));
        // The combined form is never printed as a subject row with a number of its own.
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("国・算\\s+[0-9]"))));
    }

    void refuses_data()
    {
        // Data-file and PDF-file failures expect status 1, command-line mistakes expect status 2;
        // message is a regular expression, not plain text.
        QTest::addColumn<QStringList>("arguments"); // {DIR} is the diary's folder, {OUT} the PDF
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString week = QStringLiteral("--week-pdf"), month = QStringLiteral("--month-pdf");
        const QString dataDir = QStringLiteral("--data-dir"), dir = QStringLiteral("{DIR}"), out = QStringLiteral("{OUT}");
        QTest::newRow("damaged workbook, week") << QStringList{week, "2026-06-10", out, dataDir, dir} << true << 1
                                                << QStringLiteral("日記を読めなかった");
        QTest::newRow("damaged workbook, month") << QStringList{month, "2026-09", out, dataDir, dir} << true << 1
                                                 << QStringLiteral("日記を読めなかった");
        // The path holds the test's folder, so the message matches any name with ".*".
        QTest::newRow("no such folder for the PDF")
            << QStringList{week, "2026-06-10", "{DIR}/no/such/folder/week.pdf", dataDir, dir} << false << 1
            << QStringLiteral("PDF ファイル「.*」を書き込めませんでした");
        // The folder's own path is given as the PDF's name.
        QTest::newRow("the PDF's name is a folder") << QStringList{month, "2026-09", dir, dataDir, dir} << false << 1
                                                    << QStringLiteral("同じ名前のフォルダーがあります");
        QTest::newRow("a day before the year") << QStringList{week, "2026-03-31", out, dataDir, dir} << false << 1
                                               << QStringLiteral("この日記の年度 2026年度");
        QTest::newRow("a day after the year") << QStringList{week, "2027-04-01", out, dataDir, dir} << false << 1
                                              << QStringLiteral("この日記の年度 2026年度");
        QTest::newRow("a month outside the year") << QStringList{month, "2027-04", out, dataDir, dir} << false << 1
                                                  << QStringLiteral("2027年4月は、この日記の年度 2026年度");
        // The arguments come in different orders here, checking that a missing PDF name is found
        // wherever --data-dir and -d appear.
        QTest::newRow("no PDF's name") << QStringList{dataDir, dir, week, "2026-06-10"} << false << 2
                                       << QStringLiteral("日付と出力する PDF ファイルの名前");
        QTest::newRow("the date, then the folder, but no PDF's name")
            << QStringList{week, "2026-06-10", dataDir, dir} << false << 2 << QStringLiteral("出力する PDF ファイルの名前がありません");
        QTest::newRow("the month and -d, but no PDF's name")
            << QStringList{month, "2026-09", "-d", dir} << false << 2 << QStringLiteral("出力する PDF ファイルの名前がありません");
        QTest::newRow("not a date") << QStringList{week, "2026-02-30", out, dataDir, dir} << false << 2
                                    << QStringLiteral("日付として読めません");
        QTest::newRow("not a month") << QStringList{month, "2026-9", out, dataDir, dir} << false << 2
                                     << QStringLiteral("月として読めません");
        // This row has no --data-dir, so the refusal must come before the diary is opened.
        QTest::newRow("both at once") << QStringList{week, "2026-06-10", out, month, "2026-09", out} << false << 2
                                      << QStringLiteral("一度にひとつだけ");
        QTest::newRow("another option") << QStringList{week, "2026-06-10", out, "--verbose"} << false << 2
                                         << QStringLiteral("「--verbose」は、PDF の出力といっしょには使えません");
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, damaged);
        QFETCH(int, status);
        QFETCH(QString, message);
        Diary diary;
        // Replaces data.xls with bytes that are not a workbook; the digest below is taken
        // afterwards, so it checks the damaged file is left as it was.
        if (damaged) {
            QFile file(diary.data());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a workbook at all");
        }
        const QByteArray before = digest(diary.data());
        const QString out = diary.dir.filePath(QStringLiteral("out.pdf"));
        // Placeholders are replaced inside arguments too, as in "{DIR}/no/such/folder/week.pdf".
        for (QString& arg : arguments)
            arg.replace(QStringLiteral("{DIR}"), diary.dir.path()).replace(QStringLiteral("{OUT}"), out);

        // No configuration folder is given, unlike theWeekCountsAsTheTallyDoes.
        const Result r = runCorvelle(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(QRegularExpression(message)), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Checked for every row, including those whose target is not {OUT}: no failure may leave
        // out.pdf behind.
        QVERIFY(!QFile::exists(out));
        QCOMPARE(digest(diary.data()), before);
    }
};

QTEST_GUILESS_MAIN(PrintCommandsTest)
#include "tst_printcommands.moc"
