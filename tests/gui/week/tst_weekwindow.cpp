// The week window against an in-memory diary whose cells say where they are ("r8c2"), with every
// workbook access recorded, so each test sees exactly which cells were read and written, and in
// which order.

#include "gui/look/units.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "support/controls.h"
#include "support/accessrecorder.h"
#include "support/input.h"
#include "support/seededdiary.h"
#include "support/shownwindow.h"
#include "support/testyear.h"
#include "core/store/diarybook.h"
#include "core/diary/diary.h"
#include "gui/week/weekwindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>

using corvelle::look::twipsRect;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;
using corvelle::week::WeekWindow;
using Op = AccessEvent::Op;
using corvelle::diary::sunday_of;
using corvelle::test::AccessRecorder;
using corvelle::test::calendarView;
using corvelle::test::Cell;
using corvelle::test::clickDate;
using corvelle::test::inYear;
using corvelle::test::loadSteps;
using corvelle::test::rowOf;
using corvelle::test::testYear;
using corvelle::test::Page;
using corvelle::test::retype;

Q_DECLARE_METATYPE(Op)

namespace {

// The fixture workbook: rows 1 to the row after the end of the test year's last week, columns
// 1 to 19.
int fixtureRows() { return rowOf(sunday_of(testYear().last()).addDays(6)) + 1; }
constexpr int kFixtureColumns = 19;

QString cellText(int row, int column) { return QStringLiteral("r%1c%2").arg(row).arg(column); }

// The cells of the week whose Sunday lies in `sundayRow`, in reading order: the Sunday's
// schedule, then Monday to Saturday each with its schedule and the subjects of periods 1..7.
// Row 1 belongs to no day, and the days before it (a first week that starts before 1 April)
// have no rows: they are never touched.
QList<Cell> weekCells(int sundayRow)
{
    QList<Cell> cells;
    if (sundayRow > 1)
        cells.append({sundayRow, 2});
    for (int day = 1; day <= 6; ++day) {
        const int row = sundayRow + day;
        if (row <= 1)
            continue;
        cells.append({row, 2});
        for (int period = 1; period <= 7; ++period)
            cells.append({row, period + 3});
    }
    return cells;
}

QStringList loadCycle(int sundayRow) { return loadSteps(weekCells(sundayRow)); }

QStringList storeCycle(int sundayRow)
{
    QStringList events{QStringLiteral("open")};
    for (const auto& [row, column] : weekCells(sundayRow))
        events << corvelle::test::writeStep(row, column);
    events << QStringLiteral("save") << QStringLiteral("close");
    return events;
}

// A store in which only the `changed` cells' boxes hold new texts: it writes those, in the
// week's order, and saves once.
QStringList storeCycle(int sundayRow, const QList<Cell>& changed)
{
    QStringList events{QStringLiteral("open")};
    for (const auto& cell : weekCells(sundayRow))
        if (changed.contains(cell))
            events << corvelle::test::writeStep(cell.first, cell.second);
    events << QStringLiteral("save") << QStringLiteral("close");
    return events;
}

// "4月7日"
QString dayLabel(QDate date) { return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day()); }

// The labels of the week that begins on `sunday`.
QStringList weekLabels(QDate sunday)
{
    QStringList labels;
    for (int day = 0; day < 7; ++day)
        labels << dayLabel(sunday.addDays(day));
    return labels;
}

// The Sunday of the test year's second week, the first whole week in the year: the week the
// tests show (rows 8..14 in 2002), and its Wednesday.
QDate shownSunday() { return sunday_of(testYear().first()).addDays(7); }
QDate shownWednesday() { return shownSunday().addDays(3); }
int shownRow(int day) { return rowOf(shownSunday()) + day; } // day 0 = Sunday .. 6 = Saturday

} // namespace

class WeekWindowTest : public QObject {
    Q_OBJECT

private:
    std::optional<DiaryStore> m_store;
    std::optional<AccessRecorder> m_access;
    std::unique_ptr<WeekWindow> m_form;
    QStringList m_messages;

    QStringList events() const { return m_access->steps(); }
    QStringList allTexts() const
    {
        QStringList texts;
        for (int i = 0; i < WeekWindow::kDays; ++i)
            texts << corvelle::test::box(m_form.get(), "Text1", i)->toPlainText();
        for (int i = 0; i < WeekWindow::kPeriodBoxes; ++i)
            texts << corvelle::test::box(m_form.get(), "Text3", i)->toPlainText();
        return texts;
    }
    QStringList labels() const
    {
        QStringList captions;
        for (int i = 0; i < WeekWindow::kDays; ++i)
            captions << corvelle::test::label(m_form.get(), "Label4", i)->text();
        return captions;
    }
    void loadShown(QDate date)
    {
        QVERIFY(corvelle::test::openShown(*m_form, date, *m_access));
    }

private slots:
    void init()
    {
        const auto year = testYear();
        m_access.reset();
        m_store = corvelle::test::seededStore(year, year.origin(), year.origin().addDays(fixtureRows() - 1),
                                              corvelle::test::columnRange(1, kFixtureColumns), cellText);
        m_access.emplace(*m_store);
        m_messages.clear();
        corvelle::look::setErrorPresenter(
            [this](QWidget*, const QString&, const QString& text) { m_messages << text; });
        m_form = std::make_unique<WeekWindow>(corvelle::test::diaryOf(*m_store));
    }

    void cleanup()
    {
        m_form.reset();
        m_access.reset();
        m_store.reset();
        corvelle::look::setErrorPresenter({});
    }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");

        QTest::newRow("Command1") << "Command1" << "日記" << QRect(120, 0, 735, 375);
        QTest::newRow("Command2") << "Command2" << "月日程" << QRect(840, 0, 735, 375);
        QTest::newRow("MonthView1") << "MonthView1" << QString() << QRect(120, 480, 2325, 2160);
        QTest::newRow("Monday header") << "Label1_0" << "月" << QRect(3360, 120, 495, 375);
        QTest::newRow("Saturday header") << "Label1_5" << "土" << QRect(12240, 120, 495, 375);
        QTest::newRow("Sunday header") << "Label1_6" << "日" << QRect(960, 3600, 495, 375);
        QTest::newRow("Sunday date") << "Label4_0" << QString() << QRect(480, 4080, 1455, 375);
        QTest::newRow("Thursday date, taller") << "Label4_4" << QString() << QRect(8160, 480, 1455, 495);
        QTest::newRow("Saturday date") << "Label4_6" << QString() << QRect(11760, 480, 1455, 375);
        QTest::newRow("Sunday schedule") << "Text1_0" << QString() << QRect(240, 4560, 1815, 1575);
        QTest::newRow("Monday schedule") << "Text1_1" << QString() << QRect(2520, 960, 1815, 1575);
        QTest::newRow("Saturday schedule") << "Text1_6" << QString() << QRect(11520, 960, 1815, 1575);
        QTest::newRow("Monday period 1") << "Text3_0" << QString() << QRect(2520, 2520, 1815, 1080);
        QTest::newRow("Tuesday period 5") << "Text3_11" << QString() << QRect(4320, 6840, 1815, 1080);
        QTest::newRow("Saturday period 7") << "Text3_41" << QString() << QRect(11520, 9000, 1815, 1080);
        QTest::newRow("period 1") << "Label3_0" << "1" << QRect(2160, 2760, 375, 615);
        QTest::newRow("period 3, shorter") << "Label2_1" << "3" << QRect(2160, 4920, 375, 495);
        QTest::newRow("period 4") << "Label3_2" << "4" << QRect(2160, 6000, 375, 615);
        QTest::newRow("period 7") << "Label3_5" << "7" << QRect(2160, 9240, 375, 615);
    }

    // Every control where the layout puts it, also after the window has been resized.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        const QRect expected = twipsRect(twips.x(), twips.y(), twips.width(), twips.height());

        auto* widget = corvelle::test::control<QWidget>(m_form.get(), name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), expected);
        if (!caption.isNull()) {
            if (auto* label = qobject_cast<QLabel*>(widget))
                QCOMPARE(label->text(), caption);
            else
                QCOMPARE(qobject_cast<QPushButton*>(widget)->text(), caption);
        }
        m_form->resize(1200, 900);
        QCOMPARE(widget->geometry(), expected);
        m_form->resize(500, 400);
        QCOMPARE(widget->geometry(), expected);
    }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("週日程"));
        QCOMPARE(m_form->geometry(), twipsRect(615, 705, 14445, 10395));
        QCOMPARE(m_form->size(), QSize(963, 693));
        QVERIFY(m_form->maximumWidth() > 963); // sizable
        QCOMPARE(m_form->findChildren<QPlainTextEdit*>(QRegularExpression(QStringLiteral("^Text3_\\d+$"))).size(), 42);
        QCOMPARE(m_form->findChildren<QPlainTextEdit*>(QRegularExpression(QStringLiteral("^Text1_\\d$"))).size(), 7);
        QCOMPARE(corvelle::test::calendar(m_form.get())->minimumDate(), inYear(4, 1));
        QCOMPARE(corvelle::test::calendar(m_form.get())->maximumDate(), inYear(3, 31));
        QVERIFY(m_access->isEmpty()); // building the window reads nothing
    }

    void buttonsAndCloseBoxOnlyAsk_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("日記") << "Command1" << QByteArray(SIGNAL(dayRequested()));
        QTest::newRow("月日程") << "Command2" << QByteArray(SIGNAL(monthRequested()));
        QTest::newRow("close box") << QString() << QByteArray(SIGNAL(closeRequested()));
    }

    // Leaving the window is the shell's decision; the window stores and hides nothing itself.
    void buttonsAndCloseBoxOnlyAsk()
    {
        QFETCH(QString, trigger);
        QFETCH(QByteArray, signal);
        loadShown(shownWednesday());
        QSignalSpy spy(m_form.get(), signal.constData());
        if (trigger.isEmpty())
            m_form->close();
        else
            QTest::mouseClick(corvelle::test::control<QPushButton>(m_form.get(), trigger), Qt::LeftButton);
        QCOMPARE(spy.size(), 1);
        QVERIFY(m_form->isVisible());
        QVERIFY(m_access->isEmpty());
    }

    void weekOfDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("sundayRow");
        QTest::addColumn<int>("reads");

        // A whole week reads 49 cells: Sunday's schedule, and each weekday's schedule and seven
        // periods. The first week reads only the days from 1 April on (2002: 48 cells).
        const QDate first = testYear().first();
        const QDate firstSunday = sunday_of(first);
        const int daysInYear = int(first.daysTo(firstSunday.addDays(6))) + 1;
        const int firstReads = firstSunday == first ? 49 : 8 * daysInYear;
        for (QDate day = first; day <= firstSunday.addDays(6); day = day.addDays(1))
            QTest::addRow("first week, %s", qPrintable(day.toString(Qt::ISODate)))
                << day << weekLabels(firstSunday) << rowOf(firstSunday) << firstReads;
        const QDate second = shownSunday();
        QTest::newRow("Sunday of the second week") << second << weekLabels(second) << rowOf(second) << 49;
        QTest::newRow("Saturday of the second week") << second.addDays(6) << weekLabels(second) << rowOf(second) << 49;
        const QDate december = sunday_of(inYear(12, 22));
        QTest::newRow("a Sunday in December") << december << weekLabels(december) << rowOf(december) << 49;
        const QDate newYear = sunday_of(inYear(1, 1));
        QTest::newRow("across the new year") << inYear(1, 1) << weekLabels(newYear) << rowOf(newYear) << 49;
        const QDate last = sunday_of(testYear().last());
        QTest::newRow("Sunday of the last week") << last << weekLabels(last) << rowOf(last) << 49;
        QTest::newRow("last day") << testYear().last() << weekLabels(last) << rowOf(last) << 49;
    }

    // The load reads the week's cells once, in order, and puts each into its box.
    void weekOfDate()
    {
        QFETCH(QDate, date);
        QFETCH(QStringList, labels);
        QFETCH(int, sundayRow);
        QFETCH(int, reads);

        QVERIFY(m_form->load(date));
        QCOMPARE(this->labels(), labels);
        QCOMPARE(m_form->date(), date);
        QCOMPARE(m_access->count(Op::Read), reads);
        QCOMPARE(events(), loadCycle(sundayRow));

        QCOMPARE(corvelle::test::box(m_form.get(), "Text1", 0)->toPlainText(), sundayRow > 1 ? cellText(sundayRow, 2) : QString());
        for (int day = 1; day <= 6; ++day) {
            const int row = sundayRow + day;
            const bool ofTheYear = row > 1; // the days before 1 April show blank
            QCOMPARE(corvelle::test::box(m_form.get(), "Text1", day)->toPlainText(), ofTheYear ? cellText(row, 2) : QString());
            for (int period = 1; period <= 7; ++period)
                QCOMPARE(corvelle::test::box(m_form.get(), "Text3", (day - 1) * 7 + period - 1)->toPlainText(),
                         ofTheYear ? cellText(row, period + 3) : QString());
        }
    }

    void storeAfterLoad_data() { weekOfDate_data(); }

    // A store right after a load writes nothing, since every box still holds what was read, and
    // still saves once. Once every box is changed, a store writes back exactly the cells the load
    // read, in the same order.
    void storeAfterLoad()
    {
        QFETCH(QDate, date);
        QFETCH(int, sundayRow);

        QVERIFY(m_form->load(date));
        QList<AccessEvent> loaded = m_access->events();
        m_access->clear();
        QVERIFY(m_form->storeWeek());
        QCOMPARE(events(), storeCycle(sundayRow, {}));

        for (auto* box : m_form->findChildren<QPlainTextEdit*>())
            if (!box->isReadOnly())
                box->setPlainText(box->toPlainText() + QStringLiteral("＊"));
        m_access->clear();
        QVERIFY(m_form->storeWeek());
        QCOMPARE(events(), storeCycle(sundayRow));
        const QList<AccessEvent> stored = m_access->events();
        loaded.removeIf([](const AccessEvent& e) { return e.op != Op::Read; });
        QList<AccessEvent> writes = stored;
        writes.removeIf([](const AccessEvent& e) { return e.op != Op::Write; });
        QCOMPARE(writes.size(), loaded.size());
        for (qsizetype i = 0; i < writes.size(); ++i) {
            QCOMPARE(writes[i].row, loaded[i].row);
            QCOMPARE(writes[i].column, loaded[i].column);
            QCOMPARE(writes[i].text, cellText(loaded[i].row, loaded[i].column) + QStringLiteral("＊"));
        }
    }

    void boxWritesItsCell_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("day"); // of the shown week, 0 = Sunday
        QTest::addColumn<int>("column");

        // The shown week (2002: Sunday in row 8, Monday 9 … Saturday 14).
        QTest::newRow("Tuesday period 5") << "Text3_11" << "国語" << 2 << 8;
        QTest::newRow("Monday period 1") << "Text3_0" << "算数" << 1 << 4;
        QTest::newRow("Monday period 7") << "Text3_6" << "音楽" << 1 << 10;
        QTest::newRow("Wednesday period 7") << "Text3_20" << "体育" << 3 << 10;
        QTest::newRow("Saturday period 1") << "Text3_35" << "理科" << 6 << 4;
        QTest::newRow("Saturday period 7") << "Text3_41" << "図工" << 6 << 10;
        QTest::newRow("Sunday schedule") << "Text1_0" << "遠足\n雨天中止" << 0 << 2;
        QTest::newRow("Friday schedule") << "Text1_5" << "職員会議" << 5 << 2;
        QTest::newRow("emptied period box") << "Text3_11" << QString() << 2 << 8;
        QTest::newRow("emptied schedule") << "Text1_6" << QString() << 6 << 2;
    }

    // A box shows and stores its own cell; an emptied box clears it.
    void boxWritesItsCell()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, day);
        QFETCH(int, column);
        const int row = shownRow(day);

        loadShown(shownWednesday());
        auto* edit = corvelle::test::control<QPlainTextEdit>(m_form.get(), box);
        QVERIFY(edit);
        QCOMPARE(edit->toPlainText(), cellText(row, column));

        retype(edit, typed);
        QCOMPARE(edit->toPlainText(), typed);
        QVERIFY(m_form->storeWeek());
        QCOMPARE(m_access->written(row, column), std::optional<QString>(typed));
        QCOMPARE(m_access->stored(row, column), typed);
        // Nothing else changed.
        QCOMPARE(m_access->stored(row, column == 2 ? 4 : 2), cellText(row, column == 2 ? 4 : 2));
    }

    void calendarChange_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("key");           // a key on the calendar, or 0
        QTest::addColumn<QDate>("clicked");     // a date clicked, if no key
        QTest::addColumn<int>("button");
        QTest::addColumn<QDate>("selected");    // the calendar's date afterwards
        QTest::addColumn<int>("loadedSunday");  // row of the Sunday of the week loaded, 0: none

        // Every start lies in the shown week (2002: rows 8..14); the week before it is the first.
        const QDate sunday = shownSunday();
        const QDate wednesday = shownWednesday();
        const QDate saturday = sunday.addDays(6);
        const int shown = rowOf(sunday), next = shown + 7, first = shown - 7;
        const int left = Qt::LeftButton;
        QTest::newRow("click, other week") << wednesday << 0 << wednesday.addDays(7) << left << wednesday.addDays(7) << next;
        QTest::newRow("click, same week") << wednesday << 0 << wednesday.addDays(2) << left << wednesday.addDays(2) << shown;
        QTest::newRow("click, into the first week")
            << wednesday << 0 << sunday.addDays(-1) << left << sunday.addDays(-1) << first;
        QTest::newRow("click, selected date") << wednesday << 0 << wednesday << left << wednesday << 0;
        QTest::newRow("right click, other date")
            << wednesday << 0 << wednesday.addDays(14) << int(Qt::RightButton) << wednesday << 0;
        QTest::newRow("key Right from Saturday")
            << saturday << int(Qt::Key_Right) << QDate() << 0 << saturday.addDays(1) << next;
        QTest::newRow("key Left from Sunday")
            << sunday << int(Qt::Key_Left) << QDate() << 0 << sunday.addDays(-1) << first;
        QTest::newRow("key Down") << wednesday << int(Qt::Key_Down) << QDate() << 0 << wednesday.addDays(7) << next;
        // From the Saturday, so that a week back stays in the year when the first week has
        // only its Saturday in it (2023).
        QTest::newRow("key Up") << saturday << int(Qt::Key_Up) << QDate() << 0 << saturday.addDays(-7) << first;
        const QDate monthLater = wednesday.addMonths(1);
        QTest::newRow("key PageDown")
            << wednesday << int(Qt::Key_PageDown) << QDate() << 0 << monthLater << rowOf(sunday_of(monthLater));
        QTest::newRow("key Right, same week")
            << wednesday << int(Qt::Key_Right) << QDate() << 0 << wednesday.addDays(1) << shown;
    }

    // Whatever moves the calendar, the shown week is stored once, by its own rows, before the
    // new week is read; a press that moves nothing still stores.
    void calendarChange()
    {
        QFETCH(QDate, start);
        QFETCH(int, key);
        QFETCH(QDate, clicked);
        QFETCH(int, button);
        QFETCH(QDate, selected);
        QFETCH(int, loadedSunday);

        loadShown(start);
        const int tuesday = shownRow(2);
        retype(corvelle::test::box(m_form.get(), "Text3", 11), QStringLiteral("書写")); // Tuesday, period 5

        m_access->clear();

        if (key)
            QTest::keyClick(calendarView(corvelle::test::calendar(m_form.get())), Qt::Key(key));
        else
            clickDate(corvelle::test::calendar(m_form.get()), clicked, Page::TurnToDate, Qt::MouseButton(button));

        QCOMPARE(m_form->date(), selected);
        QStringList expected = storeCycle(shownRow(0), {{tuesday, 8}});
        if (loadedSunday)
            expected += loadCycle(loadedSunday);
        QCOMPARE(events(), expected);
        QCOMPARE(m_access->count(Op::Save), 1);
        QCOMPARE(m_access->written(tuesday, 8), std::optional<QString>(QStringLiteral("書写")));
        QCOMPARE(m_access->stored(tuesday, 8), QStringLiteral("書写"));
        const QDate sunday = selected.addDays(-(selected.dayOfWeek() % 7));
        QCOMPARE(corvelle::test::label(m_form.get(), "Label4", 0)->text(), QStringLiteral("%1月%2日").arg(sunday.month()).arg(sunday.day()));
    }

    void monthArrowStores()
    {
        loadShown(shownWednesday());
        auto* next = corvelle::test::calendar(m_form.get())->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
        QVERIFY(next);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(events(), storeCycle(shownRow(0), {}));
        QCOMPARE(m_form->date(), shownWednesday());
    }

    void changeAfterPress_data()
    {
        QTest::addColumn<bool>("typeBetween");
        QTest::addColumn<bool>("byKey"); // else the program moves the calendar
        QTest::newRow("typed, then a key") << true << true;
        QTest::newRow("nothing typed, then a key") << false << true;
        QTest::newRow("typed, then a date set with notification") << true << false;
    }

    // A press on the selected date stores; a later change of date is one of its own and stores
    // again, so nothing typed in between is lost.
    void changeAfterPress()
    {
        QFETCH(bool, typeBetween);
        QFETCH(bool, byKey);
        const QDate wednesday = shownWednesday();
        loadShown(wednesday);
        clickDate(corvelle::test::calendar(m_form.get()), wednesday);
        QCOMPARE(m_access->count(Op::Save), 1);
        if (typeBetween)
            retype(corvelle::test::box(m_form.get(), "Text1", 3), QStringLiteral("参観日"));
        m_access->clear();

        if (byKey)
            QTest::keyClick(calendarView(corvelle::test::calendar(m_form.get())), Qt::Key_Down);
        else
            corvelle::test::calendar(m_form.get())->setSelectedDate(wednesday.addDays(7));
        QCOMPARE(m_form->date(), wednesday.addDays(7));
        QCOMPARE(events(), storeCycle(shownRow(0), typeBetween ? QList<Cell>{{shownRow(3), 2}} : QList<Cell>{})
                               + loadCycle(shownRow(7)));
        if (typeBetween)
            QCOMPARE(m_access->stored(shownRow(3), 2), QStringLiteral("参観日"));
    }

    void failureKeepsTexts_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<Op>("failOp");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("result"); // what a direct call returns
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("opens");

        const QString load = QStringLiteral("読み込めませんでした");
        const QString store = QStringLiteral("保存できませんでした");
        const QString change = QStringLiteral("日付を切り替えられませんでした");
        QTest::newRow("reload, open") << "reload" << Op::Open << 1 << false << load << 1;
        QTest::newRow("reload, first read") << "reload" << Op::Read << 1 << false << load << 1;
        QTest::newRow("reload, read halfway") << "reload" << Op::Read << 25 << false << load << 1;
        QTest::newRow("reload, last read") << "reload" << Op::Read << 49 << false << load << 1;
        QTest::newRow("storeWeek, open") << "save" << Op::Open << 1 << false << store << 1;
        QTest::newRow("storeWeek, write") << "save" << Op::Write << 10 << false << store << 1;
        QTest::newRow("storeWeek, save") << "save" << Op::Save << 1 << false << store << 1;
        QTest::newRow("key, store fails") << "key" << Op::Save << 1 << false << change << 1;
        QTest::newRow("key, load fails") << "key" << Op::Read << 3 << false << load << 2;
        QTest::newRow("click, press store fails") << "click" << Op::Write << 3 << false << store << 1;
        QTest::newRow("click, load fails") << "click" << Op::Read << 30 << false << load << 2;
    }

    // A failed access tells the teacher once, and the boxes, the calendar and the labels keep
    // showing the week the boxes belong to.
    void failureKeepsTexts()
    {
        QFETCH(QString, trigger);
        QFETCH(Op, failOp);
        QFETCH(int, nth);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(int, opens);

        const QDate start = shownWednesday();
        loadShown(start);
        // Every box changed, so that a store writes every cell.
        for (auto* box : m_form->findChildren<QPlainTextEdit*>())
            box->setPlainText(box->toPlainText() + QStringLiteral("＊"));
        retype(corvelle::test::box(m_form.get(), "Text1", 0), QStringLiteral("運動会"));
        retype(corvelle::test::box(m_form.get(), "Text3", 41), QStringLiteral("学活"));
        const QStringList texts = allTexts();
        const QStringList captions = labels();
        m_access->clear();
        m_access->failAt(failOp, nth);

        if (trigger == QLatin1String("reload"))
            QCOMPARE(m_form->reloadWeek(), result);
        else if (trigger == QLatin1String("save"))
            QCOMPARE(m_form->storeWeek(), result);
        else if (trigger == QLatin1String("key"))
            QTest::keyClick(calendarView(corvelle::test::calendar(m_form.get())), Qt::Key_Down);
        else
            clickDate(corvelle::test::calendar(m_form.get()), start.addDays(14));

        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(message), qPrintable(m_messages.first()));
        QCOMPARE(m_access->count(Op::Open), opens);
        QCOMPARE(allTexts(), texts);
        QCOMPARE(m_form->date(), start);
        QCOMPARE(labels(), captions);

        // The window goes on: the next store writes the kept texts into the kept week.
        m_access->clear();
        QVERIFY(m_form->storeWeek());
        // A change of date whose store went through before its load failed left nothing unstored.
        const bool storedBefore = (trigger == QLatin1String("key") || trigger == QLatin1String("click")) && failOp == Op::Read;
        QCOMPARE(events(), storedBefore ? storeCycle(shownRow(0), {}) : storeCycle(shownRow(0)));
        QCOMPARE(m_access->stored(shownRow(0), 2), QStringLiteral("運動会"));
        QCOMPARE(m_access->stored(shownRow(6), 10), QStringLiteral("学活"));
    }

    // Blank boxes of a week that could not be read must never be stored over the diary.
    void failedFirstLoadStoresNothing()
    {
        m_access->failAt(Op::Read, 5);
        QVERIFY(!m_form->load(shownWednesday()));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(corvelle::test::box(m_form.get(), "Text3", 0)->isReadOnly());
        for (const QString& text : allTexts())
            QVERIFY(text.isEmpty());

        m_access->clear();
        QVERIFY(m_form->storeWeek());
        QVERIFY(m_access->isEmpty());
        QCOMPARE(m_access->stored(shownRow(0), 2), cellText(shownRow(0), 2));

        // Reading again, once the workbook is readable, shows the week and allows editing.
        m_access->clear();
        QVERIFY(m_form->reloadWeek());
        QCOMPARE(events(), loadCycle(shownRow(0)));
        QVERIFY(!corvelle::test::box(m_form.get(), "Text3", 0)->isReadOnly());
        QCOMPARE(corvelle::test::box(m_form.get(), "Text3", 0)->toPlainText(), cellText(shownRow(1), 4));
    }

    // Reloading reads the shown week again, even with the calendar turned to another month, and
    // shows what the workbook holds.
    // The first week of a year that starts midweek shows the days before the year blank and
    // read-only, and neither reads nor writes a row before the year's first; the last week runs
    // on into the rows after the year.
    void yearEdges_data()
    {
        QTest::addColumn<int>("startYear");
        QTest::addColumn<int>("daysBefore"); // days of the first week before 1 April
        QTest::addColumn<QString>("firstTitle");
        QTest::newRow("2002, Monday") << 2002 << 1 << "週日程 — 2002年度 3月31日～4月6日";
        QTest::newRow("2023, Saturday, leap") << 2023 << 6 << "週日程 — 2023年度 3月26日～4月1日";
        QTest::newRow("2029, Sunday") << 2029 << 0 << "週日程 — 2029年度 4月1日～4月7日";
    }

    void yearEdges()
    {
        QFETCH(int, startYear);
        QFETCH(int, daysBefore);
        QFETCH(QString, firstTitle);
        const auto year = corvelle::diary::SchoolYear::starting(startYear);
        WeekWindow form(corvelle::diary::Diary(*m_store, year));
        QVERIFY(form.load(year.first()));
        QCOMPARE(form.windowTitle(), firstTitle);
        for (int day = 0; day < WeekWindow::kDays; ++day) {
            const bool before = day < daysBefore;
            QCOMPARE(corvelle::test::box(&form, "Text1", day)->isReadOnly(), before);
            if (before)
                QCOMPARE(corvelle::test::box(&form, "Text1", day)->toPlainText(), QString());
            else
                QCOMPARE(corvelle::test::box(&form, "Text1", day)->toPlainText(), cellText(day - daysBefore + 2, 2));
            if (day > 0)
                QCOMPARE(corvelle::test::box(&form, "Text3", (day - 1) * 7 + 6)->isReadOnly(), before);
            // A day before the year looks closed: greyed, and no caret, since it takes no focus.
            QCOMPARE(corvelle::test::box(&form, "Text1", day)->focusPolicy() == Qt::NoFocus, before);
            QCOMPARE(corvelle::test::box(&form, "Text1", day)->palette().color(QPalette::Base) != corvelle::test::box(&form, "Text1", daysBefore)->palette().color(QPalette::Base),
                     before);
        }
        for (int i = 0; i < WeekWindow::kDays; ++i)
            if (!corvelle::test::box(&form, "Text1", i)->isReadOnly())
                corvelle::test::box(&form, "Text1", i)->setPlainText(QStringLiteral("初週"));
        QVERIFY(form.storeWeek());
        for (const AccessEvent& e : m_access->events())
            if (e.op == Op::Read || e.op == Op::Write)
                QVERIFY2(e.row >= 2, qPrintable(corvelle::test::step(e)));

        // The last week: every box open, the days after the year in the rows after it.
        m_access->clear();
        corvelle::test::calendar(&form)->setSelectedDate(year.last()); // as the keyboard would: stores, then loads
        QCOMPARE(form.date(), year.last());
        const QDate saturday = corvelle::diary::sunday_of(year.last()).addDays(6);
        QCOMPARE(corvelle::test::box(&form, "Text1", 6)->isReadOnly(), false);
        QVERIFY(!m_access->written(0, 0));
        const int saturdayRow = int(year.origin().daysTo(saturday)) + 1;
        const QList<AccessEvent>& accesses = m_access->events();
        QVERIFY(std::any_of(accesses.cbegin(), accesses.cend(),
                            [&](const AccessEvent& e) { return e.op == Op::Read && e.row == saturdayRow; }));
        QCOMPARE(corvelle::test::box(&form, "Text1", 6)->toPlainText(), saturdayRow <= fixtureRows() ? cellText(saturdayRow, 2) : QString());
        QVERIFY(m_messages.isEmpty());
    }

    void reloadReadsShownWeek()
    {
        loadShown(shownWednesday());
        retype(corvelle::test::box(m_form.get(), "Text1", 2), QStringLiteral("家庭訪問"));
        corvelle::test::calendar(m_form.get())->setCurrentPage(inYear(9, 1).year(), 9);
        m_access->clear();
        QVERIFY(m_form->reloadWeek());
        QCOMPARE(events(), loadCycle(shownRow(0)));
        QCOMPARE(corvelle::test::box(m_form.get(), "Text1", 2)->toPlainText(), cellText(shownRow(2), 2));
    }

    // The window opens on its calendar, so that a key typed at once reaches it (and Space leaves
    // nothing), then Tab walks the boxes in reading order: Sunday's schedule, then each day's
    // column from Monday to Saturday, its schedule and its periods; the buttons last.
    void focusStartsOnTheCalendarThenTheBoxesInReadingOrder()
    {
        loadShown(inYear(6, 12));
        QApplication::setActiveWindow(m_form.get());
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        const auto onCalendar = [this] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == corvelle::test::calendar(m_form.get()) || corvelle::test::calendar(m_form.get())->isAncestorOf(focus));
        };
        QVERIFY(onCalendar());
        QStringList expected{"Text1_0"};
        for (int day = 1; day < WeekWindow::kDays; ++day) {
            expected << QStringLiteral("Text1_%1").arg(day);
            for (int period = 1; period <= 7; ++period)
                expected << QStringLiteral("Text3_%1").arg((day - 1) * 7 + period - 1);
        }
        // 元に戻す (Command8) is off until a fill.
        expected << "Command1" << "Command2" << "Command3" << "Command4" << "Command5" << "CommandSubmit" << "CommandHandover" << "Command6"
                 << "Command7" << "Command9" << "Command10";
        QCOMPARE(corvelle::test::tabThrough(expected.size()), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(onCalendar());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvelle::look::installApplicationLook(app);
    WeekWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_weekwindow.moc"
