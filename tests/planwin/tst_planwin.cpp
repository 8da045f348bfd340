// The 時間割 and 行事予定 windows against a 2026 diary on disk: what is edited is stored in the
// workbook's sheets and read back by loadPlan; a row that does not read stores nothing; the
// year's fill asks first and says how much it filled.

#include "diary/diary.h"
#include "diary/yearfiles.h"
#include "look/problems.h"
#include "plan/dayrule.h"
#include "plan/planstore.h"
#include "planwin/calendarwindow.h"
#include "planwin/timetablewindow.h"
#include "store/diarybook.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using corvelle::diary::Diary;
using corvelle::diary::SchoolYear;
using corvelle::planwin::CalendarWindow;
using corvelle::planwin::TimetableWindow;
namespace plan = corvelle::plan;

// init gives each test a fresh temporary directory holding a 2026 diary and sends the error
// presenter's text to m_problems; quiet sends each window's messages to m_told, so no test shows a
// dialog.
class TestPlanWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Optional because the store can only be built in init, once the directory exists.
    std::optional<corvelle::store::DiaryStore> m_store;
    // m_told holds what the windows tell through their dialogs; m_problems holds what goes to the
    // error presenter.
    QStringList m_told;
    QStringList m_problems;

    // A new Diary over the same store on each call, so a window opened later reads what an earlier
    // one stored.
    Diary diary() const { return Diary(*m_store, SchoolYear::starting(2026)); }
    // The workbook's bytes, or an empty array if it cannot be opened, for byte-for-byte
    // comparisons.
    QByteArray workbook() const
    {
        QFile file(m_store->path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The confirmation gets answer, the name dialog is always cancelled, and each message is
    // appended to m_told.
    void quiet(TimetableWindow& window, bool answer = true)
    {
        window.setDialogs([answer](QWidget*, const QString&) { return answer; },
                          [](QWidget*, const QString&, const QString&) { return std::optional<QString>(); },
                          [this](QWidget*, const QString& text) { m_told << text; });
    }

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which removes its directory.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store.emplace(m_dir->path());
        corvelle::diary::createDiaryIfMissing(*m_store, SchoolYear::starting(2026));
        m_told.clear();
        m_problems.clear();
        // The lambda captures this, so cleanup clears the presenter before the fixture goes away.
        corvelle::look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_problems << text; });
    }
    void cleanup() { corvelle::look::setErrorPresenter({}); }

    void timetableEditedStoredAndReadBack()
    {
        {
            TimetableWindow window(diary());
            quiet(window);
            // load must succeed before any cell is edited.
            QVERIFY(window.load());
            window.cell(1, 1)->setText(QStringLiteral("国語"));
            window.cell(3, 7)->setText(QStringLiteral("総合的な学習の時間"));
            QVERIFY(window.addPattern(QStringLiteral("短縮日課")));
            QCOMPARE(window.patternBox()->currentText(), QStringLiteral("短縮日課"));
            // addPattern also switches the box to the new pattern, so the cells now show its empty
            // table.
            QCOMPARE(window.cell(1, 1)->text(), QString()); // a new pattern starts empty
            window.cell(2, 1)->setText(QStringLiteral("算数"));
            QVERIFY(!window.addPattern(QStringLiteral("短縮日課"))); // taken
            // The refused name was told through the message dialog.
            QVERIFY(!m_told.isEmpty());
            QVERIFY(window.save());
        }
        // Read back with loadPlan after the window is gone, so this checks the file, not the
        // window's state.
        const plan::YearPlan stored = plan::loadPlan(*m_store);
        QCOMPARE(stored.timetables.base.subject(1, 1), QStringLiteral("国語"));
        QCOMPARE(stored.timetables.base.subject(3, 7), QStringLiteral("総合的な学習の時間"));
        QCOMPARE(stored.timetables.patterns.size(), 1);
        QCOMPARE(stored.timetables.patterns[0].name, QStringLiteral("短縮日課"));
        QCOMPARE(stored.timetables.patterns[0].subject(2, 1), QStringLiteral("算数"));
        QCOMPARE(stored.timetables.patterns[0].subject(1, 1), QString());

        // Opened again it shows what was stored; renamed and deleted patterns take their days along.
        plan::YearPlan withChoice = stored;
        // A week chosen for the pattern, so renaming and deleting can be seen to carry it along.
        withChoice.timetables.choices.append({QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("短縮日課")});
        plan::storePlan(*m_store, withChoice);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        QCOMPARE(window.cell(1, 1)->text(), QStringLiteral("国語"));
        window.patternBox()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt sends only for the user's choice, so
        // the test emits it to make the window switch patterns.
        emit window.patternBox()->activated(1);
        QCOMPARE(window.cell(2, 1)->text(), QStringLiteral("算数"));
        QVERIFY(window.renamePattern(QStringLiteral("B週")));
        // The rename is applied to the choice's pattern name as well.
        QCOMPARE(window.timetables().choices.value(0).pattern, QStringLiteral("B週"));
        window.deletePattern();
        QVERIFY(window.timetables().patterns.isEmpty());
        // Deleting the pattern removes the weeks chosen for it.
        QVERIFY(window.timetables().choices.isEmpty());
    }

    // Enter after typing a subject, or in the calendar's table, presses no button: it neither
    // asks for a new pattern nor adds a row, and the window stays open.
    void enterPressesNoButton()
    {
        TimetableWindow timetable(diary());
        int asked = 0;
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
        // Only the base timetable is listed, so no pattern was added.
        QCOMPARE(timetable.patternBox()->count(), 1);
        QVERIFY(timetable.isVisible());

        CalendarWindow calendar(diary());
        // No question dialog is given, only the sink for messages.
        calendar.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
        QVERIFY(calendar.load());
        calendar.QDialog::show(); // show(calendar) is the table's
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        calendar.table()->setFocus();
        // The table gets Return directly; the row count below shows no row was added.
        QTest::keyClick(calendar.table(), Qt::Key_Return);
        QCOMPARE(calendar.table()->rowCount(), 0);
        QVERIFY(calendar.isVisible());
        QVERIFY(m_told.isEmpty());
    }

    void patternChosenForAWeekStoredAndPlanned()
    {
        // The plan is stored before the window opens, so after load index 1 of the box is 短縮日課.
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
            QVERIFY(window.addChoice(QDate(2026, 6, 10))); // a Wednesday: its Monday to Saturday
            QTableWidget* table = window.choicesTable();
            // The window shows dates as yyyy/MM/dd, zero-padded.
            QCOMPARE(table->item(0, TimetableWindow::ChoiceFirst)->text(), QStringLiteral("2026/06/08"));
            QCOMPARE(table->item(0, TimetableWindow::ChoiceLast)->text(), QStringLiteral("2026/06/13"));
            auto* pattern = static_cast<QComboBox*>(table->cellWidget(0, TimetableWindow::ChoicePattern));
            QCOMPARE(pattern->currentText(), QStringLiteral("短縮日課"));

            // A second row ending before it starts, then one outside the year: told which row,
            // the window stays open and nothing is stored.
            const QByteArray stored = workbook();
            // A second row for the week of 2026/07/01; its end is then set before its start.
            QVERIFY(window.addChoice(QDate(2026, 7, 1)));
            table->item(1, TimetableWindow::ChoiceLast)->setText(QStringLiteral("2026/6/1"));
            // accept checks every row first; a refusal keeps the dialog open and its result stays
            // Rejected.
            window.accept();
            QVERIFY(m_told.last().contains(QStringLiteral("2 番目")));
            // An end date past the school year gives another refusal naming row 2 and the year.
            table->item(1, TimetableWindow::ChoiceLast)->setText(QStringLiteral("2027/4/1"));
            window.accept();
            QVERIFY(m_told.last().contains(QStringLiteral("2 番目")));
            QVERIFY(m_told.last().contains(QStringLiteral("年度")));
            QCOMPARE(window.result(), int(QDialog::Rejected));
            // Neither refused accept wrote the workbook.
            QCOMPARE(workbook(), stored);
            table->selectRow(1);
            window.deleteSelectedChoices();
            // With the bad row gone, accept stores the plan and closes the dialog.
            window.accept(); // closing stores
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }
        const plan::YearPlan read = plan::loadPlan(*m_store);
        QCOMPARE(read.timetables.choices.size(), 1);
        QCOMPARE(read.timetables.choices[0],
                 (plan::PatternChoice{QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("短縮日課")}));
        const SchoolYear year = SchoolYear::starting(2026);
        // 6/8 lies in the chosen week and takes the pattern's subject; 6/15 is the next week and
        // falls back to the base timetable.
        QCOMPARE(plan::planOfDay(QDate(2026, 6, 8), read, year).subjects[0], QStringLiteral("算数"));
        QCOMPARE(plan::planOfDay(QDate(2026, 6, 15), read, year).subjects[0], QStringLiteral("国語"));
    }

    void fillToYearEndAsksAndTells()
    {
        plan::YearPlan plan;
        plan.timetables.base.setSubject(1, 1, QStringLiteral("国語"));
        plan::storePlan(*m_store, plan);
        {
            TimetableWindow window(diary());
            // The confirmation answers no.
            quiet(window, false);
            QVERIFY(window.load());
            const QByteArray before = workbook();
            // Declined, the fill returns nothing and the workbook is unchanged.
            QCOMPARE(window.fillToYearEnd(QDate(2027, 3, 1)), std::nullopt); // the teacher said no
            QCOMPARE(workbook(), before);
        }
        TimetableWindow window(diary());
        quiet(window, true);
        QVERIFY(window.load());
        window.cell(2, 1)->setText(QStringLiteral("算数")); // stored first, then used
        const auto result = window.fillToYearEnd(QDate(2027, 3, 1));
        QVERIFY(result);
        // March 2027: Mondays 1, 8, 15, 22, 29 and Tuesdays 2, 9, 16, 23, 30; 3/22 is no holiday
        // (春分の日 is 3/21, a Sunday, so 3/22 is its substitute).
        QCOMPARE(result->periods, 9);
        QCOMPARE(result->days, 9);
        // The message gives the same counts as the result, days first.
        QVERIFY(m_told.last().contains(QStringLiteral("9 日、9 時限を埋めました")));
        // The filled subjects are read from the diary, so the fill wrote the diary's days, with
        // the cell edited just before the fill included.
        const auto week = diary().readWeek(QDate(2027, 3, 2));
        QCOMPARE(week.days[1].subjects[0], QStringLiteral("国語"));
        QCOMPARE(week.days[2].subjects[0], QStringLiteral("算数"));
    }

    // Closing either window with nothing changed leaves the workbook as it was, byte for byte,
    // even with a teacher's notes, formulas and merged cells beside the tables (plan-notes.xls).
    void closedWithoutAChangeWritesNothing()
    {
        QVERIFY(QFile::remove(m_store->path()));
        // The diary created in init is replaced by the fixture, whose sheets hold extra notes
        // beside the tables.
        QVERIFY(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/plan-notes.xls"), m_store->path()));
        // The copy may keep the fixture's permissions; owner read and write lets the windows write
        // the file.
        QVERIFY(QFile::setPermissions(m_store->path(), QFile::ReadOwner | QFile::WriteOwner));
        const QByteArray before = workbook();
        {
            TimetableWindow window(diary());
            quiet(window);
            QVERIFY(window.load());
            // The fixture holds the base timetable and one pattern.
            QCOMPARE(window.patternBox()->count(), 2);
            window.accept();
        }
        QCOMPARE(workbook(), before);
        {
            CalendarWindow window(diary());
            window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
            QVERIFY(window.load());
            // The fixture's calendar has three rows.
            QCOMPARE(window.table()->rowCount(), 3);
            window.accept();
        }
        QCOMPARE(workbook(), before);
        QVERIFY(m_told.isEmpty());
        // Loading the fixture reported no problem either.
        QVERIFY(m_problems.isEmpty());
    }

    // A pattern cannot take a word the sheet gives a meaning (its title 日課の指定, its heads);
    // one an older file holds may keep its name.
    void patternNamedAfterATitleIsRefused()
    {
        // The last title is padded with spaces; the window trims it before refusing, and the
        // message shows it trimmed.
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
            // A rename to a title is refused too, and the pattern keeps its name.
            QVERIFY(!window.renamePattern(QStringLiteral("日課の指定")));
            QCOMPARE(window.patternBox()->currentText(), QStringLiteral("短縮日課"));
            QCOMPARE(window.patternBox()->count(), 2);
        }
        plan::YearPlan old;
        plan::Timetable pattern;
        pattern.name = QStringLiteral("日課の指定");
        pattern.setSubject(1, 1, QStringLiteral("国語"));
        old.timetables.patterns.append(pattern);
        old.timetables.choices.append({QDate(2026, 6, 8), QDate(2026, 6, 13), QStringLiteral("日課の指定")});
        // Stored straight through storePlan, which takes such a name, as an older file would hold.
        plan::storePlan(*m_store, old);
        TimetableWindow window(diary());
        quiet(window);
        QVERIFY(window.load());
        window.patternBox()->setCurrentIndex(1);
        emit window.patternBox()->activated(1);
        // Renaming a pattern to the name it already has is allowed even when that name is a title.
        QVERIFY(window.renamePattern(QStringLiteral("日課の指定")));
        window.cell(1, 2)->setText(QStringLiteral("算数"));
        QVERIFY(window.save());
        const plan::YearPlan stored = plan::loadPlan(*m_store);
        QCOMPARE(stored.timetables.patterns.value(0).name, QStringLiteral("日課の指定"));
        QCOMPARE(stored.timetables.patterns.value(0).subject(1, 2), QStringLiteral("算数"));
        // The week chosen for it is kept under the same name.
        QCOMPARE(stored.timetables.choices, old.timetables.choices);
    }

    void calendarEntryAddedStoredAndReadBack()
    {
        {
            CalendarWindow window(diary());
            window.setDialogs({}, [this](QWidget*, const QString& text) { m_told << text; });
            QVERIFY(window.load());
            // addRow starts a row at the given date; its kind defaults to 行事, as the read-back
            // check shows.
            window.addRow(QDate(2026, 10, 10));
            QTableWidget* table = window.table();
            table->item(0, CalendarWindow::Text)->setText(QStringLiteral("運動会"));
            window.addRow(QDate(2026, 7, 21));
            table->item(1, CalendarWindow::Last)->setText(QStringLiteral("2026/8/31"));
            // The kind is a combo box in the cell, chosen by its text.
            static_cast<QComboBox*>(table->cellWidget(1, CalendarWindow::Kind))->setCurrentText(QStringLiteral("休業日"));
            table->item(1, CalendarWindow::Text)->setText(QStringLiteral("夏季休業"));
            QVERIFY(window.save());

            // A row that does not read: told which, nothing stored.
            const QByteArray stored = workbook();
            window.addRow(QDate(2026, 11, 1));
            table->item(2, CalendarWindow::Last)->setText(QStringLiteral("2026-13-01"));
            // save refuses the whole table and names the row by its 1-based position.
            QVERIFY(!window.save());
            QVERIFY(m_told.last().contains(QStringLiteral("3 番目")));
            QCOMPARE(workbook(), stored);
            // Removes the bad row, leaving the two stored rows.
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
            // Exporting over the diary's own workbook is refused, and the workbook stays as
            // stored.
            QVERIFY(!window.exportCsv(m_store->path()));
            QCOMPARE(workbook(), stored);
            // Showing an empty calendar clears the table, so the import alone brings back the two
            // rows.
            window.show(plan::SchoolCalendar{});
            QVERIFY(window.importCsv(csv));
            QCOMPARE(table->rowCount(), 2);
        }
        // Read after the window is gone: the two rows saved before the bad row, in table order.
        const plan::YearPlan plan = plan::loadPlan(*m_store);
        QCOMPARE(plan.calendar.entries.size(), 2);
        QCOMPARE(plan.calendar.entries[0].text, QStringLiteral("運動会"));
        QCOMPARE(plan.calendar.entries[0].kind, plan::EntryKind::Event);
        QCOMPARE(plan.calendar.entries[1].kind, plan::EntryKind::Closed);
        QCOMPARE(plan.calendar.entries[1].first, QDate(2026, 7, 21));
        QCOMPARE(plan.calendar.entries[1].last, QDate(2026, 8, 31));
    }
};

QTEST_MAIN(TestPlanWindows)
#include "tst_planwin.moc"
