// The day window: its layout, opening on a day, and the one store-then-load access of every
// change of date, including what happens when the workbook fails.

#include "gui/day/daywindow.h"
#include "gui/look/application.h"
#include "gui/look/calendar.h"
#include "gui/look/problems.h"
#include "core/store/diarybook.h"
#include "support/controls.h"
#include "support/accessrecorder.h"
#include "support/input.h"
#include "support/seededdiary.h"
#include "support/shownwindow.h"
#include "support/testyear.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using corvelle::day::DayWindow;
using corvelle::test::AccessRecorder;
using corvelle::test::clickDate;
using corvelle::test::inYear;
using corvelle::test::loadSteps;
using corvelle::test::readStep;
using corvelle::test::rowOf;
using corvelle::test::testYear;
using corvelle::test::writeStep;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;

namespace {

// The fields of a row in the order the window writes and reads them, as box and column:
// each period's subject then content, the impressions, the schedule, the attendance.
struct Field {
    // objectName of the QPlainTextEdit that shows the field.
    QString box;
    // Sheet column the field is written to and read from in the day's row.
    int column;
};

// 17 fields: subjects in columns 4–10, contents in 11–17, impressions 18, schedule 2, attendance
// 19. Expected access steps follow this order, so attendance is always the 17th write and read.
QList<Field> fieldOrder()
{
    QList<Field> fields;
    for (int i = 0; i < 7; ++i) {
        fields.append({QStringLiteral("Text3_%1").arg(i), 4 + i});
        fields.append({QStringLiteral("Text4_%1").arg(i), 11 + i});
    }
    fields.append({QStringLiteral("Text5"), 18});
    fields.append({QStringLiteral("Text1"), 2});
    fields.append({QStringLiteral("Text2"), 19});
    return fields;
}

using DayTexts = QHash<int, QString>; // column -> text


// Handed to seededStore so every field cell of every row of the year starts filled.
QList<int> fieldColumns()
{
    QList<int> columns;
    for (const Field& field : fieldOrder())
        columns << field.column;
    return columns;
}

// Every field of a row different from every other row's and column's.
QString seededText(int row, int column) { return QStringLiteral("行%1の欄%2\n二行目").arg(row).arg(column); }

// Example: row 5, column 4 gives "行5の欄4\n二行目"; the line break lets tests see multi-line text
// survive a round trip.
DayTexts seededTexts(int row)
{
    DayTexts texts;
    for (const Field& field : fieldOrder())
        texts[field.column] = seededText(row, field.column);
    return texts;
}

// Built from the box name, e.g. "入力したText3_0", so it differs from every seeded text and a write of
// it is told apart from a rewrite of stored text.
DayTexts typedTexts()
{
    DayTexts texts;
    for (const Field& field : fieldOrder())
        texts[field.column] = QStringLiteral("入力した%1").arg(field.box);
    return texts;
}

// One writeStep per field in field order; a column missing from `texts` is expected as a write of
// an empty string.
QStringList writes(int row, const DayTexts& texts)
{
    QStringList steps;
    for (const Field& field : fieldOrder())
        steps << writeStep(row, field.column, texts.value(field.column));
    return steps;
}

// The cells of a row the window reads, in its order.
QList<corvelle::test::Cell> rowCells(int row)
{
    // The same order as fieldOrder, so reads(row) lists 17 steps.
    QList<corvelle::test::Cell> cells;
    for (const Field& field : fieldOrder())
        cells.append({row, field.column});
    return cells;
}

QStringList reads(int row)
{
    // The bare read steps of a row; the complete load record of opening() and reloadShownDay()
    // comes from loadSteps.
    QStringList steps;
    for (const auto& [cellRow, column] : rowCells(row))
        steps << readStep(cellRow, column);
    return steps;
}

QStringList storeAccess(int row, const DayTexts& texts)
{
    // A store of a day whose every box changed: one open, 17 writes, save, close.
    return QStringList{"open"} + writes(row, texts) + QStringList{"save", "close"};
}
// The window's title, which names the day the boxes show.
QString titleOf(QDate day)
{
    // Example: a day shown in the test year gives "Corvelle — " followed by the year caption and
    // the day caption.
    return QStringLiteral("Corvelle — %1 %2").arg(testYear().caption(), corvelle::diary::dayCaption(day));
}

QStringList changeAccess(int oldRow, const DayTexts& texts, int newRow)
{
    // One access for a date change: the old row is written and saved before the new row is read,
    // and the book is closed once at the end.
    return QStringList{"open"} + writes(oldRow, texts) + QStringList{"save"} + reads(newRow) + QStringList{"close"};
}

} // namespace

// Each test gets a new in-memory store seeded for every day of the test year, a recorder attached
// to that store, and a window built on it; cleanup drops the window before the next init replaces
// the store.
class TestDayWindow : public QObject {
    Q_OBJECT

private:
    // Replaced in init; default-built here only because the member needs a value.
    DiaryStore m_store = DiaryStore::inMemory();
    // Optional so init can drop the recorder before the store is replaced and build a new one
    // after seeding, keeping the seeding out of the record.
    std::optional<AccessRecorder> m_access;
    std::unique_ptr<DayWindow> m_form;
    // Texts passed to the error presenter set in initTestCase; tests count them to check that each
    // failure is reported once.
    QStringList m_messages;

    // Looks the box up by objectName on every call; callers use the pointer directly.
    QPlainTextEdit* box(const QString& name) const { return corvelle::test::control<QPlainTextEdit>(m_form.get(), name); }

    // The accesses so far, writes with their texts.
    QStringList steps() const { return m_access->steps(corvelle::test::WriteText::Shown); }

    void seed(QDate day, const DayTexts& texts)
    {
        // While this pause lives the seeding is not recorded, so tests that seed after openOn
        // still compare only the window's own steps.
        const auto quiet = m_access->pause();
        corvelle::test::seedDay(m_store, testYear(), day, texts);
    }

    DayTexts stored(int row)
    {
        // Paused for the same reason as seed: the check opens, reads and closes the book without
        // adding steps.
        const auto quiet = m_access->pause();
        auto book = corvelle::store::open_diary_book(m_store);
        DayTexts texts;
        for (const Field& field : fieldOrder())
            texts[field.column] = book.read_cell(row, field.column);
        book.close_diary_book();
        return texts;
    }

    // Reads the boxes in field order; the result compares directly with seededTexts and
    // typedTexts.
    DayTexts shown() const
    {
        DayTexts texts;
        for (const Field& field : fieldOrder())
            texts[field.column] = box(field.box)->toPlainText();
        return texts;
    }

    void fillBoxes(const DayTexts& texts)
    {
        // A column missing from `texts` empties its box.
        for (const Field& field : fieldOrder())
            box(field.box)->setPlainText(texts.value(field.column));
    }

    // Opens the window on `day` with every row of the year seeded, and clears the record.
    void openOn(QDate day)
    {
        // A failing QVERIFY here only returns from this helper; the calling test is marked failed
        // but goes on.
        QVERIFY(corvelle::test::openShown(*m_form, day, *m_access));
    }

private slots:
    void initTestCase()
    {
        // Replaces the message dialog for the whole run; init clears the collected texts before
        // each test.
        corvelle::look::setErrorPresenter(
            [this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    }

    void init()
    {
        m_access.reset();
        // Every day from the year's first to its last, in the fieldColumns cells, holds its
        // seededText.
        m_store = corvelle::test::seededStore(testYear(), testYear().first(), testYear().last(), fieldColumns(), seededText);
        m_access.emplace(m_store);
        m_messages.clear();
        // Built after the recorder, so buildingReadsNothing can check that construction alone
        // makes no access.
        m_form = std::make_unique<DayWindow>(corvelle::test::diaryOf(m_store));
    }

    // The window goes first, while the store and recorder it was built on still exist.
    void cleanup() { m_form.reset(); }

    void buildingReadsNothing() { QVERIFY(m_access->isEmpty()); }

    // A text box has an empty caption, as layout() compares captions only for labels and buttons.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // pixels: the layout's twips / 15
        QTest::addColumn<QString>("caption");
        QTest::newRow("Command1") << "Command1" << QRect(16, 0, 81, 25) << "週日程";
        QTest::newRow("Command2") << "Command2" << QRect(96, 0, 81, 25) << "月日程";
        QTest::newRow("Command3") << "Command3" << QRect(176, 0, 81, 25) << "統計";
        QTest::newRow("Command5") << "Command5" << QRect(552, 0, 81, 25) << "終了";
        QTest::newRow("YearButton") << "YearButton" << QRect(472, 0, 81, 25) << testYear().caption();
        QTest::newRow("MonthView1") << "MonthView1" << QRect(16, 48, 155, 144) << "";
        QTest::newRow("Label1") << "Label1" << QRect(40, 224, 113, 25) << "今日の予定";
        QTest::newRow("Text1") << "Text1" << QRect(24, 248, 145, 129) << "";
        QTest::newRow("Label2_0") << "Label2_0" << QRect(48, 432, 97, 25) << "出欠記録";
        QTest::newRow("Text2") << "Text2" << QRect(24, 456, 145, 113) << "";
        QTest::newRow("Shape1") << "Shape1" << QRect(232, 32, 97, 33) << "";
        QTest::newRow("Label4") << "Label4" << QRect(248, 40, 81, 25) << "時間割";
        QTest::newRow("Shape2") << "Shape2" << QRect(384, 32, 129, 33) << "";
        QTest::newRow("Label5") << "Label5" << QRect(408, 40, 89, 25) << "授業内容";
        QTest::newRow("Text3_0") << "Text3_0" << QRect(216, 72, 121, 73) << "";
        QTest::newRow("Text3_6") << "Text3_6" << QRect(216, 504, 121, 73) << "";
        QTest::newRow("Text4_0") << "Text4_0" << QRect(336, 72, 249, 73) << "";
        QTest::newRow("Text4_6") << "Text4_6" << QRect(336, 504, 249, 73) << "";
        QTest::newRow("period 1") << "Label3_0" << QRect(184, 88, 25, 41) << "1";
        QTest::newRow("period 2") << "Label3_1" << QRect(184, 160, 25, 41) << "2";
        QTest::newRow("period 3") << "Label2_1" << QRect(184, 232, 25, 33) << "3";
        QTest::newRow("period 4") << "Label3_2" << QRect(184, 304, 25, 41) << "4";
        QTest::newRow("period 7") << "Label3_5" << QRect(184, 520, 25, 41) << "7";
        QTest::newRow("Label6") << "Label6" << QRect(8, 592, 49, 41) << "感想・記録";
        QTest::newRow("Text5") << "Text5" << QRect(64, 584, 521, 57) << "";
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // Found by objectName; shapes, boxes and the calendar are checked only for geometry.
        auto* control = corvelle::test::control<QWidget>(m_form.get(), name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->geometry(), geometry);
        if (auto* label = qobject_cast<QLabel*>(control))
            QCOMPARE(label->text(), caption);
        else if (auto* button = qobject_cast<QPushButton*>(control))
            QCOMPARE(button->text(), caption);
    }

    void window()
    {
        // Before any load the title is the plain name, not titleOf a day.
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Corvelle"));
        QCOMPARE(m_form->size(), QSize(638, 647));
        // Equal minimum and maximum sizes fix the window at 638 × 647, matching the missing
        // maximize hint.
        QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
        QCOMPARE(m_form->pos(), QPoint(140, 46));
        const Qt::WindowFlags flags = m_form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));

        m_form->show();
        // No day is shown before the first load, and no hidden control records one.
        QVERIFY(!m_form->findChild<QWidget*>(QStringLiteral("Label7")));
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Corvelle"));
        // Attendance and impressions sit on the picture without a border.
        for (const Field& field : fieldOrder()) {
            const bool borderless = field.box == "Text2" || field.box == "Text5";
            QCOMPARE(box(field.box)->frameShape() == QFrame::NoFrame, borderless);
        }
        // The calendar stops at the test year's first and last day as inYear gives them, with
        // weeks starting on Sunday.
        QCOMPARE(corvelle::test::calendar(m_form.get())->minimumDate(), inYear(4, 1));
        QCOMPARE(corvelle::test::calendar(m_form.get())->maximumDate(), inYear(3, 31));
        QCOMPARE(corvelle::test::calendar(m_form.get())->firstDayOfWeek(), Qt::Sunday);
    }

    void fonts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("colour");
        // Labels are checked through WindowText and the other controls through Text, as fonts()
        // picks the role by widget type.
        const QColor pink(0xFF, 0xC0, 0xC0);
        const QColor navy(0x00, 0x00, 0x80);
        QTest::newRow("heading") << "Label1" << 14.25 << true << false << pink;
        QTest::newRow("attendance heading") << "Label2_0" << 14.25 << true << false << pink;
        QTest::newRow("timetable heading") << "Label4" << 14.25 << true << false << navy;
        QTest::newRow("lesson heading") << "Label5" << 14.25 << true << false << navy;
        QTest::newRow("impressions heading") << "Label6" << 14.25 << false << false << pink;
        QTest::newRow("period number") << "Label3_3" << 24.0 << true << true << pink;
        QTest::newRow("period 3 number") << "Label2_1" << 24.0 << true << true << pink;
        QTest::newRow("subject box") << "Text3_2" << 12.0 << false << false << navy;
    }

    void fonts()
    {
        QFETCH(QString, name);
        QFETCH(double, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QColor, colour);
        auto* control = corvelle::test::control<QWidget>(m_form.get(), name);
        QVERIFY(control);
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().bold(), bold);
        QCOMPARE(control->font().italic(), italic);
        const auto role = qobject_cast<QLabel*>(control) ? QPalette::WindowText : QPalette::Text;
        QCOMPARE(control->palette().color(role), colour);
    }

    void tabOrder()
    {
        // Schedule, attendance, the 7 subjects, impressions, the 7 contents, then the five
        // buttons: 22 stops after the calendar.
        QStringList expected{"Text1", "Text2"};
        for (int i = 0; i < 7; ++i)
            expected << QStringLiteral("Text3_%1").arg(i);
        expected << "Text5";
        for (int i = 0; i < 7; ++i)
            expected << QStringLiteral("Text4_%1").arg(i);
        expected << "Command1" << "Command2" << "Command3" << "YearButton" << "Command5";

        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The calendar's focus can sit on one of its child widgets, so an ancestor also counts as
        // the calendar.
        const auto onCalendar = [this] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == corvelle::test::calendar(m_form.get()) || corvelle::test::calendar(m_form.get())->isAncestorOf(focus));
        };
        QVERIFY(onCalendar());
        // The calendar shows that it has the keyboard: a frame round it, gone when it leaves.
        auto* frame = corvelle::test::calendar(m_form.get())->findChild<QWidget*>(QStringLiteral("corvelle_focus_frame"));
        QVERIFY(frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->geometry(), corvelle::test::calendar(m_form.get())->rect());
        // Leaving the calendar hides the focus frame; one more Tab after the 22 stops brings focus
        // and the frame back.
        QCOMPARE(corvelle::test::tabThrough(expected.size()), expected);
        QVERIFY(!frame->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(onCalendar());
        QVERIFY(frame->isVisible());
    }

    void opening_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("opened");
        // Dates in the year open as given; earlier dates open the year's first day and later ones
        // its last.
        QTest::newRow("first day") << inYear(4, 1) << inYear(4, 1);
        QTest::newRow("last day") << inYear(3, 31) << inYear(3, 31);
        QTest::newRow("in June") << inYear(6, 15) << inYear(6, 15);
        QTest::newRow("origin, before the year") << testYear().origin() << inYear(4, 1);
        QTest::newRow("long before") << testYear().first().addYears(-3).addDays(-92) << inYear(4, 1);
        QTest::newRow("day after the year") << testYear().after() << inYear(3, 31);
        QTest::newRow("years later") << inYear(6, 1).addYears(23) << inYear(3, 31);
    }

    // Opening reads the shown day's row and nothing else: in particular the calendar's own
    // signal for a date set (or clamped) by the program must not store anything.
    void opening()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, opened);
        // Only the load record of the opened row: no open of any other row and no store from the
        // calendar's signal.
        QVERIFY(m_form->load(today));
        QCOMPARE(steps(), loadSteps(rowCells(rowOf(opened))));
        QCOMPARE(m_form->date(), opened);
        QCOMPARE(shown(), seededTexts(rowOf(opened)));
        QCOMPARE(m_form->windowTitle(), titleOf(opened));
        QVERIFY(m_messages.isEmpty());
    }

    void change_data()
    {
        QTest::addColumn<QDate>("a");
        QTest::addColumn<QDate>("b");
        QTest::addColumn<bool>("byKeyboard");
        // Clicked rows move by mouse; the arrow-key row moves one day right, 9/10 to 9/11.
        QTest::newRow("next day") << inYear(4, 1) << inYear(4, 2) << false;
        QTest::newRow("another month") << inYear(6, 15) << inYear(11, 30) << false;
        QTest::newRow("last to first") << inYear(3, 31) << inYear(4, 1) << false;
        QTest::newRow("arrow key") << inYear(9, 10) << inYear(9, 11) << true;
    }

    // A change from A to B writes A's fields into A's row, saves, then reads B's row, in one
    // access; going back to A shows A as it was left.
    void change()
    {
        QFETCH(QDate, a);
        QFETCH(QDate, b);
        QFETCH(bool, byKeyboard);
        openOn(a);
        DayTexts typed = typedTexts();
        fillBoxes(typed);
        // Two boxes get real keystrokes after being cleared, and `typed` is updated at their
        // columns 2 and 19 so it stays the expected row content.
        box("Text1")->clear();
        corvelle::test::typeText(box("Text1"), QStringLiteral("遠足 (雨天延期)"));
        typed[2] = QStringLiteral("遠足 (雨天延期)");
        box("Text2")->clear();
        corvelle::test::typeText(box("Text2"), QStringLiteral("欠席：山田"));
        typed[19] = QStringLiteral("欠席：山田");

        if (byKeyboard) {
            corvelle::test::calendar(m_form.get())->setFocus();
            QTest::keyClick(corvelle::test::calendar(m_form.get())->findChild<QTableView*>(), Qt::Key_Right);
        } else {
            clickDate(corvelle::test::calendar(m_form.get()), b);
        }
        QCOMPARE(m_form->date(), b);
        // All 17 fields differ from the seeded text, so all 17 writes go to A's row before B's row
        // is read.
        QCOMPARE(steps(), changeAccess(rowOf(a), typed, rowOf(b)));
        QCOMPARE(m_form->windowTitle(), titleOf(b));
        QCOMPARE(shown(), seededTexts(rowOf(b)));
        // Read back after the change finished: A's row holds exactly the typed texts.
        QCOMPARE(stored(rowOf(a)), typed);

        // Cleared so the return to A is compared alone.
        m_access->clear();
        clickDate(corvelle::test::calendar(m_form.get()), a);
        // Nothing of B was changed: nothing of B is written.
        QCOMPARE(steps(), (QStringList{"open", "save"} + reads(rowOf(a)) + QStringList{"close"}));
        // The boxes show what was stored for A, including the attendance typed with keystrokes.
        QCOMPARE(shown(), typed);
        QCOMPARE(box("Text2")->toPlainText(), QStringLiteral("欠席：山田"));
        QVERIFY(m_messages.isEmpty());
    }

    // Only the boxes the teacher changed are written: what another window or program stored in
    // the day meanwhile stays, and an untouched text keeps its exact line breaks.
    void storesOnlyWhatTheTeacherChanged()
    {
        const QDate a = inYear(9, 14);
        DayTexts seeded = seededTexts(rowOf(a));
        // Seeded with CRLF, and column 18 is never touched, so the stored text must keep the CR.
        seeded[18] = QStringLiteral("一行目\r\n二行目"); // as a spreadsheet on Windows writes it
        seed(a, seeded);
        openOn(a);
        // Another writer changes column 2 after the window loaded; the window did not change it,
        // so it must not write it back.
        seed(a, {{2, QStringLiteral("ほかの画面で書いた予定")}});
        box("Text2")->setPlainText(QStringLiteral("全員出席"));
        QVERIFY(m_form->storeShownDay());
        // Only attendance differs from what the window loaded, so it is the one write.
        QCOMPARE(steps(), (QStringList{"open", writeStep(rowOf(a), 19, QStringLiteral("全員出席")), "save", "close"}));
        DayTexts expected = seeded;
        expected[2] = QStringLiteral("ほかの画面で書いた予定");
        expected[19] = QStringLiteral("全員出席");
        QCOMPARE(stored(rowOf(a)), expected);

        // Once stored, the text is the one to compare with: storing again writes nothing.
        m_access->clear();
        QVERIFY(m_form->storeShownDay());
        QCOMPARE(steps(), (QStringList{"open", "save", "close"}));
    }

    void pickingTheShownDayDoesNothing()
    {
        // Clicking the current date makes no access at all, not even an open.
        openOn(inYear(5, 8));
        clickDate(corvelle::test::calendar(m_form.get()), inYear(5, 8));
        QVERIFY(m_access->isEmpty());
    }

    void emptiedBox_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("column");
        // One row per field, 17 in all, named by box.
        for (const Field& field : fieldOrder())
            QTest::newRow(qPrintable(field.box)) << field.box << field.column;
    }

    // Each box is its own column: emptying it clears that cell and no other.
    void emptiedBox()
    {
        QFETCH(QString, name);
        QFETCH(int, column);
        const QDate a = inYear(7, 1);
        openOn(a);
        box(name)->clear();
        // Moving to the next day makes the window store A; an emptied box is recorded as a write
        // of an empty string.
        clickDate(corvelle::test::calendar(m_form.get()), a.addDays(1));
        DayTexts expected = seededTexts(rowOf(a));
        expected[column] = QString();
        QCOMPARE(stored(rowOf(a)), expected);
        QVERIFY(steps().contains(writeStep(rowOf(a), column, QString())));
    }

    void programmaticDatesStoreNothing()
    {
        openOn(inYear(10, 10));
        fillBoxes(typedTexts());
        // A date set by program on the calendar stores nothing even though the boxes hold typed
        // texts.
        corvelle::look::setCalendarDate(corvelle::test::calendar(m_form.get()), inYear(10, 20));
        QVERIFY(m_access->isEmpty());
        QVERIFY(m_form->load(testYear().after().addMonths(9))); // clamped: Qt signals a change, which must not store
        // Day 40 of the year is loaded directly; neither this nor the clamped load may write or
        // save.
        QVERIFY(m_form->loadDay(testYear().first().addDays(39)));
        QVERIFY(!steps().join('\n').contains(QStringLiteral("write")));
        QVERIFY(!steps().contains(QStringLiteral("save")));
    }

    void failedChange_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("saved");
        // nth counts only events of that op. Failures up to the save leave A's row seeded;
        // failures in the reads of B come after a finished save, so A already holds the typed
        // texts. Write 17 is attendance, the last field.
        QTest::newRow("open") << int(AccessEvent::Op::Open) << 1 << false;
        QTest::newRow("first write") << int(AccessEvent::Op::Write) << 1 << false;
        QTest::newRow("attendance write") << int(AccessEvent::Op::Write) << 17 << false;
        QTest::newRow("save") << int(AccessEvent::Op::Save) << 1 << false;
        QTest::newRow("first read") << int(AccessEvent::Op::Read) << 1 << true;
        QTest::newRow("last read") << int(AccessEvent::Op::Read) << 17 << true;
    }

    // A failed change keeps every text, and the calendar and the shown day stay on the day the
    // texts belong to; the next change stores them into that day's row.
    void failedChange()
    {
        QFETCH(int, op);
        QFETCH(int, nth);
        QFETCH(bool, saved);
        const QDate a = inYear(5, 20), b = inYear(6, 3), c = inYear(8, 1);
        openOn(a);
        const DayTexts typed = typedTexts();
        fillBoxes(typed);

        // Fails the nth event of `op` in the next access only, until stopFailing.
        m_access->failAt(AccessEvent::Op(op), nth);
        clickDate(corvelle::test::calendar(m_form.get()), b);
        // One message, and everything visible stays on A: texts, date, calendar month and title.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(corvelle::test::kInjectedFailure));
        QCOMPARE(shown(), typed);
        QCOMPARE(m_form->date(), a);
        QCOMPARE(corvelle::test::calendar(m_form.get())->monthShown(), a.month());
        QCOMPARE(m_form->windowTitle(), titleOf(a));
        QCOMPARE(stored(rowOf(a)), saved ? typed : seededTexts(rowOf(a)));
        QCOMPARE(stored(rowOf(b)), seededTexts(rowOf(b)));
        // Any write in the failed access went only into A's row, never B's.
        for (const QString& step : steps())
            QVERIFY2(!step.startsWith(QStringLiteral("write ")) || step.startsWith(QStringLiteral("write %1,").arg(rowOf(a))),
                     qPrintable(step));

        m_access->stopFailing();
        m_access->clear();
        clickDate(corvelle::test::calendar(m_form.get()), c);
        // Even after a failed change whose save went through, all 17 fields are written again on
        // the next change, so the base for comparison is not updated by a failed change.
        QCOMPARE(steps(), changeAccess(rowOf(a), typed, rowOf(c)));
        QCOMPARE(shown(), seededTexts(rowOf(c)));
        // The successful change adds no message.
        QCOMPARE(m_messages.size(), 1);
    }

    void storeShownDay()
    {
        openOn(inYear(12, 24));
        const DayTexts typed = typedTexts();
        fillBoxes(typed);
        // Every box differs from the seeded row, so the store writes all 17 fields in one
        // open-save-close access.
        QVERIFY(m_form->storeShownDay());
        QCOMPARE(steps(), storeAccess(rowOf(inYear(12, 24)), typed));
        QCOMPARE(stored(rowOf(inYear(12, 24))), typed);
    }

    void failedStoreKeepsTexts()
    {
        openOn(inYear(12, 24));
        const DayTexts typed = typedTexts();
        fillBoxes(typed);
        // The writes go through, but the row still holds the seeded texts afterwards: only a
        // finished save changes it.
        m_access->failAt(AccessEvent::Op::Save, 1);
        QVERIFY(!m_form->storeShownDay());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(shown(), typed);
        QCOMPARE(stored(rowOf(inYear(12, 24))), seededTexts(rowOf(inYear(12, 24))));
    }

    // Another window wrote the shown day's row: reloading shows what is stored now.
    void reloadShownDay()
    {
        const QDate day = inYear(1, 9);
        openOn(day);
        DayTexts changed = seededTexts(rowOf(day));
        changed[2] = QStringLiteral("週日程で書き換えた予定");
        // The row changes after loading while the boxes hold typed texts; reloading drops those
        // texts and writes nothing.
        seed(day, changed);
        fillBoxes(typedTexts());
        QVERIFY(m_form->reloadShownDay());
        QCOMPARE(steps(), loadSteps(rowCells(rowOf(day))));
        QCOMPARE(shown(), changed);
    }

    void failedLoad_data()
    {
        QTest::addColumn<int>("index"); // 0: reload the shown day; else load day `index` of the year
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("nth");
        QTest::newRow("reload, open") << 0 << int(AccessEvent::Op::Open) << 1;
        // Index 3 loads the year's third day; read 5 is the fifth field, and read 17 of another
        // day is its last.
        QTest::newRow("reload, a read") << 0 << int(AccessEvent::Op::Read) << 5;
        QTest::newRow("reload, close") << 0 << int(AccessEvent::Op::Close) << 1;
        QTest::newRow("other day, a read") << 3 << int(AccessEvent::Op::Read) << 17;
    }

    // A load that fails neither blanks nor half-fills the boxes, and the shown day stays the
    // one they belong to.
    void failedLoad()
    {
        QFETCH(int, index);
        QFETCH(int, op);
        QFETCH(int, nth);
        const QDate day = inYear(1, 9);
        openOn(day);
        const DayTexts typed = typedTexts();
        fillBoxes(typed);
        m_access->failAt(AccessEvent::Op(op), nth);
        // Both calls report failure by returning false and adding one message.
        QVERIFY(index == 0 ? !m_form->reloadShownDay() : !m_form->loadDay(testYear().first().addDays(index - 1)));
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(shown(), typed);
        QCOMPARE(m_form->windowTitle(), titleOf(day));
        QCOMPARE(m_form->date(), day);
        // A failed load never saves, whichever access step failed.
        QVERIFY(!steps().contains(QStringLiteral("save")));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("signal");
        // SIGNAL() gives the normalized signature string QSignalSpy takes by name.
        QTest::newRow("週日程") << "Command1" << QByteArray(SIGNAL(weekRequested()));
        QTest::newRow("月日程") << "Command2" << QByteArray(SIGNAL(monthRequested()));
        QTest::newRow("統計") << "Command3" << QByteArray(SIGNAL(statisticsRequested()));
        QTest::newRow("終了") << "Command5" << QByteArray(SIGNAL(exitRequested()));
    }

    // Buttons only ask; the day window stores nothing when it is left.
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, signal);
        openOn(inYear(4, 10));
        fillBoxes(typedTexts());
        // One emission per click, no access to the store, and the window stays shown; leaving is
        // up to whoever handles the signal.
        QSignalSpy spy(m_form.get(), signal.constData());
        QTest::mouseClick(corvelle::test::control<QPushButton>(m_form.get(), name), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QVERIFY(m_access->isEmpty());
        QVERIFY(m_form->isVisible());
    }

    void closeBoxAsksTheShell()
    {
        openOn(inYear(4, 10));
        QSignalSpy spy(m_form.get(), &DayWindow::closeRequested);
        // close() returns false because the window refuses the close itself and only emits
        // closeRequested.
        QVERIFY(!m_form->close());
        QCOMPARE(spy.count(), 1);
        QVERIFY(m_form->isVisible());
        QVERIFY(m_access->isEmpty());
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Installed before the test object and any window exist, so every window is built under the
    // application look.
    corvelle::look::installApplicationLook(app);
    TestDayWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_daywindow.moc"
