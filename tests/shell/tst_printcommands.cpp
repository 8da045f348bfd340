// `corvelle --week-pdf` and `--month-pdf`, the real program run with no display: the PDF holds
// the diary's text, data.xls is neither written nor touched, and every failure is an exit status
// with a Japanese message on standard error and no PDF left behind.

#include "diary/diary.h"
#include "diary/yearfiles.h"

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

struct Result {
    int status = -1;
    QString out;
    QString err;
};

Result runCorvelle(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display at all: a window, had the program tried one, would fail.
    env.insert(QStringLiteral("DISPLAY"), QString());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVELLE_PROGRAM), arguments);
    if (!process.waitForFinished(60000))
        qFatal("corvelle did not finish");
    Result result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A 2026 diary with a day and a month filled in.
struct Diary {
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
        QVERIFY(!before.isEmpty());
        const QDateTime modified = QFileInfo(diary.data()).lastModified();
        QThread::msleep(1100); // a write now would show in the time, even at a second's grain

        const QString week = diary.dir.filePath(QStringLiteral("週案.pdf"));
        Result r = runCorvelle({QStringLiteral("--week-pdf"), QStringLiteral("2026-06-10"), week,
                                QStringLiteral("--data-dir"), diary.dir.path()});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QString());
        const QString weekText = pdfText(week);
        for (const char* text : {"週案", "6月10日（水）", "避難訓練", "国語", "漢字の成り立ち"})
            QVERIFY2(weekText.contains(QString::fromUtf8(text)), text);

        const QString month = diary.dir.filePath(QStringLiteral("9月.pdf"));
        r = runCorvelle({QStringLiteral("--data-dir=") + diary.dir.path(), QStringLiteral("--month-pdf"),
                         QStringLiteral("2026-09"), month});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        const QString monthText = pdfText(month);
        for (const char* text : {"2026年9月", "運動会", "敬老の日"})
            QVERIFY2(monthText.contains(QString::fromUtf8(text)), text);

        QCOMPARE(digest(diary.data()), before);
        QCOMPARE(QFileInfo(diary.data()).lastModified(), modified);
    }

    void refuses_data()
    {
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
        QTest::newRow("no such folder for the PDF")
            << QStringList{week, "2026-06-10", "{DIR}/no/such/folder/week.pdf", dataDir, dir} << false << 1
            << QStringLiteral("PDF ファイル「.*」を書き込めませんでした");
        QTest::newRow("the PDF's name is a folder") << QStringList{month, "2026-09", dir, dataDir, dir} << false << 1
                                                    << QStringLiteral("同じ名前のフォルダーがあります");
        QTest::newRow("a day before the year") << QStringList{week, "2026-03-31", out, dataDir, dir} << false << 1
                                               << QStringLiteral("この日記の年度 2026年度");
        QTest::newRow("a day after the year") << QStringList{week, "2027-04-01", out, dataDir, dir} << false << 1
                                              << QStringLiteral("この日記の年度 2026年度");
        QTest::newRow("a month outside the year") << QStringList{month, "2027-04", out, dataDir, dir} << false << 1
                                                  << QStringLiteral("2027年4月は、この日記の年度 2026年度");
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
        if (damaged) {
            QFile file(diary.data());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a workbook at all");
        }
        const QByteArray before = digest(diary.data());
        const QString out = diary.dir.filePath(QStringLiteral("out.pdf"));
        for (QString& arg : arguments)
            arg.replace(QStringLiteral("{DIR}"), diary.dir.path()).replace(QStringLiteral("{OUT}"), out);

        const Result r = runCorvelle(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(QRegularExpression(message)), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QVERIFY(!QFile::exists(out));
        QCOMPARE(digest(diary.data()), before);
    }
};

QTEST_GUILESS_MAIN(PrintCommandsTest)
#include "tst_printcommands.moc"
