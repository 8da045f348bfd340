// The commands that write what they make (a CSV, an iCalendar file, a PDF, the tally) into a file
// or onto standard output: a target they may not write (a link, a FIFO, one of the diary's own
// files, from the shared table of support/outputtargets.h) is refused, exit status 1 (2 for the
// diary's files), and nothing under the test's folder changes; a full standard output is exit
// status 1 with a message, never a silent success.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/store/diarybook.h"
#include "support/command.h"
#include "support/outputtargets.h"

#include <QFile>
#include <QTest>

using namespace corvelle;

namespace {

// The test's folders with a real 2026 diary as data.xls, one day of it filled in.
void makeDiary(const test::OutputFolders& folders)
{
    folders.replaceDiary([](const QString& folder) {
        const store::DiaryStore store(folder);
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        diary::createDiaryIfMissing(store, year);
        diary::DayEntry day;
        day.schedule = QStringLiteral("運動会");
        diary::Diary(store, year).writeDay(QDate(2026, 6, 10), day);
    });
}

const QList<QPair<const char*, QStringList>> kFileCommands{
    {"--calendar-export", {QStringLiteral("--calendar-export"), QStringLiteral("{OUT}")}},
    {"--timetable-export", {QStringLiteral("--timetable-export"), QStringLiteral("{OUT}")}},
    {"--ics-export", {QStringLiteral("--ics-export"), QStringLiteral("{OUT}")}},
    {"--week-pdf", {QStringLiteral("--week-pdf"), QStringLiteral("2026-06-10"), QStringLiteral("{OUT}")}},
    {"--month-pdf", {QStringLiteral("--month-pdf"), QStringLiteral("2026-09"), QStringLiteral("{OUT}")}},
    {"--tally --csv", {QStringLiteral("--tally"), QStringLiteral("--csv"), QStringLiteral("{OUT}")}},
};

} // namespace

class CommandOutputsTest : public QObject {
    Q_OBJECT
private slots:
    void refusesTargets_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target"); // a row of the shared table
        QTest::addColumn<int>("status");
        for (const auto& [name, arguments] : kFileCommands) {
            for (const auto& [target, status] : {std::pair{"link to a file outside", 1}, {"a kept year", 2}, {"FIFO", 1}})
                QTest::addRow("%s, %s", name, target) << arguments << QString::fromUtf8(target) << status;
        }
    }
    void refusesTargets()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(int, status);
        test::OutputFolders folders;
        makeDiary(folders);
        const QString path = test::outputTarget(target).make(folders);
        const QByteArray before = folders.picture();
        arguments.replaceInStrings(QStringLiteral("{OUT}"), path);
        arguments << QStringLiteral("--data-dir") << folders.diary();

        const test::CommandRun run = test::runCommand(QStringLiteral(CORVELLE_PROGRAM), arguments, folders.root());
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(QStringLiteral("を書き込めませんでした")), qPrintable(run.err));
        QCOMPARE(folders.picture(), before);
    }

    void fullStandardOutput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QString dash = QStringLiteral("-");
        QTest::newRow("--calendar-export -") << QStringList{QStringLiteral("--calendar-export"), dash};
        QTest::newRow("--timetable-export -") << QStringList{QStringLiteral("--timetable-export"), dash};
        QTest::newRow("--ics-export -") << QStringList{QStringLiteral("--ics-export"), dash};
        QTest::newRow("--tally") << QStringList{QStringLiteral("--tally")};
        QTest::newRow("--tally --csv -") << QStringList{QStringLiteral("--tally"), QStringLiteral("--csv"), dash};
        QTest::newRow("--find") << QStringList{QStringLiteral("--find"), QStringLiteral("運動会")};
        QTest::newRow("--holidays") << QStringList{QStringLiteral("--holidays"), QStringLiteral("2026")};
    }
    void fullStandardOutput()
    {
        QFETCH(QStringList, arguments);
        test::OutputFolders folders;
        makeDiary(folders);
        const QByteArray before = folders.picture();
        arguments << QStringLiteral("--data-dir") << folders.diary();
        if (arguments.first() == QStringLiteral("--holidays"))
            arguments.resize(2);

        const test::CommandRun run =
            test::runCommand(QStringLiteral(CORVELLE_PROGRAM), arguments, folders.root(), QStringLiteral("/dev/full"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("標準出力に書き込めませんでした")), qPrintable(run.err));
        QCOMPARE(folders.picture(), before);
    }
};

QTEST_GUILESS_MAIN(CommandOutputsTest)
#include "tst_commandoutputs.moc"
