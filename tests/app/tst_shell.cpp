// The moves between the four main windows (day, week, month and the 週案 view), shutdown, and the
// buttons that open other windows (統計, 時数, 時間割, 行事予定).

#include "gui/day/daywindow.h"
#include "gui/day/statistics.h"
#include "gui/month/monthwindow.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "app/shell.h"
#include "core/store/diarybook.h"
#include "support/controls.h"
#include "support/accessrecorder.h"
#include "support/input.h"
#include "support/testyear.h"
#include "core/tally/settings.h"
#include "gui/week/weekwindow.h"
#include "core/diary/weekfields.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QCalendarWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace corvelle;
using store::AccessEvent;
using Op = store::AccessEvent::Op;

namespace {

// A day in June of the test year (in 2002 a Wednesday, row 74), its box in the week window and
// its cell in the month window's grid.
const QDate kToday = test::inYear(6, 12);
// Looked up once from kToday through test::rowOf; the checks read this row back with read_cell to
// see what the day window stored.
const int kTodayRow = test::rowOf(kToday);
// weekday_of less one, used as a zero-based index into the week window's numbered boxes so that
// Text1 at this index is today's schedule box.
const int kTodayBox = diary::weekday_of(kToday) - 1;
// Takes the first of the month with addDays(1 - day), turns its weekday into a leading offset,
// then adds the day less one; for example, if weekday_of gives 4 for the first, the 12th lands in
// cell 3 + 11 = 14.
int monthCell(QDate date) { return diary::weekday_of(date.addDays(1 - date.day())) - 1 + date.day() - 1; }

// Each test builds its own Harness, so no store contents, window or recorded event carries over
// from one test to the next.
struct Harness {
    // The shell is built with a fake launcher and a fake leave question, and then it is given a
    // day window that is already loaded and shown, which is the state every action table starts
    // from.
    Harness()
        : memory(store::DiaryStore::inMemory())
        , access(memory)
    {
        // Error boxes are not shown; their texts are collected in messages, so tests can count
        // them and the run never blocks on a dialog.
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { messages << text; });
        // The launcher records the program and its arguments as one list and returns launcherWorks
        // instead of starting a process, which lets tests see exactly what would be run.
        shell = std::make_unique<shell::Shell>(test::diaryOf(memory), [this](const QString& program, const QStringList& args) {
            launches << (QStringList{program} + args);
            return launcherWorks;
        });
        // The question returns leaveWithoutSaving, which is false unless a test sets it; so by
        // default the answer is to go back to the window, and the texts in it are kept.
        shell->setLeaveQuestion([this](QWidget*, const QString& text) {
            questions << text;
            return leaveWithoutSaving;
        });
        // If the load fails, the whole run stops, because every test assumes the day window shows
        // kToday.
        auto* day = new day::DayWindow(test::diaryOf(memory));
        if (!day->load(kToday))
            qFatal("the day window did not load");
        day->show();
        shell->adoptDayWindow(day);
        // The year's class, which 時数 would ask for first.
        tally::storeYearGrade(memory, {});
        // Forgets the events of setup, meaning the load and the grade store, so saveCount and
        // saves() count only what the test itself does; the "start" row of stateTable relies on
        // this to expect zero saves.
        access.clear();
    }
    // The presenter installed above captures this harness; resetting it keeps a later test from
    // writing into the list of a harness that is already gone.
    ~Harness() { look::setErrorPresenter({}); }

    // From now on every save fails, until stopped.
    void failSaves() { access.failWhen([](const AccessEvent& e) { return e.op == Op::Save; }); }

    // Which rows of which column were written, save by save.
    QList<QString> saves() const
    {
        // One entry per Save event, in order; writes after the last save are not reported.
        QList<QString> result;
        QString current;
        // Collects each written column once, as a "cN " token; the trailing space keeps "c1 " from
        // matching inside "c11 ". For example, writes to columns 2, 2 and 4 and then a save give
        // "c2 c4".
        for (const AccessEvent& e : access.events()) {
            if (e.op == Op::Write && !current.contains(QStringLiteral("c%1 ").arg(e.column)))
                current += QStringLiteral("c%1 ").arg(e.column);
            if (e.op == Op::Save) {
                // trimmed drops the last space; a save with no write before it gives an empty
                // string, which exitStoresMonthThenWeekThenDay expects from the hidden windows.
                result << current.trimmed();
                current.clear();
            }
        }
        return result;
    }
    // Which columns were read or written before each save.
    QList<QString> columnsBeforeEachSave() const
    {
        // Works the same way as saves(), but reads count too, so a save that writes nothing still
        // shows which columns its window looked at.
        QList<QString> result;
        QString current;
        for (const AccessEvent& e : access.events()) {
            if ((e.op == Op::Write || e.op == Op::Read) && !current.contains(QStringLiteral("c%1 ").arg(e.column)))
                current += QStringLiteral("c%1 ").arg(e.column);
            if (e.op == Op::Save) {
                result << current.trimmed();
                current.clear();
            }
        }
        return result;
    }
    // Counts Save events since the last access.clear().
    int saveCount() const { return access.count(Op::Save); }

    // Fixed order D, W, M for the visible windows, then " wL" and " mL" for a week or month window
    // that is loaded, visible or not. For example, a visible week with a hidden loaded month gives
    // "W wL mL", and an empty string means that nothing is shown or loaded.
    QString state() const
    {
        QString s;
        for (auto [id, name] : {std::pair{shell::WindowId::Day, 'D'}, {shell::WindowId::Week, 'W'}, {shell::WindowId::Month, 'M'}})
            if (shell->isVisible(id))
                s += QChar(name);
        if (shell->isLoaded(shell::WindowId::Week))
            s += QStringLiteral(" wL");
        if (shell->isLoaded(shell::WindowId::Month))
            s += QStringLiteral(" mL");
        return s;
    }

    // The order of the branches matters: an action goes to the window that is visible, and "close"
    // tries the week first, then the month, then the day. "終了" always clicks the day window's
    // button, whatever is shown; an action with no matching window fails the test and names the
    // current state.
    void act(const QString& action)
    {
        if (action == "週日程" && shell->isVisible(shell::WindowId::Day))
            QTest::mouseClick(test::button(shell->dayWindow(), "Command1"), Qt::LeftButton);
        else if (action == "月日程" && shell->isVisible(shell::WindowId::Day))
            QTest::mouseClick(test::button(shell->dayWindow(), "Command2"), Qt::LeftButton);
        else if (action == "終了")
            QTest::mouseClick(test::button(shell->dayWindow(), "Command5"), Qt::LeftButton);
        else if (action == "日記" && shell->isVisible(shell::WindowId::Week))
            QTest::mouseClick(test::button(shell->weekWindow(), "Command1"), Qt::LeftButton);
        else if (action == "月日程" && shell->isVisible(shell::WindowId::Week))
            QTest::mouseClick(test::button(shell->weekWindow(), "Command2"), Qt::LeftButton);
        else if (action == "日記" && shell->isVisible(shell::WindowId::Month))
            QTest::mouseClick(test::button(shell->monthWindow(), "Command1"), Qt::LeftButton);
        else if (action == "週日程" && shell->isVisible(shell::WindowId::Month))
            QTest::mouseClick(test::button(shell->monthWindow(), "Command2"), Qt::LeftButton);
        else if (action == "close" && shell->isVisible(shell::WindowId::Week))
            shell->weekWindow()->close();
        else if (action == "close" && shell->isVisible(shell::WindowId::Month))
            shell->monthWindow()->close();
        else if (action == "close" && shell->isVisible(shell::WindowId::Day))
            shell->dayWindow()->close();
        else
            QFAIL(qPrintable("no such action here: " + action + " in state " + state()));
        // Runs any deletions the action posted with deleteLater, so that windows closed by the
        // shell are really gone before state() or the next action looks at them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before access, which wraps it, and before shell, so the shell is destroyed before
    // the store it reads.
    store::DiaryStore memory;
    // Records each open, read, write and save on memory, and can make chosen operations fail.
    test::AccessRecorder access;
    std::unique_ptr<shell::Shell> shell;
    QStringList messages;
    QStringList questions;
    // Each entry holds the program followed by its arguments, as the fake launcher received them.
    QList<QStringList> launches;
    // The answer the fake leave question gives; true means close without saving.
    bool leaveWithoutSaving = false;
    // The fake launcher's return value; a test sets it false to make launching fail.
    bool launcherWorks = true;
};

// Adds text at the end of the box through test::typeAtEnd, so the window sees an edit and marks it
// to be stored.
void type(QPlainTextEdit* box, const QString& text) { test::typeAtEnd(box, text); }

} // namespace

// Each slot makes a fresh Harness; the slots ending in _data supply the rows for the slot of the
// same name.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void stateTable_data();
    void stateTable();
    void exitWithOnlyTheDayWindowStoresTheDayOnly();
    void exitStoresMonthThenWeekThenDay();
    void exitDoesNotWriteAHiddenWindowsOlderTexts();
    void closingTheMonthKeepsTheHiddenWeekLoaded();
    void closedWeekLoadsAfreshAtTheDayWindowsDate();
    void aWindowShownAgainShowsWhatAnotherStored();
    void leavingAWindowWhoseStoreFailsKeepsItAndItsTexts_data();
    void leavingAWindowWhoseStoreFailsKeepsItAndItsTexts();
    void exitWithAFailingStoreAsksTheTeacher_data();
    void exitWithAFailingStoreAsksTheTeacher();
    void aFailedStoreOnClosingIsOneQuestion_data();
    void aFailedStoreOnClosingIsOneQuestion();
    void theLeaveQuestionDefaultsToGoingBack();
    void statisticsPassesThePathAsOneArgument_data();
    void statisticsPassesThePathAsOneArgument();
    void statisticsTellsWhatIsWrong();
    void weekAndMonthPrintWhatTheyShow();
    void weekWindowOpensTheLessonHours();
    void weekWindowOpensThePlanWindows_data();
    void weekWindowOpensThePlanWindows();
    void weekWindowAndWeekPlanShowOneWeek();
};

// Each row: the actions from the start (day window visible), then the state after them.
void ShellTest::stateTable_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("expected");
    // How many saves the actions cause in all, counted from the start state.
    QTest::addColumn<int>("saves");
    // The day window stores before it is left; the week and month windows store before they
    // are left or closed.
    QTest::newRow("start") << QStringList{} << "D" << 0;
    // Leaving the day window stores it once, and the week window is loaded as it is shown.
    QTest::newRow("D 週日程") << QStringList{"週日程"} << "W wL" << 1;
    QTest::newRow("D 月日程") << QStringList{"月日程"} << "M mL" << 1;
    QTest::newRow("W 日記") << QStringList{"週日程", "日記"} << "D wL" << 2;
    // The week window stays loaded but hidden while the month is shown; both the day and the week
    // store as they are left.
    QTest::newRow("W 月日程") << QStringList{"週日程", "月日程"} << "M wL mL" << 2;
    // Closing the week unloads it, so no wL is left; the close stores the week, making two saves
    // together with the day's.
    QTest::newRow("W close") << QStringList{"週日程", "close"} << "D" << 2;
    QTest::newRow("M 日記") << QStringList{"月日程", "日記"} << "D mL" << 2;
    QTest::newRow("M 週日程") << QStringList{"月日程", "週日程"} << "W wL mL" << 2;
    QTest::newRow("M close") << QStringList{"月日程", "close"} << "D" << 2;
    // Going back to the week shows the window that is already loaded again, with wL once; the day
    // stores on each leave, and the week stores when it is left.
    QTest::newRow("W D W") << QStringList{"週日程", "日記", "週日程"} << "W wL" << 3;
    // Exit with only the day window stores it once and leaves no window shown or loaded.
    QTest::newRow("D 終了") << QStringList{"終了"} << "" << 1;
    // The day window's close box behaves like 終了, with one save and nothing left.
    QTest::newRow("D close") << QStringList{"close"} << "" << 1;
}

void ShellTest::stateTable()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, expected);
    QFETCH(int, saves);
    Harness h;
    // The spy is made before the actions so it sees a finished signal from any of them.
    QSignalSpy finished(h.shell.get(), &shell::Shell::finished);
    for (const QString& action : actions)
        h.act(action);
    QCOMPARE(h.state(), expected);
    QCOMPARE(h.saveCount(), saves);
    // finished is emitted once, and only when the actions leave nothing shown or loaded.
    QCOMPARE(finished.count(), expected.isEmpty() ? 1 : 0);
    QVERIFY(h.messages.isEmpty());
}

void ShellTest::exitWithOnlyTheDayWindowStoresTheDayOnly()
{
    Harness h;
    // Text1 of the day window holds the schedule column, as the read_cell check below shows.
    type(test::box(h.shell->dayWindow(), "Text1"), QStringLiteral("職員会議"));
    h.act("終了");
    // No week or month window was ever loaded, so the exit has only the day's save.
    QCOMPARE(h.saveCount(), 1);
    auto book = store::open_diary_book(h.memory);
    QCOMPARE(book.read_cell(kTodayRow, diary::column::kSchedule), QStringLiteral("職員会議"));
}

void ShellTest::exitStoresMonthThenWeekThenDay()
{
    Harness h;
    // These three steps leave the week and the month loaded but hidden behind the day window, so
    // the exit has three windows to store.
    h.act("週日程");
    h.act("月日程");
    h.act("日記");
    type(test::box(h.shell->dayWindow(), "Text1"), QStringLiteral("日"));
    // Every box gets text, so the day's save writes all of its columns.
    for (auto* box : h.shell->dayWindow()->findChildren<QPlainTextEdit*>())
        box->setPlainText(QStringLiteral("日"));
    // Only the events of the exit are checked.
    h.access.clear();
    h.act("終了");
    // The hidden month and week windows read their texts again and store them, which writes
    // nothing since nothing changed; the day writes everything. The columns each reaches say
    // which window it is: the month only schedules, the week schedules and subjects.
    const QList<QString> saves = h.saves();
    QCOMPARE(saves.size(), 3);
    QCOMPARE(saves[0], QString());
    QCOMPARE(saves[1], QString());
    const QList<QString> reached = h.columnsBeforeEachSave();
    // The first save is the month's, since the month stores first at exit; it reaches only column
    // 2.
    QCOMPARE(reached[0], QStringLiteral("c2"));
    // The week reaches column 2 and then column 4 first, and never column 11.
    QVERIFY2(reached[1].startsWith(QStringLiteral("c2 c4")) && !reached[1].contains(QStringLiteral("c11")), qPrintable(reached[1]));
    // The day's own save comes last and writes columns that neither hidden window reaches.
    QVERIFY2(saves[2].contains(QStringLiteral("c18")) && saves[2].contains(QStringLiteral("c19")), qPrintable(saves[2]));
    QCOMPARE(h.state(), QString());
}

void ShellTest::exitDoesNotWriteAHiddenWindowsOlderTexts()
{
    Harness h;
    h.act("週日程");
    h.act("月日程"); // the week window, hidden now, still shows Friday's schedule empty
    // Two days after kToday, in the same week as kToday.
    const QDate friday = kToday.addDays(2);
    // monthCell turns the date into the index of its Text3 box in the month grid.
    type(test::box(h.shell->monthWindow(), "Text3", monthCell(friday)), QStringLiteral("月日程で書いた"));
    h.act("日記");
    h.act("終了");
    // Day, week and month when each was left; then month, week and day at exit.
    QCOMPARE(h.saves().size(), 6);
    auto book = store::open_diary_book(h.memory);
    QCOMPARE(book.read_cell(test::rowOf(friday), diary::column::kSchedule),
             QStringLiteral("月日程で書いた"));
}

void ShellTest::closingTheMonthKeepsTheHiddenWeekLoaded()
{
    Harness h;
    h.act("週日程");
    // kTodayBox picks today's schedule box in the week window.
    type(test::box(h.shell->weekWindow(), "Text1", kTodayBox), QStringLiteral("水曜の予定"));
    h.act("月日程");
    // With the week hidden, "close" goes to the month window, which stores and unloads.
    h.act("close");
    // Only the month is unloaded; the week stays loaded behind the day window.
    QCOMPARE(h.state(), QStringLiteral("D wL"));
    h.act("週日程");
    // The week window shown again still holds the text that was stored when it was left.
    QCOMPARE(test::box(h.shell->weekWindow(), "Text1", kTodayBox)->toPlainText(), QStringLiteral("水曜の予定"));
}

void ShellTest::closedWeekLoadsAfreshAtTheDayWindowsDate()
{
    Harness h;
    h.act("週日程");
    // Closing the week unloads it, unlike leaving it with 日記.
    h.act("close");
    QCOMPARE(h.state(), QStringLiteral("D"));
    // Changes only the date the day window has selected; nothing is stored.
    test::calendar(h.shell->dayWindow())->setSelectedDate(test::inYear(9, 3)); // the teacher's pick
    h.act("週日程");
    // A week that is not loaded opens on the day window's selected date, not on the date it showed
    // last.
    QCOMPARE(h.shell->weekWindow()->date(), test::inYear(9, 3));
}

void ShellTest::aWindowShownAgainShowsWhatAnotherStored()
{
    Harness h;
    type(test::box(h.shell->dayWindow(), "Text1"), QStringLiteral("日記で"));
    // Leaving the day window stores it before the month loads, so the month sees the new text.
    h.act("月日程");
    // The month window was loaded after the day stored: it shows the day's text.
    const int cell = monthCell(kToday);
    QCOMPARE(test::box(h.shell->monthWindow(), "Text3", cell)->toPlainText(), QStringLiteral("日記で"));
    type(test::box(h.shell->monthWindow(), "Text3", cell), QStringLiteral("、月日程で"));
    // Leaving the month stores the appended text; the week, loaded only now, reads it.
    h.act("週日程");
    QCOMPARE(test::box(h.shell->weekWindow(), "Text1", kTodayBox)->toPlainText(), QStringLiteral("日記で、月日程で"));
    type(test::box(h.shell->weekWindow(), "Text1", kTodayBox), QStringLiteral("、週日程で"));
    // The day window reloads when shown again, so it picks up what the week stored.
    h.act("日記");
    QCOMPARE(test::box(h.shell->dayWindow(), "Text1")->toPlainText(), QStringLiteral("日記で、月日程で、週日程で"));
    // The month window, hidden meanwhile, reloads too, and its next store writes the newest text.
    h.act("月日程");
    QCOMPARE(test::box(h.shell->monthWindow(), "Text3", cell)->toPlainText(), QStringLiteral("日記で、月日程で、週日程で"));
}

// Covers each of the two ways out of each of the three windows.
void ShellTest::leavingAWindowWhoseStoreFailsKeepsItAndItsTexts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("action");
    QTest::newRow("day to week") << "D" << "週日程";
    QTest::newRow("day to month") << "D" << "月日程";
    QTest::newRow("week to day") << "W" << "日記";
    QTest::newRow("week to month") << "W" << "月日程";
    QTest::newRow("month to day") << "M" << "日記";
    QTest::newRow("month to week") << "M" << "週日程";
}

void ShellTest::leavingAWindowWhoseStoreFailsKeepsItAndItsTexts()
{
    QFETCH(QString, window);
    QFETCH(QString, action);
    Harness h;
    if (window == "W")
        h.act("週日程");
    if (window == "M")
        h.act("月日程");
    // The same day's schedule box, picked in whichever window is shown.
    QPlainTextEdit* box = window == "D" ? test::box(h.shell->dayWindow(), "Text1")
                          : window == "W" ? test::box(h.shell->weekWindow(), "Text1", kTodayBox)
                                          : test::box(h.shell->monthWindow(), "Text3", monthCell(kToday));
    type(box, QStringLiteral("消えない"));
    const QString before = h.state();
    // Saves fail only from here on, so reaching the window above was stored normally.
    h.failSaves();
    h.act(action);
    // The failed store keeps the window shown; the move does not happen.
    QCOMPARE(h.state(), before);
    QCOMPARE(box->toPlainText(), QStringLiteral("消えない"));
    // Exactly one error message, which names the failed save.
    QCOMPARE(h.messages.size(), 1);
    QVERIFY(h.messages.first().contains(QStringLiteral("保存")));
}

void ShellTest::exitWithAFailingStoreAsksTheTeacher_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<bool>("leave");
    // Rows pair the exit action with the answer the leave question gives; close goes to whichever
    // window is in front.
    QTest::newRow("day, stay") << QStringList{} << "終了" << false;
    QTest::newRow("day, leave") << QStringList{} << "終了" << true;
    QTest::newRow("close box, stay") << QStringList{} << "close" << false;
    QTest::newRow("week loaded, stay") << QStringList{"週日程", "日記"} << "終了" << false;
    QTest::newRow("month loaded, leave") << QStringList{"月日程", "日記"} << "終了" << true;
    // The week is in front, so close is the week's close box.
    QTest::newRow("week closed, stay") << QStringList{"週日程"} << "close" << false;
}

void ShellTest::exitWithAFailingStoreAsksTheTeacher()
{
    QFETCH(QStringList, before);
    QFETCH(QString, exit);
    QFETCH(bool, leave);
    Harness h;
    for (const QString& action : before)
        h.act(action);
    const QString state = h.state();
    // Made after the setup actions, so only the exit's finished signal is counted.
    QSignalSpy finished(h.shell.get(), &shell::Shell::finished);
    h.failSaves();
    h.leaveWithoutSaving = leave;
    h.act(exit);
    // Asked once for each window whose store failed, until the teacher chooses to stay.
    QVERIFY(!h.questions.isEmpty());
    QVERIFY(h.questions.first().contains(QStringLiteral("失われます")));
    // Staying stops the asking after the first question.
    if (!leave)
        QCOMPARE(h.questions.size(), 1);
    if (leave) {
        // Choosing to leave lets the hidden week and month windows go, whatever their stores did.
        QVERIFY(!h.state().contains('W') && !h.state().contains('M'));
        if (exit == "終了")
            QCOMPARE(finished.count(), 1);
    } else {
        // Staying keeps every window as it was, and the program does not finish.
        QCOMPARE(h.state(), state);
        QCOMPARE(finished.count(), 0);
    }
}

void ShellTest::aFailedStoreOnClosingIsOneQuestion_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<QString>("window");
    // The last column is the window name the question must contain.
    QTest::newRow("終了") << QStringList{} << "終了" << "日記の画面";
    QTest::newRow("day's close box") << QStringList{} << "close" << "日記の画面";
    QTest::newRow("week's close box") << QStringList{"週日程"} << "close" << "週日程の画面";
    QTest::newRow("month's close box") << QStringList{"月日程"} << "close" << "月日程の画面";
    // With the month loaded, the month stores first at exit, so its failure is the one asked
    // about.
    QTest::newRow("終了 with the month loaded") << QStringList{"月日程", "日記"} << "終了" << "月日程の画面";
}

// No message before the question: one question, naming the window and what went wrong.
void ShellTest::aFailedStoreOnClosingIsOneQuestion()
{
    QFETCH(QStringList, before);
    QFETCH(QString, exit);
    QFETCH(QString, window);
    Harness h;
    for (const QString& action : before)
        h.act(action);
    h.failSaves();
    h.act(exit);
    // The failure is told inside the question; no separate error message comes before it.
    QCOMPARE(h.messages, QStringList());
    QCOMPARE(h.questions.size(), 1);
    const QString& question = h.questions.first();
    QVERIFY2(question.contains(window), qPrintable(question));
    // The question carries the text of the failure that the recorder injected.
    QVERIFY2(question.contains(test::kInjectedFailure), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("画面に戻る")) && question.contains(QStringLiteral("保存せずに閉じる")),
             qPrintable(question));
    QVERIFY2(!question.contains(QStringLiteral("もう一度保存してください")), qPrintable(question));
}

void ShellTest::theLeaveQuestionDefaultsToGoingBack()
{
    // Built but never shown, so its buttons can be inspected directly.
    const auto box = shell::makeLeaveQuestionBox(nullptr, QStringLiteral("問い"));
    QCOMPARE(box->buttons().size(), 2);
    QVERIFY(box->defaultButton());
    QCOMPARE(box->defaultButton()->text(), QStringLiteral("画面に戻る"));
    // Escape presses the same button as Enter, so both go back to the window.
    QCOMPARE(box->escapeButton(), static_cast<QAbstractButton*>(box->defaultButton()));
    // The leave button is found by its object name.
    QVERIFY(box->findChild<QPushButton*>(QStringLiteral("leave")));
    QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("leave"))->text(), QStringLiteral("保存せずに閉じる"));
}

void ShellTest::statisticsPassesThePathAsOneArgument_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "diary";
    // Quotes, a dollar sign, parentheses and a semicolon that a shell would act on.
    QTest::newRow("spaces and quotes") << "my \"diary\" 2002 ' $(rm -rf x) ;";
    QTest::newRow("Japanese") << "日記 フォルダー";
}

void ShellTest::statisticsPassesThePathAsOneArgument()
{
    QFETCH(QString, folder);
    // An empty nikki.xls is made in the folder, so openStatistics finds a file to open.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(folder));
    const QString path = QDir(dir.path()).filePath(folder + "/nikki.xls");
    QFile nikki(path);
    QVERIFY(nikki.open(QIODevice::WriteOnly));
    nikki.close();
    QStringList launched;
    QVERIFY(day::openStatistics(nullptr, QDir(dir.path()).filePath(folder), [&](const QString& program, const QStringList& args) {
        launched = QStringList{program} + args;
        return true;
    }));
    // Exactly two entries: the program and the cleaned path as one argument, with no quoting
    // added.
    QCOMPARE(launched, (QStringList{"xdg-open", QDir::cleanPath(path)}));
}

void ShellTest::statisticsTellsWhatIsWrong()
{
    Harness h;
    // The in-memory store has no folder with nikki.xls in it: 統計 counts the lesson hours
    // instead, of what is stored, so the day is stored first.
    type(test::box(h.shell->dayWindow(), "Text3", 0), QStringLiteral("国語"));
    // Command3 is 統計 in the day window.
    QTest::mouseClick(test::button(h.shell->dayWindow(), "Command3"), Qt::LeftButton);
    // The in-memory store has no folder, so nothing is launched and the lesson-hour window opens
    // instead.
    QCOMPARE(h.launches.size(), 0);
    QVERIFY2(h.messages.isEmpty(), qPrintable(h.messages.join('\n')));
    QCOMPARE(h.saveCount(), 1);
    QVERIFY(h.shell->tallyWindow() && h.shell->tallyWindow()->isVisible());
    QVERIFY(h.shell->isVisible(shell::WindowId::Day));
    // Hidden so the rest of the test does not find it on the screen.
    h.shell->tallyWindow()->hide();

    QTemporaryDir dir;
    QFile nikki(QDir(dir.path()).filePath("nikki.xls"));
    QVERIFY(nikki.open(QIODevice::WriteOnly));
    nikki.close();
    QStringList messages;
    // A list of its own for the direct openStatistics call, which goes through no harness.
    look::setErrorPresenter([&](QWidget*, const QString&, const QString& text) { messages << text; });
    // The launcher reports failure, so openStatistics returns false and shows one message naming
    // the program it tried.
    QVERIFY(!day::openStatistics(nullptr, dir.path(), [](const QString&, const QStringList&) { return false; }));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("xdg-open")));
}

// 印刷 stores the shown week or month first, so that the print shows it; a store that fails
// prints nothing.
void ShellTest::weekAndMonthPrintWhatTheyShow()
{
    Harness h;
    h.act("週日程");
    week::WeekWindow* week = h.shell->weekWindow();
    QList<QDate> printed;
    QStringList storedWhenPrinted;
    // The preview records the day it was given and what the diary holds for today at that moment,
    // which shows whether the week was stored before printing.
    week->setPrintPreview([&](QWidget*, const diary::Diary& d, QDate day) {
        printed << day;
        storedWhenPrinted << d.readDay(kToday).schedule;
        return true;
    });
    type(test::box(week, "Text1", kTodayBox), QStringLiteral("印刷前に入力"));
    // Only the events of the print are counted.
    h.access.clear();
    QTest::mouseClick(test::button(week, "Command3"), Qt::LeftButton);
    QCOMPARE(printed, QList<QDate>{kToday});
    QCOMPARE(storedWhenPrinted, QStringList{QStringLiteral("印刷前に入力")});
    // One save, the week's, made before the preview.
    QCOMPARE(h.saveCount(), 1);

    h.failSaves();
    type(test::box(week, "Text1", kTodayBox), QStringLiteral("、続き"));
    // The store fails, so the preview is not called and one message is shown.
    QTest::mouseClick(test::button(week, "Command3"), Qt::LeftButton);
    QCOMPARE(printed.size(), 1);
    QCOMPARE(h.messages.size(), 1);
    // Saves work again, so leaving the week below succeeds.
    h.access.stopFailing();
    h.messages.clear();

    h.act("月日程");
    month::MonthWindow* month = h.shell->monthWindow();
    QList<QDate> months;
    // The month preview gets the first day of the month shown.
    month->setPrintPreview([&](QWidget*, const diary::Diary&, QDate first) {
        months << first;
        return true;
    });
    QTest::mouseClick(test::button(month, "Command3"), Qt::LeftButton);
    // For the 12th, addDays(-11) gives the 1st.
    QCOMPARE(months, QList<QDate>{kToday.addDays(1 - kToday.day())});
    QVERIFY(h.messages.isEmpty());
}

// 時数 in the week window stores the week, then counts the lesson hours of what is stored.
void ShellTest::weekWindowOpensTheLessonHours()
{
    Harness h;
    h.act("週日程");
    // Puts text in one of the week's Text3 boxes, at an index computed from kTodayBox, so the
    // stored week has something to count.
    type(test::box(h.shell->weekWindow(), "Text3", (kTodayBox - 1) * 7), QStringLiteral("算数"));
    h.access.clear();
    // Command4 is 時数 in the week window.
    QTest::mouseClick(test::button(h.shell->weekWindow(), "Command4"), Qt::LeftButton);
    QCOMPARE(h.saveCount(), 1);
    QVERIFY(h.shell->tallyWindow() && h.shell->tallyWindow()->isVisible());
    // The lesson-hour window opens beside the week; the week stays visible.
    QVERIFY(h.shell->isVisible(shell::WindowId::Week));
    QVERIFY(h.messages.isEmpty());
    h.shell->tallyWindow()->hide();
}

void ShellTest::weekWindowOpensThePlanWindows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    // The button's object name, and the object name of the modal window it should open.
    QTest::newRow("時間割") << "Command9" << "TimetableWindow";
    QTest::newRow("行事予定") << "Command10" << "CalendarWindow";
}

// 時間割 and 行事予定 in the week window the shell made store the week, then open the year's plan
// window, modal over the week.
void ShellTest::weekWindowOpensThePlanWindows()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    Harness h;
    h.act("週日程");
    week::WeekWindow* week = h.shell->weekWindow();
    type(test::box(week, "Text1", kTodayBox), QStringLiteral("計画の前に"));
    h.access.clear();
    QString opened;
    // The click blocks while the modal window runs, so a timer looks every 10 ms for the active
    // modal, records its name and closes it, which lets mouseClick return.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            // A modal window with another parent shows up as a mismatch in the name.
            if (modal->parentWidget() != week)
                opened += QStringLiteral(" (not over the week window)");
            modal->close();
        }
    });
    closer.start(10);
    QTest::mouseClick(test::button(week, button), Qt::LeftButton);
    closer.stop();
    QCOMPARE(opened, window);
    // The week was stored before the plan window opened.
    QCOMPARE(h.shell->diary().readDay(kToday).schedule, QStringLiteral("計画の前に"));
    QVERIFY(h.messages.isEmpty());
}

// 週案 in the week window opens the 週案 view on the week shown there; 戻る goes back to the
// week window on the week the view showed last; each stores what it shows first.
void ShellTest::weekWindowAndWeekPlanShowOneWeek()
{
    Harness h;
    h.act("週日程");
    week::WeekWindow* week = h.shell->weekWindow();
    // Two weeks after kToday, so the view can only match it by following the week window's date.
    const QDate later = kToday.addDays(14);
    // The shell's week window now shows the later week.
    QVERIFY(week->load(later));
    // kTodayBox is the same weekday in the later week.
    type(test::box(week, "Text1", kTodayBox), QStringLiteral("週日程の予定"));
    // Command5 is 週案; the week stores first, and then it is hidden behind the view.
    QTest::mouseClick(test::button(week, "Command5"), Qt::LeftButton);
    weekplan::WeekPlanWindow* plan = h.shell->weekPlanWindow();
    QVERIFY(plan && plan->isVisible());
    QVERIFY(!week->isVisible());
    QCOMPARE(h.shell->diary().readDay(later).schedule, QStringLiteral("週日程の予定"));
    // The view's date is the week key of the week shown, not the exact day.
    QCOMPARE(plan->date(), diary::weekKey(later));

    type(plan->aimsBox(), QStringLiteral("週のめあて"));
    // Next moves the view on by seven days.
    QTest::mouseClick(plan->nextButton(), Qt::LeftButton);
    QCOMPARE(plan->date(), diary::weekKey(later).addDays(7));
    // 戻る shows the week window on the week the view last showed.
    QTest::mouseClick(plan->backButton(), Qt::LeftButton);
    QVERIFY(week->isVisible());
    QVERIFY(!plan->isVisible());
    // Compared by Sunday, since the week window may hold any day of that week.
    QCOMPARE(diary::sunday_of(week->date()), diary::sunday_of(later.addDays(7)));
    // The aims typed for the first week were stored when the view moved on.
    QCOMPARE(diary::readWeekNotes(h.shell->diary(), later).aims, QStringLiteral("週のめあて"));

    // The view follows the week window to whatever week it shows when opened again.
    QVERIFY(week->load(kToday));
    QTest::mouseClick(test::button(week, "Command5"), Qt::LeftButton);
    QCOMPARE(plan->date(), diary::weekKey(kToday));
    QVERIFY(h.messages.isEmpty());
    // Exit unloads the 週案 view as well.
    h.shell->exitProgram();
    QVERIFY(!h.shell->isLoaded(shell::WindowId::WeekPlan));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Closing windows during the tests must not end the event loop before QTest finishes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Applies the same look the program uses, so fonts and palettes match what the windows expect.
    look::installApplicationLook(app);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
