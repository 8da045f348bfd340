// 引き継ぎ in the week window: the shown week is stored first, the pack runs from its Monday for
// the weeks asked, goes where the teacher says, and nothing is written when the teacher cancels.

#include "core/diary/diary.h"
#include "gui/look/problems.h"
#include "core/plan/schooldays.h"
#include "gui/print/handover.h"
#include "gui/week/weekwindow.h"
#include "support/controls.h"
#include "support/sampleyear.h"
#include "support/settingsapart.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace corvelle;

// Drives the week window's handover button once per data row, swapping the three handover
// questions for lambdas that record what the window suggests and give the row's answers. The
// sample year lives in a temporary directory, and the error presenter set in initTestCase collects
// messages into m_messages instead of showing them. Each row types an unstored Wednesday schedule,
// clicks, then checks that four weeks were suggested, that a PDF exists only when both answers
// were given, and that the schedule was stored either way. Only a written pack is read back with
// pdftotext.
class TestWeekHandover : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Cleared at the start of each row and must still be empty after the click.
    QStringList m_messages;

private slots:
    void initTestCase()
    {
        test::keepSettingsApart();
        test::makeSampleYear(store::DiaryStore(m_dir.path()), QDate(2026, 9, 11));
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    }

    void storesTheWeekThenWritesThePackFromItsMonday_data()
    {
        QTest::addColumn<std::optional<int>>("weeks");
        QTest::addColumn<bool>("choosesAFile");
        QTest::addColumn<bool>("written");
        QTest::newRow("two weeks") << std::optional<int>(2) << true << true;
        QTest::newRow("no weeks chosen") << std::optional<int>() << true << false;
        QTest::newRow("no file chosen") << std::optional<int>(2) << false << false;
    }
    void storesTheWeekThenWritesThePackFromItsMonday()
    {
        QFETCH(std::optional<int>, weeks);
        QFETCH(bool, choosesAFile);
        QFETCH(bool, written);
        m_messages.clear();
        plan::forgetSchoolDays();
        const store::DiaryStore store(m_dir.path());
        week::WeekWindow form(diary::Diary(store, test::kSampleYear));
        form.setPlanWindows([](QWidget*, const diary::Diary&) {}, [](QWidget*, const diary::Diary&) {});
        QVERIFY(form.load(QDate(2026, 9, 16)));
        // Wednesday's schedule, typed and not stored yet.
        const QString typed = QStringLiteral("未保存の予定%1").arg(QTest::currentDataTag());
        test::box(&form, "Text1", 3)->setPlainText(typed);

        // Named by the data tag, so a row that writes nothing cannot find another row's PDF.
        const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        int suggestedWeeks = 0;
        QString suggestedPath, told;
        // An empty optional for the weeks or an empty path is how a row cancels.
        print::setHandoverQuestions({[&](QWidget*, int suggested) {
                                         suggestedWeeks = suggested;
                                         return weeks;
                                     },
                                     [&](QWidget*, const QString& suggested) {
                                         suggestedPath = suggested;
                                         return choosesAFile ? pdf : QString();
                                     },
                                     [&](QWidget*, const QString& path) { told = path; }});
        QTest::mouseClick(test::button(&form, QStringLiteral("CommandHandover")), Qt::LeftButton);
        // Reset at once, because these lambdas hold references to locals of this row.
        print::setHandoverQuestions({});
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
        QCOMPARE(suggestedWeeks, 4);
        QCOMPARE(QFileInfo::exists(pdf), written);
        QCOMPARE(told, written ? pdf : QString());
        // Stored whatever the teacher answers: the window stores before it asks.
        QCOMPARE(diary::Diary(store, test::kSampleYear).readDay(QDate(2026, 9, 16)).schedule, typed);
        if (!written)
            return;
        // 2026-09-16 is a Wednesday, so its Monday is 2026-09-14, the date in the suggested name.
        QVERIFY(suggestedPath.endsWith(QStringLiteral("引き継ぎ_2026-09-14.pdf")));
        QProcess text;
        // "-raw" keeps the text in content order and "-" sends it to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        QString flowing = QString::fromUtf8(text.readAllStandardOutput());
        // Line breaks are removed so a phrase wrapped in the PDF still matches.
        flowing.remove(QLatin1Char('\n'));
        QVERIFY2(flowing.contains(typed), qPrintable(flowing));
        // Two weeks from Monday 9/14 end on Saturday 9/26.
        QVERIFY(flowing.contains(QStringLiteral("9月26日（土）（2週）")));
    }

    void cleanupTestCase() { look::setErrorPresenter({}); }
};

// Needed so addColumn and QFETCH can carry std::optional<int>.
Q_DECLARE_METATYPE(std::optional<int>)

QTEST_MAIN(TestWeekHandover)
#include "tst_handover.moc"
