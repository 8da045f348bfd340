// The 時間割 and 行事予定 windows against a 2026 diary on disk: what is edited is stored in the
// workbook's sheets and read back by loadPlan; a row that does not read stores nothing; the
// year's fill asks first and says how much it filled; the 行事予定 window keeps its rows by date,
// refuses a CSV file the readers refuse, and opens its file dialog in the diary's folder.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "gui/look/palette.h"
#include "gui/look/problems.h"
#include "core/plan/csv.h"
#include "core/plan/dayrule.h"
#include "core/plan/planstore.h"
#include "gui/plan/calendarwindow.h"
#include "gui/plan/timetablewindow.h"
#include "core/store/diarybook.h"
#include "support/input.h"
#include "support/outputtargets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <map>

using corvelle::diary::Diary;
using corvelle::diary::SchoolYear;
using corvelle::planwin::CalendarWindow;
using corvelle::look::LeaveChoice;
using corvelle::planwin::TimetableWindow;
namespace plan = corvelle::plan;

// Qt Test runs each private slot between init and cleanup, so every test starts with a fresh
// temporary folder holding a 2026 diary. The windows' dialog hooks are replaced by lambdas that
// answer at once and record what would have been shown, so no modal box ever blocks the run.
class TestPlanWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Held in an optional because the store can only be built once init knows the temporary
    // folder's path; emplace replaces the previous test's store.
    std::optional<corvelle::store::DiaryStore> m_store;
    // Every text a window would have shown in its message box, in order; tests read last() to
    // check the wording of the most recent one.
    QStringList m_told;
    // Texts sent to the error presenter installed in init, kept apart from m_told so a test can
    // require that no error was reported.
    QStringList m_problems;

    // Each call builds a new Diary over the same store, so every window opened in a test reads and
    // writes the one workbook file.
    Diary diary() const { return Diary(*m_store, SchoolYear::starting(2026)); }
    // The workbook's raw bytes, or an empty array if it cannot be opened; comparing two snapshots
    // detects any write, byte for byte.
    QByteArray workbook() const
    {
        QFile file(m_store->path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The names offered while a subject is typed: the window's strip, or any list that pops up.
    static int namesOffered(const TimetableWindow& window)
    {
        // An open popup is counted as one name offered, since its contents are not read here; this
        // lets a completer list be detected as well as the strip.
        if (QApplication::activePopupWidget())
            return 1;
        // A missing strip counts as nothing offered, so the result is 0 after the names have been
        // withdrawn.
        const auto* strip = window.findChild<QListWidget*>(QStringLiteral("SubjectChoices"));
        return strip ? strip->count() : 0;
    }
    // A click where `target` is on the screen, through the window system as a mouse's: whatever
    // lies over the target there takes it.
    static void clickOnScreen(QWidget* target)
    {
        // The position is mapped into the top-level window and the click is posted to its window
        // handle, so Qt picks the receiver by position rather than handing it straight to
        // `target`.
        QWidget* window = target->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
    }
    // The window is built into the caller's holder so it lives until the test ends; nullptr means
    // load failed or the window never became exposed, and callers QVERIFY it.
    TimetableWindow* shownTimetable(std::unique_ptr<TimetableWindow>& window)
    {
        // Each test gets a fresh window over a fresh Diary, so state left by a previous call to
        // this helper does not leak into the next one.
        window = std::make_unique<TimetableWindow>(diary());
        quiet(*window);
        if (!window->load())
            return nullptr;
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) ? window.get() : nullptr;
    }
    // The three hooks answer a yes/no question with `answer`, cancel any request for a text by
    // returning no value, and append messages to m_told instead of showing them.
    void quiet(TimetableWindow& window, bool answer = true)
    {
        window.setDialogs([answer](QWidget*, const QString&) { return answer; },
                          [](QWidget*, const QString&, const QString&) { return std::optional<QString>(); },
                          [this](QWidget*, const QString& text) { m_told << text; });
    }

private slots:
    // Qt Test calls this before every test function. Replacing the unique_ptr deletes the previous
    // QTemporaryDir, which removes its folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store.emplace(m_dir->path());
        // Writes the 2026 diary, so every test starts from a workbook whose plan sheets hold
        // nothing the test has not stored itself.
        corvelle::diary::createDiaryIfMissing(*m_store, SchoolYear::starting(2026));
        m_told.clear();
        m_problems.clear();
        // Errors are collected instead of being shown; the lambda captures this, which is why
        // cleanup clears the presenter again.
        corvelle::look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_problems << text; });
    }
    // Clears the presenter so the hook capturing this test object does not outlive the test
    // function.
    void cleanup() { corvelle::look::setErrorPresenter({}); }

    // Round trip of the timetable: cell(weekday, period) edits go into the base or the current
    // pattern, save writes them, and loadPlan reads the sheets back without going through the
    // window.
    void timetableEditedStoredAndReadBack()
    {
        {
            TimetableWindow window(diary());
            quiet(window);
            QVERIFY(window.load());
            window.cell(1, 1)->setText(QStringLiteral("国語"));
            window.cell(3, 7)->setText(QStringLiteral("総合的な学習の時間"));
            // addPattern returns true and makes the new pattern current, so the edits that follow
            // go to the pattern and not to the base.
            QVERIFY(window.addPattern(QStringLiteral("短縮日課")));
            QCOMPARE(window.patternBox()->currentText(), QStringLiteral("短縮日課"));
            // A new pattern starts as a copy of the base timetable.
            QCOMPARE(window.cell(1, 1)->text(), QStringLiteral("国語"));
            QCOMPARE(window.cell(3, 7)->text(), QStringLiteral("総合的な学習の時間"));
            window.cell(3, 7)->clear();
            window.cell(2, 1)->setText(QStringLiteral("算数"));
            // A second pattern with a name already taken is refused, and the window tells why, so
            // m_told is no longer empty.
            QVERIFY(!window.addPattern(QStringLiteral("短縮日課"))); // taken
            QVERIFY(!m_told.isEmpty());
            QVERIFY(window.save());
        }
        const plan::YearPlan stored = plan::loadPlan(*m_store);
        QCOMPARE(stored.timetables.base.subject(1, 1), QStringLiteral("国語"));
        QCOMPARE(stored.timetables.base.subject(3, 7), QStringLiteral("総合的な学習の時間"));
        QCOMPARE(stored.timetables.patterns.size(), 1);
        QCOMPARE(stored.timetables.patterns[0].name, QStringLiteral("短縮日課"));
        QCOMPARE(stored.timetables.patterns[0].subject(2, 1), QStringLiteral("算数"));
        QCOMPARE(stored.timetables.patterns[0].subject(1, 1), QStringLiteral("国語"));
        QCOMPARE(stored.timetables.patterns[0].subject(3, 7), QString());
        QCOMPARE(stored.timetables.base.subject(2, 1), QString()); // the base keeps its own

        // Opened again it shows what was stored; renamed and deleted patterns take their days along.
        plan::YearPlan withChoice = stored;
        // The week of 6/8 to 6/13 is pointed at the pattern before reopening, so the rename and
        // delete below can show that choices follow their pattern.
        withChoice.timetables.choices.append({QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("短縮日課")});
        plan::storePlan(*m_store, withChoice);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        QCOMPARE(window.cell(1, 1)->text(), QStringLiteral("国語"));
        window.patternBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the
        // test emits it to make the window switch the grid to pattern 1.
        emit window.patternBox()->activated(1);
        QCOMPARE(window.cell(2, 1)->text(), QStringLiteral("算数"));
        // The rename rewrites the name in every choice that named the old one; choice 0 now reads
        // B週.
        QVERIFY(window.renamePattern(QStringLiteral("B週")));
        QCOMPARE(window.timetables().choices.value(0).pattern, QStringLiteral("B週"));
        // Deleting the current, and only, pattern also drops the choice that pointed at it,
        // leaving both lists empty.
        window.deletePattern();
        QVERIFY(window.timetables().patterns.isEmpty());
        QVERIFY(window.timetables().choices.isEmpty());
    }

    // With names offered for a typed subject, a click aimed at another box lands in that box: the
    // typed box keeps exactly what was typed, and the names are withdrawn.
    void clickElsewhereKeepsTheTypedSubject_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("composed"); // committed by an input method, else typed key by key
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("period");
        QTest::newRow("the box below") << QStringLiteral("国語") << false << 1 << 2;
        QTest::newRow("the box below, from an input method") << QStringLiteral("国語") << true << 1 << 2;
        QTest::newRow("the box to the right") << QStringLiteral("国語") << false << 2 << 1;
        QTest::newRow("one name offered, a box far off") << QStringLiteral("総合") << false << 6 << 7;
    }
    // Each data row types into the Monday period 1 box, then clicks another box through the window
    // system while names are still offered.
    void clickElsewhereKeepsTheTypedSubject()
    {
        QFETCH(QString, typed);
        QFETCH(bool, composed);
        QFETCH(int, weekday);
        QFETCH(int, period);
        // The holder owns the window for the whole test; the raw pointer is only a shortcut to it.
        std::unique_ptr<TimetableWindow> holder;
        TimetableWindow* window = shownTimetable(holder);
        QVERIFY(window);
        QLineEdit* box = window->cell(1, 1);
        box->setFocus();
        // Focus arrives through the window system after activation, so it is polled for with
        // QTRY_VERIFY rather than checked at once.
        QTRY_VERIFY(box->hasFocus());
        if (composed) {
            // An input method first sends a preedit event with the reading and no attributes, then
            // a separate event whose commit string is the final text; both are replayed here.
            QInputMethodEvent composing(QStringLiteral("こくご"), {});
            QApplication::sendEvent(box, &composing);
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(box, &commit);
        } else {
            corvelle::test::typeText(box, typed);
        }
        // Without names offered the click below would prove nothing, so the precondition is
        // checked first.
        QVERIFY(namesOffered(*window) > 0);

        QLineEdit* target = window->cell(weekday, period);
        // Goes through the screen, so if the offered names covered the target the click would land
        // on them; the test expects the target to receive it.
        clickOnScreen(target);
        QCOMPARE(box->text(), typed);
        // The target stays empty, so the click did not drop a typed or offered name into it.
        QCOMPARE(target->text(), QString());
        QTRY_VERIFY(target->hasFocus());
        QCOMPARE(namesOffered(*window), 0);
        // What is pasted next goes where the teacher clicked.
        QTest::keyClicks(target, QStringLiteral("abc"));
        QCOMPARE(target->text(), QStringLiteral("abc"));
        QCOMPARE(box->text(), typed);
    }

    // A name is taken only by a click on it, or picked with the arrows and taken with Return or
    // Tab; picking alone, Escape and a Return with nothing picked leave the typed text.
    void offeredNameTakenOnlyWhenChosen_data()
    {
        QTest::addColumn<QString>("keys"); // D ↓, U ↑, R Return, T Tab, E Escape, C a click on the 2nd name
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("moved"); // the focus went on to the next box
        QTest::newRow("Return, nothing picked") << QStringLiteral("R") << QStringLiteral("国語") << false;
        QTest::newRow("picked, not taken") << QStringLiteral("DD") << QStringLiteral("国語") << false;
        QTest::newRow("picked, Escape") << QStringLiteral("DE") << QStringLiteral("国語") << false;
        QTest::newRow("picked, Return") << QStringLiteral("DDR") << QStringLiteral("外国語") << false;
        QTest::newRow("picked and back, Return") << QStringLiteral("DDUR") << QStringLiteral("国語") << false;
        QTest::newRow("picked, Tab") << QStringLiteral("DT") << QStringLiteral("国語") << true;
        QTest::newRow("Tab, nothing picked") << QStringLiteral("T") << QStringLiteral("国語") << true;
        QTest::newRow("a click on a name") << QStringLiteral("C") << QStringLiteral("外国語") << false;
    }
    // Types 国語 into Monday period 1, then replays the row's key letters, sending each key to
    // whatever widget holds focus at that moment.
    void offeredNameTakenOnlyWhenChosen()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(bool, moved);
        std::unique_ptr<TimetableWindow> holder;
        TimetableWindow* window = shownTimetable(holder);
        QVERIFY(window);
        auto* strip = window->findChild<QListWidget*>(QStringLiteral("SubjectChoices"));
        QVERIFY(strip);
        QLineEdit* box = window->cell(1, 1);
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        corvelle::test::typeText(box, QStringLiteral("国語"));
        // The strip must list the exact match first and 外国語, which contains it, second; row C
        // clicks that second entry.
        QVERIFY(strip->count() >= 2);
        QCOMPARE(strip->item(0)->text(), QStringLiteral("国語"));
        QCOMPARE(strip->item(1)->text(), QStringLiteral("外国語"));
        for (const QChar key : keys) {
            if (key == u'C') {
                // The click is placed at the centre of item 1's rectangle in viewport coordinates,
                // the widget that receives mouse events for a list.
                const QRect place = strip->visualItemRect(strip->item(1));
                QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, place.center());
            } else {
                // std::map::at throws on any letter missing from this table, so a misspelt key
                // string in the data fails loudly.
                const std::map<QChar, Qt::Key> named{{u'D', Qt::Key_Down}, {u'U', Qt::Key_Up}, {u'R', Qt::Key_Return},
                                                     {u'T', Qt::Key_Tab}, {u'E', Qt::Key_Escape}};
                // Sent to the current focus widget, which may be the box or the strip, as a real
                // key press would be.
                QTest::keyClick(QApplication::focusWidget(), named.at(key));
            }
            if (key == u'D' || key == u'U')
                QCOMPARE(box->text(), QStringLiteral("国語")); // picked, not yet taken
        }
        QCOMPARE(box->text(), text);
        // Tab moves focus to cell(2,1), the Tuesday box of the same period; in every other row
        // focus stays on the typed box.
        QCOMPARE(QApplication::focusWidget(), moved ? static_cast<QWidget*>(window->cell(2, 1)) : box);
        QVERIFY(window->isVisible()); // neither Return nor Escape closed the window
        if (text != QStringLiteral("国語")) { // a name taken is one step of Ctrl+Z
            // A single Ctrl+Z restores the typed 国語, so taking a name is one undo step and not a
            // clear followed by an insert.
            QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(box->text(), QStringLiteral("国語"));
        }
    }

    // Escape, キャンセル and the close box leave a plan window without storing; when something
    // changed they ask first: 保存 stores and closes, 破棄 closes, 戻る stays.
    void cancelAsksWhenChanged_data()
    {
        QTest::addColumn<bool>("timetable"); // else the 行事予定 window
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("stored");
        // LeaveChoice values are stored as ints to fit a data column and turned back into a
        // LeaveChoice inside the `ask` lambda.
        const int save = int(LeaveChoice::Save), discard = int(LeaveChoice::Discard), stay = int(LeaveChoice::Stay);
        const QString escape = QStringLiteral("Escape"), button = QStringLiteral("キャンセル"), box = QStringLiteral("close box");
        // In the "nothing changed" rows the answer is never used, because no question is expected
        // (asked stays 0).
        QTest::newRow("時間割, Escape, nothing changed") << true << escape << false << stay << true << false;
        QTest::newRow("時間割, Escape, 保存") << true << escape << true << save << true << true;
        QTest::newRow("時間割, Escape, 破棄") << true << escape << true << discard << true << false;
        QTest::newRow("時間割, Escape, 戻る") << true << escape << true << stay << false << false;
        QTest::newRow("時間割, キャンセル, 破棄") << true << button << true << discard << true << false;
        QTest::newRow("時間割, close box, 戻る") << true << box << true << stay << false << false;
        QTest::newRow("行事予定, Escape, nothing changed") << false << escape << false << stay << true << false;
        QTest::newRow("行事予定, Escape, 戻る") << false << escape << true << stay << false << false;
        QTest::newRow("行事予定, キャンセル, 保存") << false << button << true << save << true << true;
        QTest::newRow("行事予定, close box, 破棄") << false << box << true << discard << true << false;
    }
    // One body drives both windows through QDialog: it installs a counting leave question,
    // optionally edits, leaves by Escape, by button or by close(), then checks the question count,
    // the visibility and the workbook bytes.
    void cancelAsksWhenChanged()
    {
        QFETCH(bool, timetable);
        QFETCH(QString, how);
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, stored);
        int asked = 0;
        const auto ask = [&](QWidget*) {
            ++asked;
            return LeaveChoice(answer);
        };
        // A unique_ptr to QDialog can own either window, since both are handed to reset as QDialog
        // subclasses.
        std::unique_ptr<QDialog> window;
        if (timetable) {
            auto* t = new TimetableWindow(diary());
            window.reset(t);
            quiet(*t);
            t->setLeaveQuestion(ask);
            QVERIFY(t->load());
            if (edited)
                t->cell(1, 1)->setText(QStringLiteral("国語"));
            // Focus is put on a child widget so the Escape below reaches the window through its
            // focused child, as a user's key press would.
            t->cell(1, 2)->setFocus();
        } else {
            auto* c = new CalendarWindow(diary());
            window.reset(c);
            // The calendar window takes only two hooks; the first is left empty, the second
            // records messages like quiet does.
            c->setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
            c->setLeaveQuestion(ask);
            QVERIFY(c->load());
            if (edited) {
                c->addRow(QDate(2026, 10, 10));
                c->table()->item(0, CalendarWindow::Text)->setText(QStringLiteral("運動会"));
            }
            c->table()->setFocus();
        }
        window->QDialog::show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Snapshot taken after load and show, so any later change to the file can only come from
        // leaving the window.
        const QByteArray before = workbook();

        if (how == QLatin1String("Escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == QLatin1String("close box")) {
            // close() goes through the same close event as the title bar's close box.
            window->close();
        } else {
            QPushButton* cancel = nullptr;
            // Finds the button by its visible text; when several match, the last one found is
            // pressed.
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == how)
                    cancel = button;
            QVERIFY(cancel);
            cancel->click();
        }
        QCOMPARE(asked, edited ? 1 : 0);
        QCOMPARE(!window->isVisible(), closed);
        // A row's `stored` flag holds exactly when the workbook's bytes changed; the readback
        // below then checks that the edited value is what was written.
        QCOMPARE(workbook() != before, stored);
        if (stored) {
            const plan::YearPlan plan = plan::loadPlan(*m_store);
            QVERIFY(timetable ? plan.timetables.base.subject(1, 1) == QStringLiteral("国語")
                              : plan.calendar.entries.value(0).text == QStringLiteral("運動会"));
        }
        // No row may produce a message, whichever way the window was left.
        QVERIFY(m_told.isEmpty());
    }

    // A long subject name is shown whole in its box, in narrower or smaller type, with the name
    // as the tooltip; a short one keeps the box's type.
    void longSubjectNamesFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fitted"); // shown in other type than the box's own
        QTest::addColumn<bool>("whole");  // every character shown at once
        QTest::newRow("国語") << QStringLiteral("国語") << false << true;
        QTest::newRow("総合的な学習の時間") << QStringLiteral("総合的な学習の時間") << true << true;
        QTest::newRow("特別の教科 道徳") << QStringLiteral("特別の教科 道徳") << true << true;
        QTest::newRow("past any fitting") << QString(30, QChar(u'算')) << true << false;
    }
    // Sets the name in the Wednesday period 7 box and compares its font with Monday period 1's
    // untouched box, which keeps the box's own type.
    void longSubjectNamesFit()
    {
        QFETCH(QString, name);
        QFETCH(bool, fitted);
        QFETCH(bool, whole);
        std::unique_ptr<TimetableWindow> holder;
        TimetableWindow* window = shownTimetable(holder);
        QVERIFY(window);
        QLineEdit* box = window->cell(3, 7);
        // The reference font is read from another box so the fitted font is not compared with
        // itself.
        const QFont own = window->cell(1, 1)->font();
        box->setText(name);
        QCOMPARE(box->font() != own, fitted);
        QCOMPARE(box->toolTip(), fitted ? name : QString());
        // Shown whole: from the first character to after the last, nothing scrolls out of sight
        // (the box scrolls as it paints).
        box->setCursorPosition(0);
        box->repaint();
        // The cursor rectangle's left edge at position 0 and at the end of the text gives how many
        // pixels of the name lie between its start and its end on screen.
        const int first = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        box->setCursorPosition(int(name.size()));
        box->repaint();
        const int shown = box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - first;
        // If the box had scrolled, the span is shorter than the text's advance; for 30 算 the
        // advance exceeds the span, so whole is false.
        QCOMPARE(shown >= QFontMetrics(box->font()).horizontalAdvance(name), whole);
    }

    // The calendar of 「この日から年度末まで」 is the one of every window: Sunday first, Saturdays
    // teal, weekdays not red, national holidays in the Sunday colour, 休業日 in theirs.
    void fillFromCalendarIsTheWindowsCalendar()
    {
        plan::YearPlan plan;
        // One 休業日 entry from 7/21 to 8/31 gives the calendar a closed period to colour; 8/3 falls
        // inside it.
        plan.calendar.entries.append({QDate(2026, 7, 21), QDate(2026, 8, 31), plan::EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0});
        plan::storePlan(*m_store, plan);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        // calendarWidget() of a date edit is non-null only with a popup calendar, so the QVERIFY
        // below also checks that the popup is on.
        QCalendarWidget* calendar = window.fillFrom()->calendarWidget();
        QVERIFY(calendar);
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        const QColor sunday = calendar->weekdayTextFormat(Qt::Sunday).foreground().color();
        QCOMPARE(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), corvelle::palette::kTeal);
        QVERIFY(calendar->weekdayTextFormat(Qt::Monday).foreground().color() != sunday);
        // Each date's format is read with its own month shown on the calendar's page.
        calendar->setCurrentPage(2026, 9);
        QCOMPARE(calendar->dateTextFormat(QDate(2026, 9, 21)).foreground().color(), sunday); // 敬老の日
        calendar->setCurrentPage(2026, 8);
        QCOMPARE(calendar->dateTextFormat(QDate(2026, 8, 3)).foreground().color(), corvelle::palette::kClosedDay);
        QCOMPARE(calendar->dateTextFormat(QDate(2026, 8, 3)).toolTip(), QStringLiteral("夏季休業"));
    }

    // Enter after typing a subject, or in the calendar's table, presses no button: it neither
    // asks for a new pattern nor adds a row, and the window stays open.
    void enterPressesNoButton()
    {
        TimetableWindow timetable(diary());
        int asked = 0;
        // The text-input hook counts each call and would answer B週, so a Return that triggered
        // "new pattern" would both raise `asked` and add a second entry to the box.
        timetable.setDialogs([](QWidget*, const QString&) { return true; },
                             [&asked](QWidget*, const QString&, const QString&) {
                                 ++asked;
                                 return std::optional<QString>(QStringLiteral("B週"));
                             },
                             [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(timetable.load());
        timetable.show();
        QVERIFY(QTest::qWaitForWindowExposed(&timetable));
        QLineEdit* box = timetable.cell(1, 1);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("abc"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(asked, 0);
        // Only the base timetable is in the box, so no pattern was added.
        QCOMPARE(timetable.patternBox()->count(), 1);
        QVERIFY(timetable.isVisible());

        CalendarWindow calendar(diary());
        calendar.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(calendar.load());
        calendar.QDialog::show(); // show(calendar) is the table's
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        calendar.table()->setFocus();
        QTest::keyClick(calendar.table(), Qt::Key_Return);
        // The calendar's table started empty, so any row here would have been added by Return.
        QCOMPARE(calendar.table()->rowCount(), 0);
        QVERIFY(calendar.isVisible());
        QVERIFY(m_told.isEmpty());
    }

    // A pattern chosen for a week must be stored as a choice and then used by planOfDay for that
    // week's days while other weeks fall back to the base.
    void patternChosenForAWeekStoredAndPlanned()
    {
        plan::YearPlan plan;
        plan.timetables.base.setSubject(1, 1, QStringLiteral("国語"));
        plan::Timetable shortDay;
        shortDay.name = QStringLiteral("短縮日課");
        shortDay.setSubject(1, 1, QStringLiteral("算数"));
        plan.timetables.patterns.append(shortDay);
        plan::storePlan(*m_store, plan);
        {
            TimetableWindow window(diary());
            quiet(window);
            QVERIFY(window.load());
            window.patternBox()->setCurrentIndex(1);
            emit window.patternBox()->activated(1);
            // Wednesday 6/10 gives the row 2026/06/08 to 2026/06/13, named after the current
            // pattern 短縮日課.
            QVERIFY(window.addChoice(QDate(2026, 6, 10))); // a Wednesday: its Monday to Saturday
            QTableWidget* table = window.choicesTable();
            QCOMPARE(table->item(0, TimetableWindow::ChoiceFirst)->text(), QStringLiteral("2026/06/08"));
            QCOMPARE(table->item(0, TimetableWindow::ChoiceLast)->text(), QStringLiteral("2026/06/13"));
            // The pattern column holds a combo box as the cell widget, not an item, so its text is
            // read from the widget.
            auto* pattern = static_cast<QComboBox*>(table->cellWidget(0, TimetableWindow::ChoicePattern));
            QCOMPARE(pattern->currentText(), QStringLiteral("短縮日課"));

            // A second row ending before it starts, then one outside the year: told which row,
            // the window stays open and nothing is stored.
            const QByteArray stored = workbook();
            // 7/1 adds a second row for its own week; its end is then set earlier than that start,
            // so accept must refuse it.
            QVERIFY(window.addChoice(QDate(2026, 7, 1)));
            table->item(1, TimetableWindow::ChoiceLast)->setText(QStringLiteral("2026/6/1"));
            // accept checks the rows first; refused, the dialog stays open, so result() is still
            // Rejected and the workbook is untouched.
            window.accept();
            QVERIFY(m_told.last().contains(QStringLiteral("2 番目")));
            // 2027/4/1 lies after the year's last day, 2027/3/31, so the message names both the
            // row and the year.
            table->item(1, TimetableWindow::ChoiceLast)->setText(QStringLiteral("2027/4/1"));
            window.accept();
            QVERIFY(m_told.last().contains(QStringLiteral("2 番目")));
            QVERIFY(m_told.last().contains(QStringLiteral("年度")));
            QCOMPARE(window.result(), int(QDialog::Rejected));
            QCOMPARE(workbook(), stored);
            table->selectRow(1);
            // With the bad row deleted, accept validates, stores and sets the result to Accepted.
            window.deleteSelectedChoices();
            window.accept(); // closing stores
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }
        const plan::YearPlan read = plan::loadPlan(*m_store);
        QCOMPARE(read.timetables.choices.size(), 1);
        QCOMPARE(read.timetables.choices[0],
                 (plan::PatternChoice{QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("短縮日課")}));
        const SchoolYear year = SchoolYear::starting(2026);
        // 6/8 lies inside the chosen week and takes the pattern's 算数; 6/15, the next Monday, falls
        // back to the base's 国語.
        QCOMPARE(plan::planOfDay(QDate(2026, 6, 8), read, year).subjects[0], QStringLiteral("算数"));
        QCOMPARE(plan::planOfDay(QDate(2026, 6, 15), read, year).subjects[0], QStringLiteral("国語"));
    }

    // 追加 takes the diary's week of the date the window was opened on: a Sunday's is the week
    // it begins, as the week window shows it, kept inside the year.
    void aChoiceIsTheDiaryWeekOfItsDate()
    {
        // Only a named pattern is stored; addChoice needs one to name in the row, and the dates
        // are all this test checks.
        plan::YearPlan plan;
        plan::Timetable shortDay;
        shortDay.name = QStringLiteral("短縮日課");
        plan.timetables.patterns.append(shortDay);
        plan::storePlan(*m_store, plan);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        // Each case gives a date and the week expected from it: a Sunday takes the following
        // Monday to Saturday, a Saturday its own week, and the last one is cut at 3/31.
        const struct {
            QDate date;
            const char* first;
            const char* last;
        } cases[] = {
            {QDate(2026, 6, 7), "2026/06/08", "2026/06/13"},   // a Sunday
            {QDate(2026, 6, 13), "2026/06/08", "2026/06/13"},  // a Saturday
            {QDate(2026, 4, 5), "2026/04/06", "2026/04/11"},   // the year's first Sunday
            {QDate(2027, 3, 28), "2027/03/29", "2027/03/31"},  // the year's last Sunday
        };
        QTableWidget* table = window.choicesTable();
        for (const auto& c : cases) {
            // The new row is read from the end of the table, so the choices table is expected to
            // append rows in the order they are added.
            QVERIFY(window.addChoice(c.date));
            const int row = table->rowCount() - 1;
            QCOMPARE(table->item(row, TimetableWindow::ChoiceFirst)->text(), QString::fromUtf8(c.first));
            QCOMPARE(table->item(row, TimetableWindow::ChoiceLast)->text(), QString::fromUtf8(c.last));
        }
    }

    // The year-end fill must ask before it writes; refused it returns nullopt, and accepted it
    // tells how many days and periods it filled.
    void fillToYearEndAsksAndTells()
    {
        plan::YearPlan plan;
        plan.timetables.base.setSubject(1, 1, QStringLiteral("国語"));
        plan::storePlan(*m_store, plan);
        {
            TimetableWindow window(diary());
            // The question is answered no, so the fill must return nullopt without touching the
            // file.
            quiet(window, false);
            QVERIFY(window.load());
            const QByteArray before = workbook();
            QCOMPARE(window.fillToYearEnd(QDate(2027, 3, 1)), std::nullopt); // the teacher said no
            QCOMPARE(workbook(), before);
        }
        TimetableWindow window(diary());
        quiet(window, true);
        QVERIFY(window.load());
        window.cell(2, 1)->setText(QStringLiteral("算数")); // stored first, then used
        // From 2027/3/1 only Monday period 1 and Tuesday period 1 hold subjects; 4 Mondays (3/22
        // excluded) and 5 Tuesdays give 9 days with one period each, so 9 and 9.
        const auto result = window.fillToYearEnd(QDate(2027, 3, 1));
        QVERIFY(result);
        // March 2027: Mondays 1, 8, 15, 22, 29 and Tuesdays 2, 9, 16, 23, 30; 3/22 is no holiday
        // (春分の日 is 3/21, a Sunday, so 3/22 is its substitute).
        QCOMPARE(result->periods, 9);
        QCOMPARE(result->days, 9);
        QVERIFY(m_told.last().contains(QStringLiteral("9 日、9 時限を埋めました")));
        // In the week read for 3/2, days[1] and days[2] hold Monday 3/1 and Tuesday 3/2, filled
        // from the base's Monday and Tuesday.
        const auto week = diary().readWeek(QDate(2027, 3, 2));
        QCOMPARE(week.days[1].subjects[0], QStringLiteral("国語"));
        QCOMPARE(week.days[2].subjects[0], QStringLiteral("算数"));
    }

    // The exports never write through a link, into a FIFO or over one of the diary's own files
    // (rows of the targets every writer is tried with): told, and nothing changes anywhere.
    void calendarExportsRefuseWhatTheyMayNotWrite_data()
    {
        QTest::addColumn<bool>("ics");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("told");
        QTest::newRow("CSV over a link outside") << false << "link to a file outside" << "シンボリックリンク";
        QTest::newRow("CSV over a kept year") << false << "a kept year" << "日記（data.xls）そのもの";
        QTest::newRow("CSV into a FIFO") << false << "FIFO" << "ふつうのファイルではありません";
        QTest::newRow("iCalendar over a link to data.xls") << true << "link to data.xls" << "シンボリックリンク";
    }
    // Each row prepares one trap target beside a real 2026 diary, tries one export into it, and
    // requires a refusal, a message with the row's words, and unchanged folders.
    void calendarExportsRefuseWhatTheyMayNotWrite()
    {
        QFETCH(bool, ics);
        QFETCH(QString, target);
        QFETCH(QString, told);
        // replaceDiary gets the function that puts a 2026 diary into the helper's diary folder;
        // make() then builds the row's target and returns its path.
        corvelle::test::OutputFolders folders;
        folders.replaceDiary([](const QString& folder) {
            corvelle::diary::createDiaryIfMissing(corvelle::store::DiaryStore(folder), SchoolYear::starting(2026));
        });
        const QString path = corvelle::test::outputTarget(target).make(folders);
        // A snapshot of everything in the helper's folders, compared after the export to show that
        // nothing anywhere changed.
        const QByteArray before = folders.picture();

        CalendarWindow window(Diary(corvelle::store::DiaryStore(folders.diary()), SchoolYear::starting(2026)));
        window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(window.load());
        window.addRow(QDate(2026, 10, 10));
        window.table()->item(0, CalendarWindow::Text)->setText(QStringLiteral("運動会"));
        // Both exports return false when they refuse to write.
        QVERIFY(!(ics ? window.exportIcs(path) : window.exportCsv(path)));
        // On failure every message told so far is printed, which shows which refusal was given
        // instead.
        QVERIFY2(!m_told.isEmpty() && m_told.last().contains(told), qPrintable(m_told.join(QLatin1Char('\n'))));
        QCOMPARE(folders.picture(), before);
    }

    // Closing either window with nothing changed leaves the workbook as it was, byte for byte,
    // even with a teacher's notes, formulas and merged cells beside the tables (plan-notes.xls).
    void closedWithoutAChangeWritesNothing()
    {
        // The fixture replaces the fresh diary's workbook; the copy is made owner-writable so that
        // a save would not fail on permissions and a byte-equal result means nothing was written.
        QVERIFY(QFile::remove(m_store->path()));
        QVERIFY(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/plan-notes.xls"), m_store->path()));
        QVERIFY(QFile::setPermissions(m_store->path(), QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = workbook();
        {
            TimetableWindow window(diary());
            quiet(window);
            QVERIFY(window.load());
            // Two entries in the pattern box and three calendar rows below show the fixture's
            // tables were actually read before closing.
            QCOMPARE(window.patternBox()->count(), 2);
            // accept with no edit must not rewrite the file, even though accept is the path that
            // stores.
            window.accept();
        }
        QCOMPARE(workbook(), before);
        {
            CalendarWindow window(diary());
            window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
            QVERIFY(window.load());
            QCOMPARE(window.table()->rowCount(), 3);
            window.accept();
        }
        QCOMPARE(workbook(), before);
        QVERIFY(m_told.isEmpty());
        QVERIFY(m_problems.isEmpty());
    }

    // A pattern cannot take a word the sheet gives a meaning (its title 日課の指定, its heads);
    // one an older file holds may keep its name.
    void patternNamedAfterATitleIsRefused()
    {
        // The last title carries surrounding spaces; the message quotes it trimmed, so names are
        // compared after trimming.
        const QStringList titles = {QStringLiteral("日課の指定"), QStringLiteral("時限"), QStringLiteral("開始日"),
                                    QStringLiteral("終了日"), QStringLiteral(" 日課 ")};
        {
            TimetableWindow window(diary());
            quiet(window);
            QVERIFY(window.load());
            for (const QString& title : titles) {
                QVERIFY2(!window.addPattern(title), qPrintable(title));
                QVERIFY(m_told.last().contains(QStringLiteral("「%1」は時間割のシートの見出し").arg(title.trimmed())));
            }
            QVERIFY(window.addPattern(QStringLiteral("短縮日課")));
            // Renaming to a title is refused as well, and the pattern keeps its name with no
            // second entry added.
            QVERIFY(!window.renamePattern(QStringLiteral("日課の指定")));
            QCOMPARE(window.patternBox()->currentText(), QStringLiteral("短縮日課"));
            QCOMPARE(window.patternBox()->count(), 2);
        }
        // The old file is written through storePlan, which has no such check, so a pattern named
        // 日課の指定 and a choice pointing to it exist on disk.
        plan::YearPlan old;
        plan::Timetable pattern;
        pattern.name = QStringLiteral("日課の指定");
        pattern.setSubject(1, 1, QStringLiteral("国語"));
        old.timetables.patterns.append(pattern);
        old.timetables.choices.append({QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("日課の指定")});
        plan::storePlan(*m_store, old);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        window.patternBox()->setCurrentIndex(1);
        emit window.patternBox()->activated(1);
        // Renaming a pattern to the name it already has is allowed, so a file holding such a name
        // can still be edited and saved.
        QVERIFY(window.renamePattern(QStringLiteral("日課の指定")));
        window.cell(1, 2)->setText(QStringLiteral("算数"));
        QVERIFY(window.save());
        const plan::YearPlan stored = plan::loadPlan(*m_store);
        QCOMPARE(stored.timetables.patterns.value(0).name, QStringLiteral("日課の指定"));
        QCOMPARE(stored.timetables.patterns.value(0).subject(1, 2), QStringLiteral("算数"));
        // The choice naming that pattern is stored back exactly as it was.
        QCOMPARE(stored.timetables.choices, old.timetables.choices);
    }

    void calendarEntryAddedStoredAndReadBack()
    {
        {
            CalendarWindow window(diary());
            window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
            QVERIFY(window.load());
            // addRow puts a row for the date into the table and makes it current; its text is set
            // through the item in the Text column.
            window.addRow(QDate(2026, 10, 10));
            QTableWidget* table = window.table();
            table->item(0, CalendarWindow::Text)->setText(QStringLiteral("運動会"));
            // Added before the row of a later day: it takes its place in date order.
            window.addRow(QDate(2026, 7, 21));
            QCOMPARE(table->currentRow(), 0);
            table->item(0, CalendarWindow::Last)->setText(QStringLiteral("2026/8/31"));
            // The kind column holds a combo box; 休業日 is read back as EntryKind::Closed.
            static_cast<QComboBox*>(table->cellWidget(0, CalendarWindow::Kind))->setCurrentText(QStringLiteral("休業日"));
            table->item(0, CalendarWindow::Text)->setText(QStringLiteral("夏季休業"));
            QVERIFY(window.save());

            // A row that does not read: told which, nothing stored.
            const QByteArray stored = workbook();
            // 11/1 sorts after 10/10, so the new row is the third (index 2), which the message
            // must name.
            window.addRow(QDate(2026, 11, 1));
            // Month 13 cannot be read as a date, so save refuses and the workbook keeps the bytes
            // from the first save.
            table->item(2, CalendarWindow::Last)->setText(QStringLiteral("2026-13-01"));
            QVERIFY(!window.save());
            QVERIFY(m_told.last().contains(QStringLiteral("3 番目")));
            QCOMPARE(workbook(), stored);
            // Deletes the selected row, the one just added, leaving the two that were saved.
            window.deleteSelectedRows();
            QCOMPARE(table->rowCount(), 2);

            // Exports: the CSV reads back as the table, the iCalendar names the event; never data.xls.
            const QString csv = m_dir->filePath(QStringLiteral("行事予定.csv"));
            QVERIFY(window.exportCsv(csv));
            QVERIFY(m_told.last().contains(QStringLiteral("行事予定.csv」に書き出しました")));
            QVERIFY(window.exportIcs(m_dir->filePath(QStringLiteral("行事予定.ics"))));
            QVERIFY(m_told.last().contains(QStringLiteral("行事予定.ics」に書き出しました")));
            QFile ics(m_dir->filePath(QStringLiteral("行事予定.ics")));
            QVERIFY(ics.open(QIODevice::ReadOnly));
            QVERIFY(QString::fromUtf8(ics.readAll()).contains(QStringLiteral("運動会")));
            // Exporting CSV over the diary's own workbook is refused and leaves it as it was.
            QVERIFY(!window.exportCsv(m_store->path()));
            QCOMPARE(workbook(), stored);
            // Showing an empty calendar clears the table, so the two rows after importCsv come
            // from the exported file.
            window.show(plan::SchoolCalendar{});
            QVERIFY(window.importCsv(csv));
            QCOMPARE(table->rowCount(), 2);
        }
        // Only the save above reached the file; the import was never saved. Entries come back in
        // date order: the 7/21 closure, then 運動会.
        const plan::YearPlan plan = plan::loadPlan(*m_store);
        QCOMPARE(plan.calendar.entries.size(), 2);
        QCOMPARE(plan.calendar.entries[1].text, QStringLiteral("運動会"));
        QCOMPARE(plan.calendar.entries[1].kind, plan::EntryKind::Event);
        QCOMPARE(plan.calendar.entries[0].kind, plan::EntryKind::Closed);
        QCOMPARE(plan.calendar.entries[0].first, QDate(2026, 7, 21));
        QCOMPARE(plan.calendar.entries[0].last, QDate(2026, 8, 31));
    }
    void calendarRowsKeptInDateOrder()
    {
        CalendarWindow window(diary());
        window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(window.load());
        QTableWidget* table = window.table();
        // Lists each row as first date plus text, so order and content are checked together.
        const auto firstDays = [table] {
            QStringList days;
            for (int row = 0; row < table->rowCount(); ++row)
                days << table->item(row, CalendarWindow::First)->text() + table->item(row, CalendarWindow::Text)->text();
            return days;
        };
        // Added out of order, with two rows on 10/10; PTA, added later, is expected after 運動会, so
        // rows on the same day keep the order they were added in.
        for (const auto& [date, text] : {std::pair{QDate(2026, 10, 10), "運動会"}, std::pair{QDate(2026, 7, 21), "夏季休業"},
                                         std::pair{QDate(2027, 3, 19), "修了式"}, std::pair{QDate(2026, 10, 10), "PTA"},
                                         std::pair{QDate(2026, 4, 6), "始業式"}}) {
            window.addRow(date);
            table->item(table->currentRow(), CalendarWindow::Text)->setText(QString::fromUtf8(text));
        }
        QCOMPARE(firstDays(), (QStringList{QStringLiteral("2026/04/06始業式"), QStringLiteral("2026/07/21夏季休業"),
                                           QStringLiteral("2026/10/10運動会"), QStringLiteral("2026/10/10PTA"),
                                           QStringLiteral("2027/03/19修了式")}));

        // A row's day changed by hand stays where it is in the table; the exports are by date.
        table->item(4, CalendarWindow::First)->setText(QStringLiteral("2026/5/1"));
        table->item(4, CalendarWindow::Last)->setText(QStringLiteral("2026/5/1"));
        const QString csv = m_dir->filePath(QStringLiteral("行事予定.csv"));
        QVERIFY(window.exportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The export is parsed with the same reader the import uses, so the check covers what a
        // later import would see.
        const plan::SchoolCalendar exported = plan::readCalendarCsv(file.readAll());
        QStringList texts;
        for (const plan::CalendarEntry& entry : exported.entries)
            texts << entry.text;
        QCOMPARE(texts, (QStringList{QStringLiteral("始業式"), QStringLiteral("修了式"), QStringLiteral("夏季休業"),
                                     QStringLiteral("運動会"), QStringLiteral("PTA")}));
        QCOMPARE(table->item(4, CalendarWindow::Text)->text(), QStringLiteral("修了式"));
    }

    // A CSV file that holds no table, or days of another year, is refused whole: the table stays.
    void calendarImportRefusesAndKeepsTheTable()
    {
        CalendarWindow window(diary());
        window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(window.load());
        window.addRow(QDate(2026, 10, 10));
        // The header row the reader expects; two of the rejected files start with it.
        const QByteArray head = QStringLiteral("開始日,終了日,種別,内容,曜日,時限数\r\n").toUtf8();
        // Each pair holds a file's bytes and a part of the message expected for it: empty files,
        // one failing on its third line, and one with dates outside the school year.
        const std::pair<QByteArray, QString> files[] = {
            {QByteArray(), QStringLiteral("空")},
            {QByteArray("\xEF\xBB\xBF"), QStringLiteral("空")},
            {QByteArray("\xEF\xBB\xBF") + head + "2026/10/11,,\xE8\xA1\x8C\xE4\xBA\x8B,x,,\r\n2026/10/12,,\xE8\xA1\x8C\xE4\xBA\x8B,\xE8,,\r\n",
             QStringLiteral("3行目：UTF-8")},
            {head + QStringLiteral("1999/4/1,2099/3/31,休業日,x,,\r\n").toUtf8(), QStringLiteral("2行目：日付が年度")},
        };
        const QString path = m_dir->filePath(QStringLiteral("import.csv"));
        for (const auto& [bytes, says] : files) {
            QFile file(path);
            // Truncate rewrites the same path from scratch each round, so no bytes from the
            // previous case remain.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            QVERIFY(!window.importCsv(path));
            QVERIFY2(m_told.last().contains(says), qPrintable(m_told.last()));
            QVERIFY(m_told.last().contains(QStringLiteral("表は変わっていません")));
            // The single row added at the start is still the only row after each refused import.
            QCOMPARE(window.table()->rowCount(), 1);
        }
    }

    // The window's own file dialog: in the diary's folder (not the folder the program started
    // in), an export's name filled in, and its list's columns as wide as what they show.
    void fileDialogsOpenInTheDiarysFolderAndFit_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::newRow("CSV import") << QStringLiteral("CSV 読み込み") << QString();
        QTest::newRow("CSV export") << QStringLiteral("CSV 書き出し") << QStringLiteral("行事予定.csv");
        QTest::newRow("iCalendar export") << QStringLiteral("iCalendar 書き出し") << QStringLiteral("行事予定.ics");
    }

    void fileDialogsOpenInTheDiarysFolderAndFit()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        // Four 123456-byte files with long names give the list rows whose name, size and date
        // columns must all fit their sections.
        for (const QString& file : {QStringLiteral("2026年度 年間行事予定（第5学年）.csv"), QStringLiteral("時間割.csv"),
                                    QStringLiteral("2026年度 年間行事予定（第5学年）.ics"), QStringLiteral("行事予定.ics")}) {
            QFile f(m_dir->filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(123456, 'x'));
        }
        CalendarWindow window(diary());
        window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(window.load());
        QPushButton* press = nullptr;
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->text() == button)
                press = b;
        QVERIFY(press);

        QString folder;
        QString chosen;
        int listed = 0;
        QStringList cut;
        // press->click() blocks inside the file dialog's own event loop, so the check is queued to
        // run from within that loop once the dialog is up.
        QTimer::singleShot(0, &window, [&] {
            QFileDialog* dialog = nullptr;
            // If no file dialog appears, the lambda returns and the empty `folder` makes the
            // QCOMPARE after the click fail.
            if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; }))
                return;
            // "treeView" is the detail list of Qt's widget-based file dialog; if it is not found,
            // the wait below fails and the dialog is rejected.
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            // The folder is listed asynchronously, so the wait is for at least two rows to arrive.
            if (!QTest::qWaitFor([&] { return list && list->model()->rowCount(list->rootIndex()) >= 2; })) {
                dialog->reject();
                return;
            }
            QTest::qWait(50); // the sizes and dates come after the names
            // Both sides are made canonical so a temporary path reached through a symbolic link
            // still compares equal.
            folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
            // The first selected file's name is the name filled in for an export, and empty for
            // the import.
            chosen = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            if (list) {
                listed = list->model()->rowCount(list->rootIndex());
                for (int row = 0; row < listed; ++row)
                    for (int column = 0; column < list->header()->count(); ++column) {
                        const QModelIndex index = list->model()->index(row, column, list->rootIndex());
                        // A visible cell counts as cut when its size hint is wider than its
                        // column's section; the row's text is recorded for the failure message.
                        if (!list->header()->isSectionHidden(column)
                            && list->sizeHintForIndex(index).width() > list->header()->sectionSize(column))
                            cut << index.data().toString();
                    }
            }
            // Rejecting ends the dialog's event loop, so the click returns and the checks below
            // run.
            dialog->reject();
        });
        press->click();
        QCOMPARE(folder, QFileInfo(m_dir->path()).canonicalFilePath());
        QCOMPARE(chosen, name);
        QVERIFY(listed >= 2);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" / "))));
    }
};

// Builds the QApplication that these widget tests need and runs every private slot; the moc
// include below is needed because Q_OBJECT is declared in this source file.
QTEST_MAIN(TestPlanWindows)
#include "tst_planwin.moc"
