// The month window against an in-memory diary: which rows it reads and writes, in what order,
// how the grid is laid out for each month, how the three calendars move the grid, and what stays
// put when the workbook fails.

#include "gui/month/monthwindow.h"

#include "gui/look/units.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "support/controls.h"
#include "support/accessrecorder.h"
#include "support/input.h"
#include "support/seededdiary.h"
#include "support/testyear.h"
#include "core/store/diarybook.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

using corvelle::month::MonthWindow;
using corvelle::test::calendarView;
using corvelle::test::Page;
using corvelle::test::typeText;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;
using corvelle::test::AccessRecorder;
using corvelle::test::inYear;
using corvelle::test::rowOf;
using corvelle::test::testYear;

namespace {

constexpr int kScheduleColumn = 2;

QString seededText(int row) { return QStringLiteral("予定%1").arg(row); }

QStringList messages; // what the window told the teacher

// open, a read of each row, close: the load of one month.
QStringList loadEvents(int firstRow, int lastRow)
{
    QList<corvelle::test::Cell> cells;
    for (int row = firstRow; row <= lastRow; ++row)
        cells.append({row, kScheduleColumn});
    return corvelle::test::loadSteps(cells);
}

// open, a write of each row, save, close: the store of a month whose cells of rows firstRow to
// lastRow changed (a store writes only the cells whose text is no longer the one loaded).
QStringList storeEvents(int firstRow, int lastRow)
{
    QStringList events{QStringLiteral("open")};
    for (int row = firstRow; row <= lastRow; ++row)
        events << corvelle::test::writeStep(row, kScheduleColumn);
    events << QStringLiteral("save") << QStringLiteral("close");
    return events;
}

// The first day of the month of `date`.
QDate firstOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }
// The blank cells before the 1st of the month of `date` (Sunday first).
int leadOf(QDate date) { return firstOfMonth(date).dayOfWeek() % 7; }
// The cell of a date in its month's grid.
int cellOf(QDate date) { return leadOf(date) + date.day() - 1; }
// The rows of the first and the last day of the month of `date`.
int firstRowOf(QDate date) { return rowOf(firstOfMonth(date)); }
int lastRowOf(QDate date) { return firstRowOf(date) + date.daysInMonth() - 1; }
// The load of the whole month of `date`.
QStringList monthLoad(QDate date) { return loadEvents(firstRowOf(date), lastRowOf(date)); }
// The last day of February of the test year.
QDate februaryEnd() { return QDate(inYear(2, 1).year(), 2, inYear(2, 1).daysInMonth()); }

// The first month of the test year whose last day lies in `cell` of the grid; invalid if none.
QDate monthEndingInCell(int cell)
{
    for (QDate first = testYear().first(); first <= testYear().last(); first = first.addMonths(1))
        if (cellOf(first.addDays(first.daysInMonth() - 1)) == cell)
            return first;
    return QDate();
}

// A diary whose every day of the test year holds "予定<row>", a month window on it, and a
// record of every access.
struct Fixture {
    DiaryStore store = corvelle::test::seededStore(testYear(), testYear().first(), testYear().last(), {kScheduleColumn},
                                                   [](int row, int) { return seededText(row); });
    AccessRecorder access{store};
    std::unique_ptr<MonthWindow> window;

    explicit Fixture(int startYear = testYear().startYear())
        : window(std::make_unique<MonthWindow>(corvelle::diary::Diary(store, corvelle::diary::SchoolYear::starting(startYear))))
    {
    }

    QStringList events() const { return access.steps(); }

    // The text of the last write of a day's schedule.
    std::optional<QString> written(int row) const { return access.written(row, kScheduleColumn); }

    // What the workbook holds now, read without recording.
    QString saved(int row) { return access.stored(row, kScheduleColumn); }

    // Loads the month of `date` as the shell does and forgets the accesses.
    void loadQuietly(QDate date)
    {
        QVERIFY(window->load(date));
        access.clear();
    }

    void show()
    {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Everything a teacher sees in the grid: each cell's day number, whether its box is shown,
    // and the boxes' texts, plus the caption.
    // Adds a mark to every day of the shown month, so that a store writes each of them.
    void changeEveryDay()
    {
        for (int k = 0; k < MonthWindow::kCells; ++k)
            if (!corvelle::test::box(window.get(), "Text3", k)->isHidden())
                corvelle::test::box(window.get(), "Text3", k)->setPlainText(corvelle::test::box(window.get(), "Text3", k)->toPlainText() + QStringLiteral("＊"));
    }

    QStringList gridState() const
    {
        QStringList state{corvelle::test::label(window.get(), "Label3")->text()};
        for (int k = 0; k < MonthWindow::kCells; ++k)
            state << QStringLiteral("%1:%2:%3:%4")
                         .arg(k)
                         .arg(corvelle::test::label(window.get(), "Label1", k)->text(), corvelle::test::box(window.get(), "Text3", k)->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"),
                              corvelle::test::box(window.get(), "Text3", k)->toPlainText());
        return state;
    }

    QList<QDate> calendarDates() const
    {
        return {corvelle::test::calendar(window.get(), "MonthView1", 0)->selectedDate(), corvelle::test::calendar(window.get(), "MonthView1", 1)->selectedDate(),
                corvelle::test::calendar(window.get(), "MonthView1", 2)->selectedDate()};
    }
};

void pressKey(QCalendarWidget* calendar, Qt::Key key)
{
    QTableView* view = calendarView(calendar);
    QVERIFY(view);
    QTest::keyClick(view, key);
}

} // namespace

class MonthWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { messages.clear(); }

    void window();
    void geometry_data();
    void geometry();
    void labelLook_data();
    void labelLook();
    void calendarLimits_data();
    void calendarLimits();
    void tabOrder();
    void buttonsAndCloseBoxOnlyAsk_data();
    void buttonsAndCloseBoxOnlyAsk();

    void monthTable_data();
    void monthTable();
    void layoutAfterAnotherMonth_data();
    void layoutAfterAnotherMonth();
    void storeAfterLoadWritesTheRowsItRead_data();
    void storeAfterLoadWritesTheRowsItRead();
    void monthOutsideTheSchoolYearIsRefused_data();
    void monthOutsideTheSchoolYearIsRefused();
    void reloadReadsTheShownMonthAgain();

    void sideCalendarDates_data();
    void sideCalendarDates();
    void clickOnSideCalendar_data();
    void clickOnSideCalendar();
    void keyOnSideCalendarStoresFirst_data();
    void keyOnSideCalendarStoresFirst();
    void middleCalendarNeitherStoresNorLoads_data();
    void middleCalendarNeitherStoresNorLoads();

    void failedOperationKeepsTheGrid_data();
    void failedOperationKeepsTheGrid();
    void failedMoveStaysOnTheShownMonth_data();
    void failedMoveStaysOnTheShownMonth();
};

// ---- The window itself ----------------------------------------------------------------------

void MonthWindowTest::window()
{
    Fixture f;
    QCOMPARE(f.window->windowTitle(), QStringLiteral("月日程"));
    QCOMPARE(f.window->size(), QSize(923, 702));
    QCOMPARE(f.window->pos(), QPoint(53, 29));
    QVERIFY(f.window->minimumSize() != f.window->maximumSize()); // sizable
    QVERIFY(!f.window->windowIcon().isNull());
    // Built but not read: the constructor touches no workbook.
    QVERIFY(f.access.isEmpty());
    QCOMPARE(corvelle::test::button(f.window.get(), "Command1")->text(), QStringLiteral("日記"));
    QCOMPARE(corvelle::test::button(f.window.get(), "Command2")->text(), QStringLiteral("週日程"));
    const QStringList weekdays{"日", "月", "火", "水", "木", "金", "土"};
    for (int c = 0; c < MonthWindow::kWeekdays; ++c)
        QCOMPARE(corvelle::test::label(f.window.get(), "Label2", c)->text(), weekdays.at(c));
    // Resizing moves nothing.
    const QRect before = corvelle::test::box(f.window.get(), "Text3", 36)->geometry();
    f.window->resize(1200, 900);
    QCOMPARE(corvelle::test::box(f.window.get(), "Text3", 36)->geometry(), before);
}

void MonthWindowTest::geometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("Command1") << "Command1" << QRect(0, 0, 49, 25);
    QTest::newRow("Command2") << "Command2" << QRect(48, 0, 49, 25);
    QTest::newRow("Label2 Sunday") << "Label2_0" << QRect(88, 0, 65, 25);
    QTest::newRow("Label2 Wednesday") << "Label2_3" << QRect(440, 0, 65, 25);
    QTest::newRow("Label2 Saturday") << "Label2_6" << QRect(792, 0, 65, 25);
    QTest::newRow("Label1 first cell") << "Label1_0" << QRect(80, 32, 81, 17);
    QTest::newRow("Label1 Friday, week 3") << "Label1_19" << QRect(667, 240, 81, 17);
    QTest::newRow("Label1 last cell") << "Label1_36" << QRect(197, 552, 81, 17);
    QTest::newRow("Text3 first cell") << "Text3_0" << QRect(56, 56, 121, 72);
    QTest::newRow("Text3 Saturday, week 3") << "Text3_20" << QRect(776, 264, 121, 72);
    QTest::newRow("Text3 Sunday, week 6") << "Text3_35" << QRect(56, 576, 121, 72);
    QTest::newRow("Text3 last cell") << "Text3_36" << QRect(176, 576, 121, 72);
    QTest::newRow("left calendar") << "MonthView1_0" << QRect(312, 552, 155, 144);
    QTest::newRow("middle calendar") << "MonthView1_1" << QRect(536, 552, 159, 148);
    QTest::newRow("right calendar") << "MonthView1_2" << QRect(752, 552, 155, 144);
}

void MonthWindowTest::geometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);
    Fixture f;
    auto* control = corvelle::test::control<QWidget>(f.window.get(), name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), expected);
}

void MonthWindowTest::labelLook_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("italic");
    const QColor red(0xFF, 0x00, 0x00), teal(0x00, 0x80, 0x80);
    QTest::newRow("header Sunday") << "Label2_0" << red << 15.75 << false;
    QTest::newRow("header Tuesday") << "Label2_2" << QColor(0xA9, 0x72, 0x0C) << 15.75 << false;
    QTest::newRow("header Saturday") << "Label2_6" << teal << 15.75 << false;
    QTest::newRow("day Sunday, week 5") << "Label1_28" << red << 14.25 << true;
    QTest::newRow("day Monday, week 6") << "Label1_36" << QColor(0x00, 0x40, 0x00) << 14.25 << true;
    QTest::newRow("day Saturday, week 2") << "Label1_13" << teal << 14.25 << true;
    QTest::newRow("caption") << "Label3" << QColor(Qt::black) << 21.75 << false;
}

void MonthWindowTest::labelLook()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    QFETCH(double, points);
    QFETCH(bool, italic);
    Fixture f;
    auto* label = corvelle::test::control<QLabel>(f.window.get(), name);
    QVERIFY(label);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(label->font().pointSizeF(), points);
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().italic(), italic);
    QCOMPARE(label->font().family(), QString::fromUtf8(corvelle::look::kGothic));
}

void MonthWindowTest::calendarLimits_data()
{
    QTest::addColumn<int>("startYear");
    QTest::addColumn<int>("index");
    QTest::addColumn<QDate>("earliest");
    QTest::addColumn<QDate>("latest");
    QTest::newRow("left") << 2002 << 0 << QDate(2002, 3, 1) << QDate(2003, 2, 28);
    QTest::newRow("middle") << 2002 << 1 << QDate(2002, 4, 1) << QDate(2003, 3, 31);
    QTest::newRow("right") << 2002 << 2 << QDate(2002, 4, 1) << QDate(2003, 4, 30);
    QTest::newRow("left, leap year") << 2023 << 0 << QDate(2023, 3, 1) << QDate(2024, 2, 29);
    QTest::newRow("middle, leap year") << 2023 << 1 << QDate(2023, 4, 1) << QDate(2024, 3, 31);
    QTest::newRow("right, 2029") << 2029 << 2 << QDate(2029, 4, 1) << QDate(2030, 4, 30);
}

void MonthWindowTest::calendarLimits()
{
    QFETCH(int, startYear);
    QFETCH(int, index);
    QFETCH(QDate, earliest);
    QFETCH(QDate, latest);
    Fixture f(startYear);
    QCalendarWidget* calendar = corvelle::test::calendar(f.window.get(), "MonthView1", index);
    QCOMPARE(calendar->objectName(), QStringLiteral("MonthView1_%1").arg(index));
    QCOMPARE(calendar->minimumDate(), earliest);
    QCOMPARE(calendar->maximumDate(), latest);
    QCOMPARE(calendar->font().family(), QString::fromUtf8(corvelle::look::kMincho));
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
}

void MonthWindowTest::tabOrder()
{
    Fixture f;
    // The controls the teacher tabs through, in the order of the focus chain from cell 0.
    QList<QWidget*> controls;
    for (int k = 0; k < MonthWindow::kCells; ++k)
        controls << corvelle::test::box(f.window.get(), "Text3", k);
    for (int i = 0; i < MonthWindow::kCalendars; ++i)
        controls << corvelle::test::calendar(f.window.get(), "MonthView1", i);
    controls << corvelle::test::button(f.window.get(), "Command1") << corvelle::test::button(f.window.get(), "Command2");

    QList<QWidget*> seen;
    QWidget* w = corvelle::test::box(f.window.get(), "Text3", 0);
    for (int step = 0; step < 1000 && seen.size() < controls.size(); ++step, w = w->nextInFocusChain()) {
        for (QWidget* control : controls) {
            if ((w == control || control->isAncestorOf(w)) && !seen.contains(control))
                seen << control;
        }
    }
    QCOMPARE(seen, controls);

    // The window opens in the month's first cell (June 2002 begins on a Saturday: cell 6).
    f.loadQuietly(inYear(6, 20));
    f.show();
    QCOMPARE(f.window->focusWidget(), corvelle::test::box(f.window.get(), "Text3", leadOf(inYear(6, 1))));
}

void MonthWindowTest::buttonsAndCloseBoxOnlyAsk_data()
{
    QTest::addColumn<QString>("button"); // empty: the close box
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("日記") << "Command1" << QByteArray(SIGNAL(dayRequested()));
    QTest::newRow("週日程") << "Command2" << QByteArray(SIGNAL(weekRequested()));
    QTest::newRow("close box") << QString() << QByteArray(SIGNAL(closeRequested()));
}

void MonthWindowTest::buttonsAndCloseBoxOnlyAsk()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    f.show();
    QSignalSpy asked(f.window.get(), signal.constData());
    if (button.isEmpty()) {
        QVERIFY(!f.window->close());
    } else {
        auto* b = corvelle::test::control<QPushButton>(f.window.get(), button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QCOMPARE(asked.count(), 1);
    // The shell decides what happens: the window stays, nothing is stored.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.access.isEmpty());
}

// ---- Loading and storing a month --------------------------------------------------------------

void MonthWindowTest::monthTable_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("lead"); // blank cells before the 1st
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("firstRow");
    // Every month of the year (2002: April has 1 blank cell, 30 days, from row 2; June 6, 30, 63;
    // February 2003 6, 28, 308; March 2003 6, 31, 336).
    for (QDate first = testYear().first(); first <= testYear().last(); first = first.addMonths(1))
        QTest::addRow("%d-%02d", first.year(), first.month())
            << first.year() << first.month() << first.dayOfWeek() % 7 << first.daysInMonth()
            << int(testYear().origin().daysTo(first)) + 1;
}

void MonthWindowTest::monthTable()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, lead);
    QFETCH(int, days);
    QFETCH(int, firstRow);
    Fixture f;
    QVERIFY(f.window->loadMonth(QDate(year, month, 1)));

    QCOMPARE(f.events(), loadEvents(firstRow, firstRow + days - 1));
    QCOMPARE(corvelle::test::label(f.window.get(), "Label3")->text(), QStringLiteral("%1月").arg(month));
    for (int k = 0; k < MonthWindow::kCells; ++k) {
        const int n = k - lead + 1;
        const bool inMonth = n >= 1 && n <= days;
        QCOMPARE(corvelle::test::label(f.window.get(), "Label1", k)->text(), inMonth ? QString::number(n) : QString());
        QCOMPARE(corvelle::test::box(f.window.get(), "Text3", k)->isHidden(), !inMonth);
        if (inMonth)
            QCOMPARE(corvelle::test::box(f.window.get(), "Text3", k)->toPlainText(), seededText(firstRow + n - 1));
    }
    QVERIFY(messages.isEmpty());
}

void MonthWindowTest::layoutAfterAnotherMonth_data()
{
    // Each month is loaded over one that used other cells, so stale day numbers would show.
    QTest::addColumn<QDate>("before");
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("dayNumbers"); // cells 0..36, "." for a blank cell
    // 2002: April ". 1 2 … 30 . . . . . .", September "1 2 … 30 . . . . . . .", February 2003
    // ". . . . . . 1 … 28 . . .", March 2003 ". . . . . . 1 … 31".
    const auto numbers = [](QDate shown) {
        QStringList cells;
        for (int k = 0; k < MonthWindow::kCells; ++k) {
            const int n = k - leadOf(shown) + 1;
            cells << (n >= 1 && n <= shown.daysInMonth() ? QString::number(n) : QStringLiteral("."));
        }
        return cells.join(QLatin1Char(' '));
    };
    QTest::newRow("April after March") << inYear(3, 5) << inYear(4, 1) << numbers(inYear(4, 1));
    QTest::newRow("September after March") << inYear(3, 5) << inYear(9, 30) << numbers(inYear(9, 30));
    QTest::newRow("February after December") << inYear(12, 5) << februaryEnd() << numbers(februaryEnd());
    QTest::newRow("March after September") << inYear(9, 5) << inYear(3, 31) << numbers(inYear(3, 31));
}

void MonthWindowTest::layoutAfterAnotherMonth()
{
    QFETCH(QDate, before);
    QFETCH(QDate, shown);
    QFETCH(QString, dayNumbers);
    Fixture f;
    f.loadQuietly(before);
    QVERIFY(f.window->load(shown));

    QStringList seen;
    for (int k = 0; k < MonthWindow::kCells; ++k) {
        const QString number = corvelle::test::label(f.window.get(), "Label1", k)->text();
        seen << (number.isEmpty() ? QStringLiteral(".") : number);
        // A blank cell has no box to type in; a day's cell has one.
        QCOMPARE(corvelle::test::box(f.window.get(), "Text3", k)->isHidden(), number.isEmpty());
    }
    QCOMPARE(seen.join(QLatin1Char(' ')), dayNumbers);
    QCOMPARE(corvelle::test::label(f.window.get(), "Label3")->text(), QStringLiteral("%1月").arg(shown.month()));
    // The caption sizes itself to its text at its place.
    QCOMPARE(corvelle::test::label(f.window.get(), "Label3")->pos(), QPoint(0, 24));
    QCOMPARE(corvelle::test::label(f.window.get(), "Label3")->size(), corvelle::test::label(f.window.get(), "Label3")->sizeHint());
}

void MonthWindowTest::storeAfterLoadWritesTheRowsItRead_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("edited");
    QTest::addColumn<QDate>("emptied");
    // 2002: April (the first day in cell 1, row 2), June (its last day in cell 35), February
    // 2003 (28 days), March 2003 (its last day in cell 36).
    QTest::newRow("April, first day") << inYear(4, 10) << inYear(4, 1) << inYear(4, 30);
    const QDate endsIn35 = monthEndingInCell(35);
    const QDate endsIn36 = monthEndingInCell(36);
    QVERIFY(endsIn35.isValid() && endsIn36.isValid());
    const auto lastOf = [](QDate first) { return first.addDays(first.daysInMonth() - 1); };
    QTest::newRow("last day in cell 35") << endsIn35.addDays(19) << lastOf(endsIn35) << endsIn35;
    QTest::newRow("February, its last day") << inYear(2, 1) << februaryEnd() << inYear(2, 1);
    QTest::newRow("last day in cell 36") << lastOf(endsIn36) << lastOf(endsIn36) << lastOf(endsIn36).addDays(-1);
}

void MonthWindowTest::storeAfterLoadWritesTheRowsItRead()
{
    QFETCH(QDate, date);
    QFETCH(QDate, edited);
    QFETCH(QDate, emptied);
    const int editedCell = cellOf(edited), editedRow = rowOf(edited);
    const int emptiedCell = cellOf(emptied), emptiedRow = rowOf(emptied);
    Fixture f;
    QVERIFY(f.window->load(date));
    QStringList readRows;
    for (const QString& e : f.events()) {
        if (e.startsWith(QLatin1String("read ")))
            readRows << e.mid(5);
    }
    f.access.clear();

    // A box outside the month holds a text of its own: it must not reach the workbook. Every
    // day of the month is changed, so that each is written.
    for (int k = 0; k < MonthWindow::kCells; ++k) {
        if (corvelle::test::box(f.window.get(), "Text3", k)->isHidden())
            corvelle::test::box(f.window.get(), "Text3", k)->setPlainText(QStringLiteral("見えない"));
        else
            corvelle::test::box(f.window.get(), "Text3", k)->setPlainText(corvelle::test::box(f.window.get(), "Text3", k)->toPlainText() + QStringLiteral("＊"));
    }
    corvelle::test::box(f.window.get(), "Text3", editedCell)->setPlainText(QString());
    typeText(corvelle::test::box(f.window.get(), "Text3", editedCell), QStringLiteral("遠足"));
    // An emptied day is written as empty text, not skipped.
    corvelle::test::box(f.window.get(), "Text3", emptiedCell)->clear();

    QVERIFY(f.window->storeMonth());
    QStringList writtenRows;
    for (const QString& e : f.events()) {
        if (e.startsWith(QLatin1String("write ")))
            writtenRows << e.mid(6);
    }
    QCOMPARE(writtenRows, readRows);
    const QStringList stored = f.events();
    QCOMPARE(stored.count(QStringLiteral("save")), 1);
    QCOMPARE(stored.first(), QStringLiteral("open"));
    QCOMPARE(stored.mid(stored.size() - 2), (QStringList{"save", "close"}));
    QCOMPARE(f.written(editedRow), std::optional<QString>(QStringLiteral("遠足")));
    QVERIFY(f.written(emptiedRow));
    QCOMPARE(*f.written(emptiedRow), QString());
    QCOMPARE(f.saved(emptiedRow), QString());
    QCOMPARE(f.saved(editedRow), QStringLiteral("遠足"));
    for (const AccessEvent& e : f.access.events())
        QVERIFY(e.op != AccessEvent::Op::Write || e.text != QStringLiteral("見えない"));
}

void MonthWindowTest::monthOutsideTheSchoolYearIsRefused_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    const int start = testYear().startYear();
    QTest::newRow("the March before") << start << 3;
    QTest::newRow("the April after") << start + 1 << 4;
    QTest::newRow("month 13 of the year after") << start + 1 << 13;
}

void MonthWindowTest::monthOutsideTheSchoolYearIsRefused()
{
    QFETCH(int, year);
    QFETCH(int, month);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    QCOMPARE(f.window->windowTitle(), QStringLiteral("月日程 — %1 6月").arg(testYear().caption()));
    const QStringList grid = f.gridState();
    QVERIFY(!f.window->loadMonth(corvelle::diary::compose_date(year, month, 1)));
    // Rows outside the year (the header row among them) are never read.
    QVERIFY(f.access.isEmpty());
    QCOMPARE(f.gridState(), grid);
    // The store still walks the month last loaded.
    QVERIFY(f.window->storeMonth());
    QCOMPARE(f.events(), storeEvents(0, -1)); // nothing changed: nothing written, one save
}

void MonthWindowTest::reloadReadsTheShownMonthAgain()
{
    Fixture f;
    const int juneFirst = cellOf(inYear(6, 1));
    f.loadQuietly(inYear(6, 20));
    corvelle::test::box(f.window.get(), "Text3", juneFirst)->setPlainText(QStringLiteral("未保存"));
    corvelle::test::seedDay(f.store, testYear(), inYear(6, 1), {{kScheduleColumn, QStringLiteral("週の画面で変更")}});
    f.access.clear();
    QVERIFY(f.window->reloadMonth());
    QCOMPARE(f.events(), monthLoad(inYear(6, 1)));
    QCOMPARE(corvelle::test::box(f.window.get(), "Text3", juneFirst)->toPlainText(), QStringLiteral("週の画面で変更"));
    QCOMPARE(f.window->date(), inYear(6, 20));
}

// ---- The three calendars ----------------------------------------------------------------------

void MonthWindowTest::sideCalendarDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("left");
    QTest::addColumn<QDate>("middle");
    QTest::addColumn<QDate>("right");
    const int start = testYear().startYear(), next = start + 1;
    const QDate febEnd = februaryEnd(); // 2003-02-28; the 29th in a leap year
    QTest::newRow("January 15") << next << 1 << 15 << inYear(12, 15) << inYear(1, 15) << inYear(2, 15);
    QTest::newRow("December 10") << start << 12 << 10 << inYear(11, 10) << inYear(12, 10) << inYear(1, 10);
    QTest::newRow("April 1") << start << 4 << 1 << QDate(start, 3, 1) << inYear(4, 1) << inYear(5, 1);
    QTest::newRow("May 31: neighbours lack a 31st")
        << start << 5 << 31 << inYear(4, 30) << inYear(5, 31) << inYear(6, 30);
    QTest::newRow("January 30: February is short")
        << next << 1 << 30 << inYear(12, 30) << inYear(1, 30) << febEnd;
    QTest::newRow("March 29") << next << 3 << 29 << febEnd << inYear(3, 29) << QDate(next, 4, 29);
    QTest::newRow("March 31") << next << 3 << 31 << febEnd << inYear(3, 31) << QDate(next, 4, 30);
    // Composed dates beyond a calendar's limits come to the nearest date within them.
    QTest::newRow("the April after: past every limit")
        << next << 4 << 15 << febEnd << inYear(3, 31) << QDate(next, 4, 30);
    QTest::newRow("the March before: before every limit")
        << start << 3 << 10 << QDate(start, 3, 1) << inYear(4, 1) << inYear(4, 10);
}

void MonthWindowTest::sideCalendarDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, left);
    QFETCH(QDate, middle);
    QFETCH(QDate, right);
    Fixture f;
    f.loadQuietly(inYear(9, 10));
    QSignalSpy leftChanged(corvelle::test::calendar(f.window.get(), "MonthView1", 0), &QCalendarWidget::selectionChanged);
    QSignalSpy middleChanged(corvelle::test::calendar(f.window.get(), "MonthView1", 1), &QCalendarWidget::selectionChanged);
    QSignalSpy rightChanged(corvelle::test::calendar(f.window.get(), "MonthView1", 2), &QCalendarWidget::selectionChanged);

    f.window->showOnCalendars(QDate(year, month, day));

    QCOMPARE(f.calendarDates(), (QList<QDate>{left, middle, right}));
    // Set quietly: no calendar reports a pick, so nothing is stored or loaded.
    QCOMPARE(leftChanged.count() + middleChanged.count() + rightChanged.count(), 0);
    QVERIFY(f.access.isEmpty());
}

void MonthWindowTest::clickOnSideCalendar_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<int>("calendar");
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<int>("loadFirstRow"); // 0: nothing is loaded, the grid stays
    QTest::addColumn<int>("loadLastRow");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("lastCell");
    QTest::addColumn<QList<QDate>>("calendars");
    // A loaded month's first and last cells (2002: May 3 and 33, July 1 and 31, April 1 and 30).
    const auto loaded = [](const char* name, QDate shown, int calendar, QDate picked, QList<QDate> calendars) {
        QTest::newRow(name) << shown << calendar << picked << firstRowOf(picked) << lastRowOf(picked)
                            << leadOf(picked) << leadOf(picked) + picked.daysInMonth() - 1 << calendars;
    };
    const auto stays = [](const char* name, QDate shown, int calendar, QDate picked, QList<QDate> calendars) {
        QTest::newRow(name) << shown << calendar << picked << 0 << 0 << 0 << 0 << calendars;
    };
    loaded("June, May 10 on the left", inYear(6, 20), 0, inYear(5, 10),
           {inYear(4, 10), inYear(5, 10), inYear(6, 10)});
    loaded("June, July 31 on the right", inYear(6, 20), 2, inYear(7, 31),
           {inYear(6, 30), inYear(7, 31), inYear(8, 31)});
    loaded("June, a greyed day of April on the left", inYear(6, 20), 0, inYear(4, 30),
           {QDate(testYear().startYear(), 3, 30), inYear(4, 30), inYear(5, 30)});
    stays("April, the March before on the left", inYear(4, 15), 0, QDate(testYear().startYear(), 3, 20),
          {QDate(testYear().startYear(), 3, 20), inYear(4, 15), inYear(5, 15)});
    stays("March, the April after on the right", inYear(3, 15), 2, QDate(testYear().startYear() + 1, 4, 20),
          {inYear(2, 15), inYear(3, 15), QDate(testYear().startYear() + 1, 4, 20)});
    stays("June, the selected date on the left", inYear(6, 20), 0, inYear(5, 20),
          {inYear(5, 20), inYear(6, 20), inYear(7, 20)});
}

void MonthWindowTest::clickOnSideCalendar()
{
    QFETCH(QDate, shown);
    QFETCH(int, calendar);
    QFETCH(QDate, picked);
    QFETCH(int, loadFirstRow);
    QFETCH(int, loadLastRow);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    QFETCH(QList<QDate>, calendars);
    Fixture f;
    f.loadQuietly(shown);
    f.show();
    const QDate firstOfShown(shown.year(), shown.month(), 1);
    const int shownFirstRow = rowOf(firstOfShown);
    const int shownFirstCell = firstOfShown.dayOfWeek() % 7; // Sunday first
    QCOMPARE(corvelle::test::label(f.window.get(), "Label1", shownFirstCell)->text(), QStringLiteral("1"));
    corvelle::test::box(f.window.get(), "Text3", shownFirstCell)->setPlainText(QStringLiteral("編集中"));
    const QStringList gridBefore = f.gridState();

    corvelle::test::clickDate(corvelle::test::calendar(f.window.get(), "MonthView1", calendar), picked, Page::AsShown);

    // The shown month is stored at the press, once, with the edit; then the picked month loaded.
    QStringList expected = storeEvents(shownFirstRow, shownFirstRow);
    if (loadFirstRow > 0)
        expected << loadEvents(loadFirstRow, loadLastRow);
    QCOMPARE(f.events(), expected);
    QCOMPARE(f.saved(shownFirstRow), QStringLiteral("編集中"));
    QCOMPARE(f.calendarDates(), calendars);
    if (loadFirstRow == 0) {
        QCOMPARE(f.gridState(), gridBefore);
    } else {
        QCOMPARE(corvelle::test::label(f.window.get(), "Label3")->text(), QStringLiteral("%1月").arg(picked.month()));
        QCOMPARE(corvelle::test::label(f.window.get(), "Label1", firstCell)->text(), QStringLiteral("1"));
        QCOMPARE(corvelle::test::label(f.window.get(), "Label1", lastCell)->text(), QString::number(picked.daysInMonth()));
        QCOMPARE(corvelle::test::box(f.window.get(), "Text3", firstCell)->toPlainText(), seededText(loadFirstRow));
        QCOMPARE(corvelle::test::box(f.window.get(), "Text3", lastCell)->toPlainText(), seededText(loadLastRow));
    }
    QVERIFY(messages.isEmpty());
}

void MonthWindowTest::keyOnSideCalendarStoresFirst_data()
{
    QTest::addColumn<int>("calendar");
    QTest::addColumn<bool>("pressFirst"); // a press on the selected date, which moves nothing
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("loadFirstRow");
    QTest::addColumn<int>("loadLastRow");
    QTest::addColumn<QList<QDate>>("calendars");
    // June is shown, the left calendar on May 20, the right on July 20.
    QTest::newRow("right arrow on the left")
        << 0 << false << int(Qt::Key_Right) << firstRowOf(inYear(5, 1)) << lastRowOf(inYear(5, 1))
        << QList<QDate>{inYear(4, 21), inYear(5, 21), inYear(6, 21)};
    QTest::newRow("down arrow on the right")
        << 2 << false << int(Qt::Key_Down) << firstRowOf(inYear(7, 1)) << lastRowOf(inYear(7, 1))
        << QList<QDate>{inYear(6, 27), inYear(7, 27), inYear(8, 27)};
    // The earlier press stored the month, but the key's change is not the press's: edits made
    // since would be lost without a store of its own.
    QTest::newRow("key after a press that moved nothing")
        << 0 << true << int(Qt::Key_Left) << firstRowOf(inYear(5, 1)) << lastRowOf(inYear(5, 1))
        << QList<QDate>{inYear(4, 19), inYear(5, 19), inYear(6, 19)};
}

void MonthWindowTest::keyOnSideCalendarStoresFirst()
{
    QFETCH(int, calendar);
    QFETCH(bool, pressFirst);
    QFETCH(int, key);
    QFETCH(int, loadFirstRow);
    QFETCH(int, loadLastRow);
    QFETCH(QList<QDate>, calendars);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    f.show();
    // A June day's cell (2002: June 5, row 67).
    const int editedRow = firstRowOf(inYear(6, 1)) + 10 - leadOf(inYear(6, 1));
    QStringList expected;
    if (pressFirst) {
        corvelle::test::clickDate(corvelle::test::calendar(f.window.get(), "MonthView1", calendar), corvelle::test::calendar(f.window.get(), "MonthView1", calendar)->selectedDate(), Page::AsShown);
        expected << storeEvents(0, -1);
    }
    corvelle::test::box(f.window.get(), "Text3", 10)->setPlainText(QStringLiteral("キーの前"));

    pressKey(corvelle::test::calendar(f.window.get(), "MonthView1", calendar), static_cast<Qt::Key>(key));

    expected << storeEvents(editedRow, editedRow) << loadEvents(loadFirstRow, loadLastRow);
    QCOMPARE(f.events(), expected);
    QCOMPARE(f.saved(editedRow), QStringLiteral("キーの前"));
    QCOMPARE(f.calendarDates(), calendars);
}

void MonthWindowTest::middleCalendarNeitherStoresNorLoads_data()
{
    QTest::addColumn<QDate>("clicked"); // invalid: press the key instead
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("middle");
    // June is shown with the middle calendar on June 20.
    QTest::newRow("click a day of the month") << inYear(6, 5) << 0 << inYear(6, 5);
    QTest::newRow("click a greyed day of July") << inYear(7, 3) << 0 << inYear(6, 30);
    QTest::newRow("click a greyed day of May") << inYear(5, 31) << 0 << inYear(6, 1);
    QTest::newRow("page down to July") << QDate() << int(Qt::Key_PageDown) << inYear(6, 30);
    QTest::newRow("page up to May") << QDate() << int(Qt::Key_PageUp) << inYear(6, 1);
}

void MonthWindowTest::middleCalendarNeitherStoresNorLoads()
{
    QFETCH(QDate, clicked);
    QFETCH(int, key);
    QFETCH(QDate, middle);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    f.show();
    const int juneFirstRow = firstRowOf(inYear(6, 1));
    corvelle::test::box(f.window.get(), "Text3", leadOf(inYear(6, 1)))->setPlainText(QStringLiteral("未保存")); // June 1
    const QStringList grid = f.gridState();

    if (clicked.isValid())
        corvelle::test::clickDate(corvelle::test::calendar(f.window.get(), "MonthView1", 1), clicked, Page::AsShown);
    else
        pressKey(corvelle::test::calendar(f.window.get(), "MonthView1", 1), static_cast<Qt::Key>(key));

    QVERIFY(f.access.isEmpty());
    QCOMPARE(f.gridState(), grid);
    QCOMPARE(f.window->date(), middle);
    QCOMPARE(corvelle::test::calendar(f.window.get(), "MonthView1", 0)->selectedDate(), inYear(5, 20));
    QCOMPARE(corvelle::test::calendar(f.window.get(), "MonthView1", 2)->selectedDate(), inYear(7, 20));
    // The store still writes June, the month the grid shows.
    QVERIFY(f.window->storeMonth());
    QCOMPARE(f.events(), storeEvents(juneFirstRow, juneFirstRow));
    QCOMPARE(f.saved(juneFirstRow), QStringLiteral("未保存"));
}

// ---- Failures ---------------------------------------------------------------------------------

namespace {
enum class Operation { Load, Store, Reload };
}

void MonthWindowTest::failedOperationKeepsTheGrid_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("failingOp"); // AccessEvent::Op
    QTest::addColumn<int>("failingRow"); // for reads and writes; 0: any
    QTest::addColumn<QStringList>("attempted");
    // June is shown (2002: rows 63..92), May is loaded (rows 32..62); May 9 is row 40 in 2002,
    // June 8 row 70.
    const int may9 = rowOf(inYear(5, 9)), june8 = rowOf(inYear(6, 8));
    const int juneFirstRow = firstRowOf(inYear(6, 1));
    QStringList loadMayUntil9 = loadEvents(firstRowOf(inYear(5, 1)), may9);
    loadMayUntil9.removeLast();
    QStringList storeJuneUntil8 = storeEvents(juneFirstRow, june8);
    storeJuneUntil8.removeLast();
    storeJuneUntil8.removeLast();
    QTest::newRow("load: workbook missing")
        << int(Operation::Load) << int(AccessEvent::Op::Open) << 0 << QStringList{"open"};
    QTest::newRow("load: a read part-way") << int(Operation::Load) << int(AccessEvent::Op::Read) << may9 << loadMayUntil9;
    QTest::newRow("load: the close") << int(Operation::Load) << int(AccessEvent::Op::Close) << 0 << monthLoad(inYear(5, 1));
    QTest::newRow("reload: a read part-way")
        << int(Operation::Reload) << int(AccessEvent::Op::Read) << june8 << [&] {
               QStringList e = loadEvents(juneFirstRow, june8);
               e.removeLast();
               return e;
           }();
    QTest::newRow("store: workbook missing")
        << int(Operation::Store) << int(AccessEvent::Op::Open) << 0 << QStringList{"open"};
    QTest::newRow("store: a write part-way")
        << int(Operation::Store) << int(AccessEvent::Op::Write) << june8 << storeJuneUntil8;
    QStringList storeUntilSave = storeEvents(juneFirstRow, lastRowOf(inYear(6, 1)));
    storeUntilSave.removeLast();
    QTest::newRow("store: the save") << int(Operation::Store) << int(AccessEvent::Op::Save) << 0 << storeUntilSave;
}

void MonthWindowTest::failedOperationKeepsTheGrid()
{
    QFETCH(int, operation);
    QFETCH(int, failingOp);
    QFETCH(int, failingRow);
    QFETCH(QStringList, attempted);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    f.changeEveryDay(); // so that a store writes every day of June
    const int juneFirstRow = firstRowOf(inYear(6, 1)), june8 = rowOf(inYear(6, 8));
    corvelle::test::box(f.window.get(), "Text3", leadOf(inYear(6, 1)))->setPlainText(QStringLiteral("未保存の予定")); // June 1
    const QStringList grid = f.gridState();
    const QList<QDate> dates = f.calendarDates();
    f.access.failWhen([&](const AccessEvent& e) {
        return int(e.op) == failingOp && (failingRow == 0 || e.row == failingRow);
    });

    bool ok = true;
    switch (Operation(operation)) {
    case Operation::Load: ok = f.window->loadMonth(inYear(5, 1)); break;
    case Operation::Reload: ok = f.window->reloadMonth(); break;
    case Operation::Store: ok = f.window->storeMonth(); break;
    }

    QVERIFY(!ok);
    // The access stopped at the failing step (a store's open access is let go, never saved).
    QCOMPARE(f.events().mid(0, attempted.size()), attempted);
    QCOMPARE(f.gridState(), grid);
    QCOMPARE(f.calendarDates(), dates);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(corvelle::test::kInjectedFailure));
    // Nothing reached the workbook.
    f.access.stopFailing();
    QCOMPARE(f.saved(juneFirstRow), seededText(juneFirstRow));
    QCOMPARE(f.saved(june8), seededText(june8));
    // The window goes on: June is still the month that a store writes.
    f.access.clear();
    QVERIFY(f.window->storeMonth());
    QCOMPARE(f.events(), storeEvents(juneFirstRow, lastRowOf(inYear(6, 1))));
    QCOMPARE(f.saved(juneFirstRow), QStringLiteral("未保存の予定"));
}

void MonthWindowTest::failedMoveStaysOnTheShownMonth_data()
{
    QTest::addColumn<bool>("byKey"); // else a click on May 10
    QTest::addColumn<int>("failingOp");
    QTest::addColumn<int>("failingRow");
    QTest::addColumn<bool>("juneStored");
    QTest::addColumn<int>("accesses"); // one store, no second try; a load only after it
    QTest::newRow("click: the store at the press fails") << false << int(AccessEvent::Op::Save) << 0 << false << 1;
    // May 14 (row 45 in 2002) and June 18 (row 80).
    QTest::newRow("click: the load of May fails") << false << int(AccessEvent::Op::Read) << rowOf(inYear(5, 14)) << true << 2;
    QTest::newRow("key: the store before the move fails")
        << true << int(AccessEvent::Op::Write) << rowOf(inYear(6, 18)) << false << 1;
    QTest::newRow("key: the load of May fails") << true << int(AccessEvent::Op::Open) << 0 << true << 2;
}

void MonthWindowTest::failedMoveStaysOnTheShownMonth()
{
    QFETCH(bool, byKey);
    QFETCH(int, failingOp);
    QFETCH(int, failingRow);
    QFETCH(bool, juneStored);
    QFETCH(int, accesses);
    Fixture f;
    f.loadQuietly(inYear(6, 20));
    f.show();
    f.changeEveryDay(); // so that a store writes every day of June
    const int juneFirstRow = firstRowOf(inYear(6, 1));
    corvelle::test::box(f.window.get(), "Text3", leadOf(inYear(6, 1)))->setPlainText(QStringLiteral("未保存の予定")); // June 1
    const QStringList grid = f.gridState();
    const QList<QDate> dates = f.calendarDates();
    // With juneStored the failure strikes only after June's store has saved: in the load.
    f.access.failWhen([&](const AccessEvent& e) {
        const bool moving = !juneStored || f.access.count(AccessEvent::Op::Save) > 0;
        return moving && int(e.op) == failingOp && (failingRow == 0 || e.row == failingRow);
    });

    if (byKey)
        pressKey(corvelle::test::calendar(f.window.get(), "MonthView1", 0), Qt::Key_Left);
    else
        corvelle::test::clickDate(corvelle::test::calendar(f.window.get(), "MonthView1", 0), inYear(5, 10), Page::AsShown);

    QCOMPARE(messages.size(), 1);
    QCOMPARE(f.gridState(), grid);
    // The side calendar is put back: the window still shows June with its neighbours.
    QCOMPARE(f.calendarDates(), dates);
    QCOMPARE(f.events().count(QStringLiteral("open")), accesses);
    f.access.stopFailing();
    QCOMPARE(f.saved(juneFirstRow), juneStored ? QStringLiteral("未保存の予定") : seededText(juneFirstRow));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvelle::look::installApplicationLook(app);
    corvelle::look::setErrorPresenter([](QWidget*, const QString&, const QString& text) { messages << text; });
    MonthWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_monthwindow.moc"
