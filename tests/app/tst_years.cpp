// Which year the program opens at start, the question when today lies after the year in use,
// and switching the year from the day window without losing what it shows.

#include "gui/day/daywindow.h"
#include "core/diary/yearfiles.h"
#include "gui/look/problems.h"
#include "app/shell.h"
#include "app/years.h"
#include "support/controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvelle;
using diary::SchoolYear;

namespace {

// Answers the question with `answer`, remembering that it was asked.
struct Question {
    // The value every call of the returned function gives back, set from the data row so one test
    // body covers both keeping and switching.
    bool answer = false;
    // Counts the calls, so a row that must not ask expects 0 and one that asks expects exactly 1.
    int asked = 0;
    // The returned callable holds this Question by pointer, so the Question has to stay alive as
    // long as openDiaryAtStart may call it; the two years passed in are ignored.
    shell::StartYearQuestion function()
    {
        return [this](const SchoolYear&, const SchoolYear&) {
            ++asked;
            return answer;
        };
    }
};

// Reads the year stored in the folder's data.xls itself, so a test checks the file on disk and not
// only the Diary object it got back.
int yearOfDataXls(const QString& folder) { return diary::readYear(store::DiaryStore(folder)).startYear(); }

} // namespace

class YearsTest : public QObject {
    Q_OBJECT
private slots:
    // Each user-facing error goes into m_messages instead of a dialog, so a test can assert on the
    // texts and no modal box stops the run.
    void init() { look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; }); }
    void cleanup()
    {
        // Clearing the presenter and the list after each test keeps one test's messages and
        // capture out of the next.
        look::setErrorPresenter({});
        m_messages.clear();
    }

    // inUse 0 means no data.xls and requested 0 means no request. The opened day is the year's
    // first day, 1 April, when today comes before the year. It is the last day, 31 March of the
    // next calendar year, when today comes after it. Otherwise it is today.
    void opening_data()
    {
        QTest::addColumn<int>("inUse"); // 0: no data.xls
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("requested"); // 0: none
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("openedYear");
        QTest::addColumn<QDate>("openedDay");
        QTest::addColumn<QList<int>>("parked");
        QTest::newRow("first run") << 0 << QDate(2026, 12, 12) << 0 << false << 0 << 2026 << QDate(2026, 12, 12) << QList<int>{};
        // With no data.xls on 2 March 2027 the year opened is 2026, because a March day belongs to
        // the year that began the April before.
        QTest::newRow("first run in March") << 0 << QDate(2027, 3, 2) << 0 << false << 0 << 2026 << QDate(2027, 3, 2) << QList<int>{};
        QTest::newRow("within the year") << 2026 << QDate(2026, 12, 12) << 0 << false << 0 << 2026 << QDate(2026, 12, 12) << QList<int>{};
        // On 20 March 2027 the 2027 year has not begun, so it opens on 1 April without a question;
        // the data-2026.xls laid down in the body is the parked 2026.
        QTest::newRow("year not yet begun") << 2027 << QDate(2027, 3, 20) << 0 << false << 0 << 2027 << QDate(2027, 4, 1) << QList<int>{2026};
        // Today is past the 2025 year, so the question is asked once; answering no keeps 2025 and
        // opens its last day, 31 March 2026.
        QTest::newRow("after the year, kept") << 2025 << QDate(2026, 12, 12) << 0 << false << 1 << 2025 << QDate(2026, 3, 31) << QList<int>{};
        // Answering yes opens 2026 on today and parks 2025 as data-2026's neighbour data-2025.xls.
        QTest::newRow("after the year, switched") << 2025 << QDate(2026, 12, 12) << 0 << true << 1 << 2026 << QDate(2026, 12, 12) << QList<int>{2025};
        // A requested year opens without the question even though the answer would be yes, and the
        // year that was in data.xls (2026) is parked.
        QTest::newRow("requested, new") << 2026 << QDate(2026, 12, 12) << 2024 << true << 0 << 2024 << QDate(2025, 3, 31) << QList<int>{2026};
        QTest::newRow("requested, no data.xls") << 0 << QDate(2026, 12, 12) << 2027 << true << 0 << 2027 << QDate(2027, 4, 1) << QList<int>{};
        // Twenty-four years past its end, the 2002 diary still gets a single question and opens on
        // its last day, 31 March 2003.
        QTest::newRow("the 2002 diary, years later") << 2002 << QDate(2026, 12, 12) << 0 << false << 1 << 2002 << QDate(2003, 3, 31) << QList<int>{};
    }

    void opening()
    {
        QFETCH(int, inUse);
        QFETCH(QDate, today);
        QFETCH(int, requested);
        QFETCH(bool, answer);
        QFETCH(int, asked);
        QFETCH(int, openedYear);
        QFETCH(QDate, openedDay);
        QFETCH(QList<int>, parked);
        // The folder and every diary made in it disappear when dir goes out of scope at the end of
        // the row.
        QTemporaryDir dir;
        if (inUse)
            diary::createDiaryIfMissing(store::DiaryStore(dir.path()), SchoolYear::starting(inUse));
        // The year not yet begun was started in March, from the year before it.
        if (inUse == 2027)
            diary::createDiaryIfMissing(store::DiaryStore(dir.path(), "data-2026.xls"), SchoolYear::starting(2026));
        Question question{answer};
        // A requested value of 0 becomes std::nullopt, so a row cannot ask for year 0.
        const shell::Opening opening = shell::openDiaryAtStart(
            store::DiaryStore(dir.path()), today, requested ? std::optional<int>(requested) : std::nullopt, question.function());
        QCOMPARE(question.asked, asked);
        QCOMPARE(opening.diary.year().startYear(), openedYear);
        // Comparing the file as well as the returned diary catches a switch that changed the
        // object but not data.xls.
        QCOMPARE(yearOfDataXls(dir.path()), openedYear);
        QCOMPARE(opening.day, openedDay);
        // The parked list is compared in order, so the order parkedYears returns is part of what
        // is checked.
        QCOMPARE(diary::parkedYears(dir.path()), parked);
    }

    // A switch to 2027 killed between its renames: the next start opens the teacher's diary or
    // the finished switch, says which, and never lays out a new, empty 2026 beside data-2026.xls.
    void aSwitchCutShortIsFinishedAtTheNextStart_data()
    {
        // When false, the test deletes the switch note after the interruption.
        QTest::addColumn<bool>("withNote"); // false: as left by a program that wrote none
        QTest::addColumn<int>("openedYear");
        QTest::addColumn<QList<int>>("parked");
        // With the note the start completes the switch, opening 2027 and parking 2026. Without it
        // the switch is taken back, with 2026 in data.xls again and 2027 parked.
        QTest::newRow("finished") << true << 2027 << QList<int>{2026};
        QTest::newRow("taken back without a note") << false << 2026 << QList<int>{2027};
    }

    void aSwitchCutShortIsFinishedAtTheNextStart()
    {
        QFETCH(bool, withNote);
        QFETCH(int, openedYear);
        QFETCH(QList<int>, parked);
        QTemporaryDir dir;
        const store::DiaryStore inUse(dir.path());
        diary::createDiaryIfMissing(inUse, SchoolYear::starting(2026));
        {
            // The inner scope ends the book's lifetime before switchYear starts renaming files.
            store::DiaryBook book = store::open_diary_book(inUse);
            // This cell marks the teacher's 2026 diary, so the end of the test can tell which file
            // it became after the renames.
            book.write_cell(200, 2, QStringLiteral("2026年度の日記"));
            book.save_diary_book();
        }
        // A type local to this test, so the catch below takes only this throw and any other
        // exception still fails the test.
        struct Killed {};
        try {
            // The callback throws when switchYear calls it, leaving the switch stopped where the
            // call happens.
            diary::switchYear(dir.path(), SchoolYear::starting(2026), 2027, [] { throw Killed{}; });
            // Reached only if switchYear returned without calling the callback.
            QFAIL("the switch was not stopped");
        } catch (const Killed&) {
        }
        // At that point data.xls is missing, which is the state the next start has to repair.
        QVERIFY(!inUse.exists());
        if (!withNote)
            QVERIFY(QFile::remove(QDir(dir.path()).filePath(diary::switchNoteName())));

        Question question{false};
        // Today is 13 December 2026 and nothing is requested; whether the question is asked is not
        // checked here.
        const shell::Opening opening = shell::openDiaryAtStart(inUse, QDate(2026, 12, 13), std::nullopt, question.function());
        QCOMPARE(opening.diary.year().startYear(), openedYear);
        QCOMPARE(yearOfDataXls(dir.path()), openedYear);
        QCOMPARE(diary::parkedYears(dir.path()), parked);
        // A notice is required in both cases, so the user is told which way the start went.
        QVERIFY(!opening.notice.isEmpty());
        // The marked diary must be data.xls when 2026 was taken back and data-2026.xls when 2027
        // was finished.
        const store::DiaryStore teachers(dir.path(), openedYear == 2026 ? QStringLiteral("data.xls") : QStringLiteral("data-2026.xls"));
        QCOMPARE(store::open_diary_book(teachers).read_cell(200, 2), QStringLiteral("2026年度の日記"));
    }

    // Return and Escape keep the year in use; only the other button switches.
    void theQuestionKeepsTheYearUnlessTheOtherButtonIsPressed_data()
    {
        // Stored as int for the data table; the click row puts 0 here and never uses it.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("clickSwitch");
        QTest::addColumn<bool>("switches");
        QTest::newRow("Return") << int(Qt::Key_Return) << false << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("switch button") << 0 << true << true;
    }

    void theQuestionKeepsTheYearUnlessTheOtherButtonIsPressed()
    {
        QFETCH(int, key);
        QFETCH(bool, clickSwitch);
        QFETCH(bool, switches);
        // askToStartTodaysYear blocks in the box's own event loop, so the timer fires only once
        // the box is up and answers it from inside.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(box->text().contains(QStringLiteral("2026年度")));
            if (clickSwitch) {
                // Clicks every button whose text holds the switch wording; pressing any other key
                // or button must keep the year.
                for (QAbstractButton* b : box->buttons())
                    if (b->text().contains(QStringLiteral("切り替える")))
                        b->click();
            } else {
                QTest::keyClick(box, Qt::Key(key));
            }
        });
        // The return value must be true only in the row that clicks the switch button.
        QCOMPARE(shell::askToStartTodaysYear(nullptr, SchoolYear::starting(2025), SchoolYear::starting(2026)), switches);
    }

    // The buttons say the years without a stray space, and no line of the question is wider than
    // its label, so the box never breaks a word itself.
    void theQuestionReadsWithoutBrokenWords()
    {
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&'));
            // Found by the object name QMessageBox gives its text label.
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            // Rejects a space after the year's suffix and a space before a year.
            QVERIFY(!label->text().contains(QStringLiteral("年度 ")) && !label->text().contains(QStringLiteral(" 20")));
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                QVERIFY2(label->fontMetrics().horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
            // Closing the box lets askToStartTodaysYear return so the test can go on.
            box->reject();
        });
        shell::askToStartTodaysYear(nullptr, SchoolYear::starting(2026), SchoolYear::starting(2027));
        // Sorted so the check does not depend on the order the box lays its buttons out.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("2026年度のまま使う"), QStringLiteral("2027年度に切り替える")}));
    }

    // The list holds the kept 2019 and the 2024 in use. Today, 10 March 2027, lies in the 2026
    // year, so it also holds 2025, 2026 and 2027. The years 2020 to 2023 have neither a file nor
    // nearness to today, so they are left out.
    void choicesCoverTheKeptYearsAndTheYearsAroundToday()
    {
        QTemporaryDir dir;
        diary::createDiaryIfMissing(store::DiaryStore(dir.path(), "data-2019.xls"), SchoolYear::starting(2019));
        QCOMPARE(shell::yearChoices(dir.path(), SchoolYear::starting(2024), QDate(2027, 3, 10)),
                 (QList<int>{2019, 2024, 2025, 2026, 2027}));
    }

    // The year button stores the shown day first, switches the files and shows the new year.
    void switchingFromTheDayWindow()
    {
        QTemporaryDir dir;
        const store::DiaryStore store(dir.path());
        const diary::Diary old(store, SchoolYear::starting(2025));
        diary::createDiaryIfMissing(store, old.year());
        // The callback passed here answers true to every call.
        shell::Shell shell(old, [](const QString&, const QStringList&) { return true; });
        // 20 March 2026 still lies in the 2025 year, so the switch is to a year that has not
        // begun.
        shell.setToday(QDate(2026, 3, 20));
        // The chooser picks 2026 only when it is offered with 2025 in use; otherwise it cancels,
        // so a wrong offer shows up as no switch at all.
        shell.setYearChooser([](QWidget*, const QList<int>& years, int inUse) -> std::optional<int> {
            if (inUse != 2025 || !years.contains(2026))
                return std::nullopt;
            return 2026;
        });
        auto* day = new day::DayWindow(old);
        QVERIFY(day->load(QDate(2026, 3, 20)));
        day->show();
        shell.adoptDayWindow(day);
        // The text is typed but not saved by the test; the switch itself has to store it.
        test::box(day, "Text1")->setPlainText(QStringLiteral("修了式"));

        QTest::mouseClick(test::button(day, "YearButton"), Qt::LeftButton);
        // Any error shown during the switch fails the test with its text.
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join('\n')));
        QCOMPARE(shell.diary().year().startYear(), 2026);
        QCOMPARE(yearOfDataXls(dir.path()), 2026);
        QCOMPARE(day->date(), QDate(2026, 4, 1)); // a year not yet begun opens on its first day
        // The calendar can no longer go before the new year's first day.
        QCOMPARE(test::calendar(day)->minimumDate(), QDate(2026, 4, 1));
        QCOMPARE(test::button(day, "YearButton")->text(), QStringLiteral("2026年度"));
        QVERIFY(day->windowTitle().startsWith(QStringLiteral("Corvelle — 2026年度 4月1日")));
        // The 2026 diary has nothing for 1 April, so the box the 2025 text was typed into is now
        // empty.
        QCOMPARE(test::box(day, "Text1")->toPlainText(), QString());
        // The text typed before the switch is in the 2025 diary, now data-2025.xls.
        const diary::Diary parked(store::DiaryStore(dir.path(), "data-2025.xls"), SchoolYear::starting(2025));
        // The Text1 box is stored as the day's schedule.
        QCOMPARE(parked.readDay(QDate(2026, 3, 20)).schedule, QStringLiteral("修了式"));
        shell.exitProgram();
    }

    void aSwitchThatFailsKeepsTheYearAndTheTexts()
    {
        QTemporaryDir dir;
        const store::DiaryStore store(dir.path());
        const diary::Diary old(store, SchoolYear::starting(2025));
        diary::createDiaryIfMissing(store, old.year());
        // data-2025.xls is taken: parking data.xls would make two files of one year.
        diary::createDiaryIfMissing(store::DiaryStore(dir.path(), "data-2025.xls"), old.year());
        shell::Shell shell(old, [](const QString&, const QStringList&) { return true; });
        auto* day = new day::DayWindow(old);
        QVERIFY(day->load(QDate(2025, 10, 1)));
        shell.adoptDayWindow(day);
        test::box(day, "Text1")->setPlainText(QStringLiteral("運動会"));
        // switchToYear reports the failure by returning false.
        QVERIFY(!shell.switchToYear(2026));
        // Exactly one message, and it names the file that blocked the switch.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("data-2025.xls")));
        QCOMPARE(shell.diary().year().startYear(), 2025);
        QCOMPARE(yearOfDataXls(dir.path()), 2025);
        QCOMPARE(day->date(), QDate(2025, 10, 1));
        QCOMPARE(test::box(day, "Text1")->toPlainText(), QStringLiteral("運動会"));
        // A failed switch lays out no new year's file.
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath("data-2026.xls")));
        shell.exitProgram();
    }

private:
    // Texts handed to the error presenter during the current test.
    QStringList m_messages;
};

QTEST_MAIN(YearsTest)
#include "tst_years.moc"
