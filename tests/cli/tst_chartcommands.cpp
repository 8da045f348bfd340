// `corvelle --tally-pdf` and `--handover`, the real program run with no display: the PDF holds
// what it should (pdftotext), counted as the tally counts, data.xls keeps every byte and its
// time, and a command line or a day they cannot use is refused in Japanese with its exit status.

#include "core/diary/diary.h"
#include "core/diary/weekfields.h"
#include "core/plan/planstore.h"
#include "core/tally/outlook.h"
#include "core/tally/progress.h"
#include "core/tally/table.h"
#include "support/command.h"
#include "support/sampleyear.h"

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

test::CommandRun runCorvelle(const QStringList& arguments, const QString& configHome)
{
    const test::CommandRun r = test::runCommand(QStringLiteral(CORVELLE_PROGRAM), arguments, configHome);
    if (r.status < 0)
        qFatal("corvelle did not finish");
    return r;
}

// With the layout's columns, or in the order the page draws its text (-raw: a cell's lines one
// after another).
QString pdfText(const QString& pdf, bool layout = true)
{
    QProcess process;
    const QStringList arguments{layout ? QStringLiteral("-layout") : QStringLiteral("-raw"), pdf, QStringLiteral("-")};
    process.start(QStringLiteral("pdftotext"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+([0-9]+)")).match(QString::fromUtf8(process.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The sample year typed up to 11 September, and the two weeks from 14 September written as a
// teacher writes them: each school day's schedule, subjects and contents, and the weeks' texts.
struct Sample {
    Sample()
    {
        const store::DiaryStore store(dir.path());
        test::makeSampleYear(store, QDate(2026, 9, 11));
        const diary::Diary diary(store, test::kSampleYear);
        for (QDate d = from; d <= QDate(2026, 9, 26); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5 || d == QDate(2026, 9, 21) || d == QDate(2026, 9, 22) || d == QDate(2026, 9, 23))
                continue; // the week-end and 敬老の日, 国民の休日, 秋分の日
            diary::DayEntry day;
            day.schedule = QStringLiteral("予定%1%2").arg(d.month()).arg(d.day(), 2, 10, QLatin1Char('0'));
            const QStringList& periods = test::sampleWeek()[static_cast<std::size_t>(d.dayOfWeek() - 1)];
            for (int p = 0; p < periods.size(); ++p) {
                day.subjects[static_cast<std::size_t>(p)] = periods[p];
                // A long content on Tuesdays, that wraps over several lines of its cell.
                day.contents[static_cast<std::size_t>(p)] =
                    QStringLiteral("内容%1%2の%3").arg(d.month()).arg(d.day(), 2, 10, QLatin1Char('0')).arg(p + 1)
                    + (d.dayOfWeek() == 2 ? QStringLiteral("、教科書の問題を一つずつ確かめ、ノートに考えを書いてから話し合う。終わり%1").arg(p + 1)
                                          : QString());
            }
            diary.writeDay(d, day);
            written << day;
        }
        diary::writeWeekNotes(diary, QDate(2026, 9, 10), {{}, {}, QStringLiteral("前週の連絡：宿題は音読カード")});
        diary::writeWeekNotes(diary, from, {QStringLiteral("めあて十四日の週"), QStringLiteral("反省十四日の週"),
                                            QStringLiteral("連絡十四日の週：水曜は短縮日課")});
        diary::writeWeekNotes(diary, QDate(2026, 9, 24), {QStringLiteral("めあて二十一日の週"), {}, {}});
    }
    QString data() const { return dir.filePath(QStringLiteral("data.xls")); }
    QTemporaryDir dir, config;
    const QDate from{2026, 9, 14};
    QList<diary::DayEntry> written;
};

// The tally's table of the sample on `today`, as the window and --tally count it.
tally::TallyTable tallyOn(const Sample& sample, QDate today, QList<diary::DaySubjects>* daysOut = nullptr)
{
    const store::DiaryStore store(sample.dir.path());
    const diary::Diary diary(store, test::kSampleYear);
    const QList<diary::DaySubjects> days = diary.readYearSubjects();
    if (daysOut)
        *daysOut = days;
    const plan::YearPlan plan = plan::loadPlan(store);
    const tally::AliasTable aliases = tally::AliasTable::standard();
    return tally::makeTable(tally::countLessons(test::kSampleYear, days, aliases, today),
                            tally::standardFor(tally::SchoolType::Elementary, 4, 2026),
                            tally::makeOutlook(test::kSampleYear, days, plan, aliases, today));
}

} // namespace

class ChartCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // The picture's PDF: one A4 page naming each subject with its 実施, 見込み and 標準 as the
    // tally's table has them; data.xls untouched.
    void tallyPdfHasTheTablesFigures()
    {
        Sample sample;
        const QByteArray before = digest(sample.data());
        const QDateTime modified = QFileInfo(sample.data()).lastModified();
        QThread::msleep(1100);
        const QString pdf = sample.dir.filePath(QStringLiteral("時数.pdf"));
        const test::CommandRun r = runCorvelle({QStringLiteral("--tally-pdf"), pdf, QStringLiteral("--data-dir"), sample.dir.path()},
                                               sample.config.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("2026年度\\s+時数の進み具合\\s+小学校 4年"))), qPrintable(text));
        const tally::TallyTable table = tallyOn(sample, QDate::currentDate());
        int subjects = 0;
        for (const tally::TallyRow& row : table.rows) {
            if (row.isSchoolDays || row.isSchoolEvent || row.isTotal)
                continue;
            ++subjects;
            QVERIFY2(text.contains(row.subject), qPrintable(row.subject));
            const QString figures = QStringLiteral("実施 %1\\s+見込み %2\\s+標準 %3")
                                        .arg(tally::halvesText(*row.done), tally::halvesText(*row.forecast), row.standard->text());
            QVERIFY2(text.contains(QRegularExpression(figures)), qPrintable(figures + QLatin1Char('\n') + text));
        }
        QCOMPARE(subjects, 11); // the 4th grade's standard: 国語 … 特別活動
        const tally::TallyRow& total = *std::find_if(table.rows.cbegin(), table.rows.cend(), [](const auto& row) { return row.isTotal; });
        QVERIFY2(text.contains(QStringLiteral("年間合計：実施 %1").arg(tally::halvesText(*total.done).replace(QRegularExpression("(\\d)(\\d{3})$"), "\\1,\\2"))),
                 qPrintable(text));
        QCOMPARE(digest(sample.data()), before);
        QCOMPARE(QFileInfo(sample.data()).lastModified(), modified);
    }

    // The pack: every text of the period's days and weeks, whole; the timetables, the calendar
    // of the period, the 連絡 on the cover, and each subject's 累計 as the tally's 実施 on the
    // day before; data.xls untouched.
    void handoverHoldsThePeriod()
    {
        Sample sample;
        const QByteArray before = digest(sample.data());
        const QDateTime modified = QFileInfo(sample.data()).lastModified();
        QThread::msleep(1100);
        const QString pdf = sample.dir.filePath(QStringLiteral("引き継ぎ.pdf"));
        const test::CommandRun r = runCorvelle({QStringLiteral("--handover"), QStringLiteral("2026-09-14"), QStringLiteral("2"), pdf,
                                                QStringLiteral("--data-dir"), sample.dir.path()},
                                               sample.config.path());
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QCOMPARE(digest(sample.data()), before);
        QCOMPARE(QFileInfo(sample.data()).lastModified(), modified);

        // In the order drawn, each cell's lines follow one another: a text wrapped in its cell
        // reads whole once the line ends are taken out.
        QString flowing = pdfText(pdf, false);
        flowing.remove(QLatin1Char('\n'));
        for (const diary::DayEntry& day : std::as_const(sample.written)) {
            QVERIFY2(flowing.contains(day.schedule), qPrintable(day.schedule));
            for (const QString& content : day.contents)
                QVERIFY2(content.isEmpty() || flowing.contains(content), qPrintable(content + QLatin1Char('\n') + flowing));
        }
        for (const char* text : {"2026年度", "引き継ぎ資料", "小学校 4年", "9月14日（月）", "9月26日（土）（2週）", "前週の連絡：宿題は音読カード",
                                 "連絡十四日の週：水曜は短縮日課", "めあて十四日の週", "反省十四日の週", "めあて二十一日の週",
                                 "基本時間割", "日課「短縮日課」", "期間中の日課の指定", "校外学習", "敬老の日", "秋分の日",
                                 "外活", "図工", "週案"})
            QVERIFY2(flowing.contains(QString::fromUtf8(text)), text);
        QVERIFY(!flowing.contains(QStringLiteral("運動会"))); // 3 October lies after the period

        // 累計 to 13 September, 標準 and 残り, as the tally's 実施 on that day.
        const QString text = pdfText(pdf);
        const tally::TallyTable table = tallyOn(sample, QDate(2026, 9, 13));
        int compared = 0;
        for (const tally::TallyRow& row : table.rows) {
            if (row.isSchoolDays || row.isSchoolEvent)
                continue;
            const QString line = QRegularExpression::escape(row.subject) + QStringLiteral("\\s+%1\\s+%2\\s+%3\\s+%4(\\s|$)")
                                                                               .arg(tally::halvesText(*row.done), row.standard->text(),
                                                                                    tally::halvesText(-*row.doneDifference),
                                                                                    tally::halvesText(*row.forecast));
            QVERIFY2(text.contains(QRegularExpression(line)), qPrintable(line + QLatin1Char('\n') + text));
            ++compared;
        }
        QCOMPARE(compared, 12); // eleven subjects and 合計
    }

    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments"); // {DIR}: the diary's folder, {OUT}: the PDF
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString dataDir = QStringLiteral("--data-dir"), dir = QStringLiteral("{DIR}"), out = QStringLiteral("{OUT}");
        const QString handover = QStringLiteral("--handover"), chart = QStringLiteral("--tally-pdf");
        QTest::newRow("handover, no date") << QStringList{handover, "9月14日", "2", out, dataDir, dir} << 2 << QStringLiteral("日付として読めません");
        QTest::newRow("handover, no weeks") << QStringList{handover, "2026-09-14", "0", out, dataDir, dir} << 2 << QStringLiteral("1 から 53 までの数");
        QTest::newRow("handover, weeks not a number") << QStringList{handover, "2026-09-14", "二", out, dataDir, dir} << 2
                                                      << QStringLiteral("週数「二」");
        QTest::newRow("handover, too few values") << QStringList{handover, "2026-09-14", out} << 2 << QStringLiteral("開始日、週数、出力する");
        QTest::newRow("handover, a day after the year") << QStringList{handover, "2027-04-05", "1", out, dataDir, dir} << 1
                                                        << QStringLiteral("この日記の年度 2026年度");
        QTest::newRow("handover, over data.xls") << QStringList{handover, "2026-09-14", "1", "{DIR}/data.xls", dataDir, dir} << 2
                                                 << QStringLiteral("書き込めませんでした");
        QTest::newRow("handover, no diary") << QStringList{handover, "2026-09-14", "1", out, dataDir, "{DIR}/none"} << 1
                                            << QStringLiteral("data.xls）が見つかりません");
        QTest::newRow("handover, an unknown option") << QStringList{handover, "2026-09-14", "1", out, "--grade", "4"} << 2
                                                     << QStringLiteral("--handover といっしょには使えません");
        QTest::newRow("tally-pdf, over data.xls") << QStringList{chart, "{DIR}/data.xls", dataDir, dir} << 2 << QStringLiteral("書き込めませんでした");
        QTest::newRow("tally-pdf, a grade the school lacks") << QStringList{chart, out, "--school", "中学校", "--grade", "4", dataDir, dir}
                                                             << 2 << QStringLiteral("学年「4」は中学校にありません");
        QTest::newRow("tally-pdf, no diary") << QStringList{chart, out, dataDir, "{DIR}/none"} << 1 << QStringLiteral("data.xls）が見つかりません");
        QTest::newRow("tally-pdf, no file") << QStringList{chart} << 2 << QStringLiteral("出力する PDF ファイルの名前");
        QTest::newRow("tally-pdf, a year not kept") << QStringList{chart, out, "--school-year", "2025", dataDir, dir} << 1
                                                    << QStringLiteral("2025年度の日記");
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        Sample sample;
        const QByteArray before = digest(sample.data());
        const QString pdf = sample.dir.filePath(QStringLiteral("out.pdf"));
        arguments.replaceInStrings(QStringLiteral("{DIR}"), sample.dir.path());
        arguments.replaceInStrings(QStringLiteral("{OUT}"), pdf);
        const test::CommandRun r = runCorvelle(arguments, sample.config.path());
        QVERIFY2(r.status == status, qPrintable(QString::number(r.status) + QLatin1Char(' ') + r.err));
        QVERIFY2(r.err.contains(QRegularExpression(message)), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(digest(sample.data()), before);
    }
};

QTEST_GUILESS_MAIN(ChartCommandsTest)
#include "tst_chartcommands.moc"
