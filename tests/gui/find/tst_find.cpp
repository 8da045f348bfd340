// 検索 from the windows: Ctrl+F, a word, Return, a result chosen with Return. The day window
// then shows the result's day with the match selected in its box (the 週案 view a week's field),
// whichever window Ctrl+F was pressed in; a result of another school year switches years only
// when the teacher agrees.

#include "gui/day/daywindow.h"
#include "core/diary/weekfields.h"
#include "core/diary/yearfiles.h"
#include "gui/find/finddialog.h"
#include "gui/look/problems.h"
#include "gui/month/monthwindow.h"
#include "app/shell.h"
#include "support/controls.h"
#include "support/input.h"
#include "gui/week/weekwindow.h"
#include "gui/weekplan/weekplanwindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace corvelle;

namespace {

// The day the shell treats as today: init loads the day window on it, and the week 週案 view opens
// on its week, the one starting 2026-06-08.
const QDate kToday(2026, 6, 12);
// Stored in half-width lower case so that the full-width or upper-case searches below must still
// find it; the selection checked afterwards is the stored "pc室", not the word typed.
const QString kLesson = QStringLiteral("国語の後にpc室でタイピング");

// Creating the year's diary first lets each call write into the fresh temporary folder, whatever
// year file it names.
void writeDay(const store::DiaryStore& store, int startYear, QDate date, const diary::DayEntry& day)
{
    const diary::SchoolYear year = diary::SchoolYear::starting(startYear);
    diary::createDiaryIfMissing(store, year);
    diary::Diary(store, year).writeDay(date, day);
}

} // namespace

class TestFind : public QObject {
    Q_OBJECT
private slots:
    // Each test starts with three stored days: one in the 2024 year file and two in the file in
    // use for 2026. Only the 2026-06-02 and 2026-09-15 days contain the word in the year in use.
    void init()
    {
        // A fresh folder for every test, so one test's stored or typed text never turns up in
        // another's results.
        QVERIFY(m_dir.emplace().isValid());
        // This store names the 2024 year file, while the one below uses the store's own default
        // file for the year in use.
        const store::DiaryStore kept(m_dir->path(), diary::yearFileName(2024));
        diary::DayEntry old;
        old.impressions = QStringLiteral("遠足\nＰＣ室で写真");
        writeDay(kept, 2024, QDate(2024, 5, 10), old);
        const store::DiaryStore inUse(m_dir->path());
        diary::DayEntry lesson;
        // The third contents field, which the result list labels 内容3 and the day window shows in
        // the third Text4 box.
        lesson.contents[2] = kLesson;
        writeDay(inUse, 2026, QDate(2026, 6, 2), lesson);
        diary::DayEntry later;
        later.schedule = QStringLiteral("ＰＣ室 点検");
        writeDay(inUse, 2026, QDate(2026, 9, 15), later);

        m_told.clear();
        // Messages are collected instead of shown, so each test can check that nothing went wrong
        // without a dialog blocking it.
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_told << text; });
        const diary::Diary diary(inUse, diary::SchoolYear::starting(2026));
        m_shell = std::make_unique<shell::Shell>(diary, [](const QString&, const QStringList&) { return true; });
        m_shell->setToday(kToday);
        // Each question records the year asked about and answers with m_agree, which a test sets
        // before choosing.
        m_shell->setYearSwitchQuestion([this](QWidget*, const diary::SchoolYear& to) {
            m_asked << to.startYear();
            return m_agree;
        });
        // The window is handed to the shell and not deleted by the test itself; cleanup resets
        // only the shell.
        auto* day = new day::DayWindow(diary);
        QVERIFY(day->load(kToday));
        day->show();
        m_shell->adoptDayWindow(day);
        QVERIFY(QTest::qWaitForWindowExposed(day));
    }

    void cleanup()
    {
        // The shell and its windows go before the presenter is reset and before the folder is
        // removed, so nothing reports or writes after its files are gone.
        m_shell.reset();
        look::setErrorPresenter({});
        m_dir.reset();
    }

    // Ctrl+F in the window, the word typed, Return: the list of what was found.
    void search(look::DiaryWindow* from, const QString& word, bool allYears)
    {
        // Ctrl+F is sent to this window, so it must be the active one for the shortcut to reach
        // it.
        from->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(from));
        QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
        find::FindDialog* dialog = m_shell->findDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // QTRY because the box may get its focus only after the dialog has become active.
        QTRY_VERIFY(dialog->searchBox()->hasFocus());
        // Set before typing, so the Return searches in the scope the test asks for.
        dialog->allYearsBox()->setChecked(allYears);
        test::typeText(dialog->searchBox(), word);
        QTest::keyClick(dialog->searchBox(), Qt::Key_Return);
    }

    // The result of `date` chosen as the teacher does: the arrow keys to it, then Return.
    void choose(QDate date)
    {
        QTreeWidget* list = m_shell->findDialog()->resultList();
        // The rows are taken to be in the order of matches(); only the first match of the date is
        // used.
        const QList<diary::Match>& matches = m_shell->findDialog()->matches();
        list->setFocus();
        int row = 0;
        while (row < matches.size() && matches[row].date != date)
            ++row;
        QVERIFY(row < matches.size());
        // Starting from the first row each time makes the number of Down presses equal to the row,
        // also on a second choose in the same test. For example, 2026-09-14 in
        // aWeekFieldOpensTheWeekPlan is row 1, so one Down.
        list->setCurrentItem(list->topLevelItem(0));
        for (int i = 0; i < row; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    }

    void opensTheDayWithTheMatchSelected_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("day window") << int(WindowId::Day);
        QTest::newRow("week window") << int(WindowId::Week);
        QTest::newRow("month window") << int(WindowId::Month);
        QTest::newRow("週案 view") << int(WindowId::WeekPlan);
    }

    void opensTheDayWithTheMatchSelected()
    {
        QFETCH(int, from);
        const auto id = WindowId(from);
        // init already shows the day window; any other window is opened from it before the search.
        if (id != WindowId::Day)
            m_shell->go(WindowId::Day, id);
        look::DiaryWindow* window = m_shell->window(id);
        QVERIFY(window && window->isVisible());

        search(window, QStringLiteral("ＰＣ室"), false);
        // With allYears off, only the year in use is searched: the 2026-06-02 lesson and the
        // 2026-09-15 schedule, so two rows.
        QCOMPARE(m_shell->findDialog()->resultList()->topLevelItemCount(), 2);
        QCOMPARE(m_shell->findDialog()->resultList()->topLevelItem(0)->text(1), QStringLiteral("内容3"));
        choose(QDate(2026, 6, 2));

        day::DayWindow* day = m_shell->dayWindow();
        QVERIFY(day->isVisible());
        // Whichever window Ctrl+F was pressed in, choosing a day result leaves only the day window
        // shown.
        for (const WindowId other : {WindowId::Week, WindowId::Month, WindowId::WeekPlan})
            QVERIFY(!m_shell->isVisible(other));
        QCOMPARE(day->date(), QDate(2026, 6, 2));
        QCOMPARE(test::box(day, "Text4", 2)->toPlainText(), kLesson);
        const QTextCursor cursor = test::box(day, "Text4", 2)->textCursor();
        // "国語の後に" is 5 characters, so the selection starts at 5.
        QCOMPARE(cursor.selectionStart(), kLesson.indexOf(QStringLiteral("pc室")));
        QCOMPARE(cursor.selectedText(), QStringLiteral("pc室"));
        QTRY_VERIFY(test::box(day, "Text4", 2)->hasFocus());
        // The result is in the year in use, so no year question is asked.
        QVERIFY(m_asked.isEmpty());
        QVERIFY(m_told.isEmpty());
    }

    // What was typed and not yet stored is found: the shown day is stored before the search.
    void findsWhatWasJustTyped()
    {
        day::DayWindow* day = m_shell->dayWindow();
        test::box(day, "Text1")->setFocus();
        // The text is only typed, not stored; the search must see it, giving three results with
        // 2026-06-02 and 2026-09-15.
        test::typeText(test::box(day, "Text1"), QStringLiteral("pc室の鍵"));
        search(day, QStringLiteral("PC室"), false);
        QCOMPARE(m_shell->findDialog()->matches().size(), 3);
        choose(kToday);
        QCOMPARE(day->date(), kToday);
        QCOMPARE(test::box(day, "Text1")->textCursor().selectedText(), QStringLiteral("pc室"));
        // A new Diary read from the folder shows that the typed text reached the file, not just
        // the window.
        QCOMPARE(diary::Diary(store::DiaryStore(m_dir->path()), diary::SchoolYear::starting(2026)).readDay(kToday).schedule,
                 QStringLiteral("pc室の鍵"));
    }

    // A week's field (dated by its Monday) opens the 週案 view, where it is typed, on that week
    // with the match selected in the field's box, also when the view was last left on another
    // week. What was just typed in the view is stored before the search, and found.
    void aWeekFieldOpensTheWeekPlan()
    {
        const diary::Diary diary(store::DiaryStore(m_dir->path()), diary::SchoolYear::starting(2026));
        // Written under a Wednesday; the view and the result list then place it on that week's
        // Monday, 2026-09-14. The second of the three fields is the one listed as 反省.
        diary::writeWeekNotes(diary, QDate(2026, 9, 16), {{}, QStringLiteral("来週はＰＣ室の使い方を決める"), {}});
        m_shell->go(WindowId::Day, WindowId::WeekPlan);
        weekplan::WeekPlanWindow* plan = m_shell->weekPlanWindow();
        QVERIFY(plan && plan->isVisible());
        // The view opens on the Monday of kToday's week.
        QCOMPARE(plan->date(), QDate(2026, 6, 8));
        plan->notesBox()->setFocus();
        test::typeText(plan->notesBox(), QStringLiteral("pc室の使い方の連絡"));

        // Two results: the notes just typed on the 2026-06-08 week (row 0), and the 2026-09-14
        // reflection (row 1). The 2026-06-02 lesson lacks "の使い".
        search(plan, QStringLiteral("ＰＣ室の使い"), false);
        QCOMPARE(m_shell->findDialog()->matches().size(), 2);
        QCOMPARE(m_shell->findDialog()->resultList()->topLevelItem(1)->text(1), QStringLiteral("反省"));
        QCOMPARE(diary::readWeekNotes(diary, QDate(2026, 6, 8)).notes, QStringLiteral("pc室の使い方の連絡"));
        choose(QDate(2026, 9, 14));
        QCOMPARE(m_shell->weekPlanWindow(), plan);
        QVERIFY(plan->isVisible());
        for (const WindowId other : {WindowId::Day, WindowId::Week, WindowId::Month})
            QVERIFY(!m_shell->isVisible(other));
        QCOMPARE(plan->date(), QDate(2026, 9, 14));
        QCOMPARE(plan->reflectionBox()->textCursor().selectedText(), QStringLiteral("ＰＣ室の使い"));
        // "来週は" is 3 characters, so the match starts at 3.
        QCOMPARE(plan->reflectionBox()->textCursor().selectionStart(), 3);
        QTRY_VERIFY(plan->reflectionBox()->hasFocus());

        // The other week's result, chosen in the view.
        choose(QDate(2026, 6, 8));
        QVERIFY(plan->isVisible() && !m_shell->isVisible(WindowId::Day));
        QCOMPARE(plan->date(), QDate(2026, 6, 8));
        QCOMPARE(plan->notesBox()->textCursor().selectedText(), QStringLiteral("pc室の使い"));
        QCOMPARE(plan->notesBox()->textCursor().selectionStart(), 0);
        QVERIFY(m_told.isEmpty());
    }

    void aResultOfAnotherYearSwitchesOnlyWhenAgreed()
    {
        day::DayWindow* day = m_shell->dayWindow();
        // All years: the 2024 impressions join the two 2026 days, three results.
        search(day, QStringLiteral("pc室"), true);
        QCOMPARE(m_shell->findDialog()->matches().size(), 3);

        m_agree = false;
        // Declined: asked once about 2024, and the year in use and the shown day stay as they
        // were.
        choose(QDate(2024, 5, 10));
        QCOMPARE(m_asked, QList<int>{2024});
        QCOMPARE(m_shell->diary().year().startYear(), 2026);
        QCOMPARE(day->date(), kToday);

        m_agree = true;
        // The earlier answer is not kept; choosing again asks again.
        choose(QDate(2024, 5, 10));
        QCOMPARE(m_asked, (QList<int>{2024, 2024}));
        QCOMPARE(m_shell->diary().year().startYear(), 2024);
        QCOMPARE(day->diary().year().startYear(), 2024);
        QCOMPARE(day->date(), QDate(2024, 5, 10));
        QCOMPARE(test::box(day, "Text5")->textCursor().selectedText(), QStringLiteral("ＰＣ室"));
        // "遠足\n" is 3 characters, so the match in the impressions starts at 3.
        QCOMPARE(test::box(day, "Text5")->textCursor().selectionStart(), 3);
        QVERIFY(m_told.isEmpty());
    }

private:
    // Optional, so that init can make a new folder and cleanup can remove it with reset.
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<shell::Shell> m_shell;
    QStringList m_told;
    QList<int> m_asked;
    bool m_agree = false;
};

QTEST_MAIN(TestFind)
#include "tst_find.moc"
