// The holidays where the teacher sees them: in the Sunday colour on every calendar, and by name
// under the dates of the week window and beside the day numbers of the month window, where the
// names must fit and cover no control.

#include "core/holidays/holidays.h"
#include "gui/month/monthwindow.h"
#include "gui/look/application.h"
#include "gui/look/calendar.h"
#include "gui/look/problems.h"
#include "gui/look/widgets.h"
#include "gui/week/weekwindow.h"
#include "support/controls.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QSet>
#include <QSignalBlocker>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>

#include <functional>
#include <memory>

using corvelle::month::MonthWindow;
using corvelle::store::DiaryStore;
using corvelle::week::WeekWindow;

namespace {

QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList result;
    for (const char* text : texts)
        result << QString::fromUtf8(text);
    return result;
}

// Every name a holiday has in the years the program knows.
QSet<QString> allHolidayNames()
{
    QSet<QString> names;
    for (int year = corvelle::holidays::kFirstYear; year <= corvelle::holidays::kLastYear; ++year)
        for (const auto& holiday : corvelle::holidays::holidaysOf(year))
            names.insert(holiday.name);
    return names;
}

// The colour the calendar's view paints the cell of `date` in: the cell is found by its day
// number, the first one on the page at or after the row of the month's first week.
QColor cellColour(QCalendarWidget* calendar, QDate date)
{
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return {};
    QAbstractItemModel* model = view->model();
    bool inMonth = false;
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const int day = model->data(index, Qt::DisplayRole).toInt();
            if (day == 1)
                inMonth = !inMonth;
            if (inMonth && day == date.day())
                return model->data(index, Qt::ForegroundRole).value<QBrush>().color();
        }
    }
    return {};
}

// The controls of a window other than `own`, whatever their kind.
QList<QWidget*> othersThan(QWidget* window, const QWidget* label, const QWidget* own)
{
    QList<QWidget*> others;
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != label && child != own)
            others << child;
    }
    return others;
}

// Where a transparent label draws the ink of `text` (no frame, no margin).
QRect inkOf(const QLabel* label, const QString& text)
{
    const QFontMetrics fm(label->font());
    int x = label->x();
    if (label->alignment() & Qt::AlignHCenter)
        x += (label->width() - fm.horizontalAdvance(text)) / 2;
    else if (label->alignment() & Qt::AlignRight)
        x += label->width() - fm.horizontalAdvance(text);
    const int top = label->alignment() & Qt::AlignBottom    ? label->y() + label->height() - fm.height()
                    : label->alignment() & Qt::AlignVCenter ? label->y() + (label->height() - fm.height()) / 2
                                                            : label->y();
    return fm.tightBoundingRect(text).translated(x, top + fm.ascent());
}

// A name label covers no control, and every holiday name fits it on one line without its ink
// touching the ink of the date or number next to it.
void checkNameLabel(QWidget* window, QLabel* name, QLabel* own, const QStringList& ownTexts,
                    const std::function<void(const QString&)>& show)
{
    for (QWidget* other : othersThan(window, name, own))
        QVERIFY2(!name->geometry().intersects(other->geometry()),
                 qPrintable(name->objectName() + QStringLiteral(" covers ") + other->objectName()));
    // Every name on one line at 9 points or more (12 px at the layout's 96 dpi), whole, or set
    // narrower or cut short with the whole name as its tooltip.
    const QString before = name->text();
    for (const QString& holiday : allHolidayNames()) {
        show(holiday);
        const QFontMetrics fm(name->font());
        QVERIFY2(!name->wordWrap() && fm.height() <= name->height() && fm.horizontalAdvance(name->text()) <= name->width(),
                 qPrintable(holiday + QStringLiteral(" does not fit ") + name->objectName()));
        QVERIFY2(QFontInfo(name->font()).pixelSize() >= 12, qPrintable(name->objectName()));
        QVERIFY2(name->text() == holiday || name->toolTip() == holiday, qPrintable(holiday));
        if (name->text() == holiday && name->font().stretch() == 100)
            QVERIFY(name->toolTip().isEmpty());
        for (const QString& text : ownTexts)
            QVERIFY2(!inkOf(name, name->text()).intersects(inkOf(own, text)),
                     qPrintable(holiday + QStringLiteral(" touches ") + text + QStringLiteral(" (%1,%2 %3x%4 / %5,%6 %7x%8)")
                                                    .arg(inkOf(name, name->text()).x()).arg(inkOf(name, name->text()).y())
                                                    .arg(inkOf(name, name->text()).width()).arg(inkOf(name, name->text()).height())
                                                    .arg(inkOf(own, text).x()).arg(inkOf(own, text).y())
                                                    .arg(inkOf(own, text).width()).arg(inkOf(own, text).height())));
    }
    show(before);
}

} // namespace

class HolidayViewsTest : public QObject {
    Q_OBJECT

private slots:
    void calendarShowsHolidaysInTheSundayColour();
    void calendarMarksPagesWhateverTheirRange();
    void weekWindowNamesTheHolidays_data();
    void weekWindowNamesTheHolidays();
    void weekNamesFitAndCoverNothing();
    void monthWindowNamesTheHolidays_data();
    void monthWindowNamesTheHolidays();
    void monthNamesFitAndCoverNothing();
};

void HolidayViewsTest::calendarShowsHolidaysInTheSundayColour()
{
    std::unique_ptr<QCalendarWidget> calendar(
        corvelle::look::makeMonthCalendar(nullptr, "MonthView1", QDate(2002, 4, 1), QDate(2003, 3, 31)));
    calendar->setGeometry(0, 0, 155, 144);
    const QBrush sunday = calendar->weekdayTextFormat(Qt::Sunday).foreground();
    QVERIFY(sunday.style() != Qt::NoBrush);
    QVERIFY(sunday.color() != calendar->weekdayTextFormat(Qt::Saturday).foreground().color());

    // A date set by the program (its signals blocked), the teacher turning a page.
    corvelle::look::setCalendarDate(calendar.get(), QDate(2002, 5, 10));
    for (QDate date : {QDate(2002, 5, 3), QDate(2002, 5, 4), QDate(2002, 5, 6), QDate(2002, 4, 29), QDate(2002, 6, 1)})
        QCOMPARE(calendar->dateTextFormat(date).foreground().color() == sunday.color(),
                 corvelle::holidays::holidayOf(date).has_value());
    // What the view paints: the Monday off and the Saturday holiday red, an ordinary Tuesday not.
    QCOMPARE(cellColour(calendar.get(), QDate(2002, 5, 6)), sunday.color());
    QCOMPARE(cellColour(calendar.get(), QDate(2002, 5, 4)), sunday.color());
    QVERIFY(cellColour(calendar.get(), QDate(2002, 5, 7)) != sunday.color());

    calendar->setCurrentPage(2002, 11);
    QCOMPARE(calendar->dateTextFormat(QDate(2002, 11, 4)).foreground().color(), sunday.color());
    QCOMPARE(cellColour(calendar.get(), QDate(2002, 11, 23)), sunday.color());
    QCOMPARE(calendar->dateTextFormat(QDate(2002, 11, 5)).foreground().style(), Qt::NoBrush);
}

void HolidayViewsTest::calendarMarksPagesWhateverTheirRange()
{
    std::unique_ptr<QCalendarWidget> calendar(
        corvelle::look::makeMonthCalendar(nullptr, "MonthView1", QDate(2002, 4, 1), QDate(2003, 3, 31)));
    calendar->setGeometry(0, 0, 155, 144);
    const QColor sunday = calendar->weekdayTextFormat(Qt::Sunday).foreground().color();
    {
        // Another school year, set with the calendar's signals blocked: the page moves silently.
        const QSignalBlocker blocker(calendar.get());
        calendar->setDateRange(QDate(2026, 4, 1), QDate(2027, 3, 31));
        calendar->setSelectedDate(QDate(2026, 9, 24));
    }
    (void)calendar->grab(); // painting the page marks it
    QCOMPARE(calendar->dateTextFormat(QDate(2026, 9, 22)).foreground().color(), sunday);
    QCOMPARE(cellColour(calendar.get(), QDate(2026, 9, 21)), sunday);
    // The greyed days of the neighbouring months, too.
    QCOMPARE(calendar->dateTextFormat(QDate(2026, 10, 12)).foreground().color(), sunday);
}

void HolidayViewsTest::weekWindowNamesTheHolidays_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("names"); // Sunday to Saturday
    QTest::newRow("5/5 a Sunday, 5/6 off") << QDate(2002, 5, 8) << lines({"こどもの日", "振替休日", "", "", "", "", ""});
    QTest::newRow("Golden Week") << QDate(2002, 4, 29)
                                 << lines({"", "みどりの日", "", "", "", "憲法記念日", "国民の休日"});
    QTest::newRow("Sunday 11/3, 11/4 off, 11/23 a Saturday") << QDate(2002, 11, 4)
                                                              << lines({"文化の日", "振替休日", "", "", "", "", ""});
    QTest::newRow("no holiday") << QDate(2002, 6, 12) << lines({"", "", "", "", "", "", ""});
    QTest::newRow("New Year") << QDate(2003, 1, 1) << lines({"", "", "", "元日", "", "", ""});
}

void HolidayViewsTest::weekWindowNamesTheHolidays()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, names);
    WeekWindow window(corvelle::diary::Diary(DiaryStore::inMemory(), corvelle::diary::SchoolYear::legacy()));
    QVERIFY(window.load(QDate(2002, 11, 20))); // a week with a holiday first: names must not stay
    QVERIFY(window.load(date));
    QStringList shown;
    for (int day = 0; day < WeekWindow::kDays; ++day) {
        const QLabel* name = corvelle::test::label(&window, "Holiday", day);
        shown << (name->toolTip().isEmpty() ? name->text() : name->toolTip());
    }
    QCOMPARE(shown, names);
}

void HolidayViewsTest::weekNamesFitAndCoverNothing()
{
    WeekWindow window(corvelle::diary::Diary(DiaryStore::inMemory(), corvelle::diary::SchoolYear::legacy()));
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
        for (int day : {1, 11, 22, 23, 28, 30})
            dates << QStringLiteral("%1月%2日").arg(month).arg(day);
    for (int day = 0; day < WeekWindow::kDays; ++day) {
        QLabel* name = corvelle::test::label(&window, "Holiday", day);
        QVERIFY(name->isVisibleTo(&window));
        QVERIFY(name->font().pointSizeF() < corvelle::test::label(&window, "Label4", day)->font().pointSizeF());
        checkNameLabel(&window, name, corvelle::test::label(&window, "Label4", day), dates,
                       [name](const QString& text) { corvelle::look::setOneLineText(name, text); });
        if (QTest::currentTestFailed())
            return;
    }
}

void HolidayViewsTest::monthWindowNamesTheHolidays_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QStringList>("names"); // "cell name", every named cell
    // May 2002 starts on a Wednesday (cell 3).
    QTest::newRow("May 2002") << QDate(2002, 5, 6)
                              << lines({"5 憲法記念日", "6 国民の休日", "7 こどもの日", "8 振替休日"});
    QTest::newRow("September 2002") << QDate(2002, 9, 1) << lines({"14 敬老の日", "15 振替休日", "22 秋分の日"});
    QTest::newRow("June 2002") << QDate(2002, 6, 30) << QStringList();
    QTest::newRow("March 2003") << QDate(2003, 3, 31) << lines({"26 春分の日"});
}

void HolidayViewsTest::monthWindowNamesTheHolidays()
{
    QFETCH(QDate, date);
    QFETCH(QStringList, names);
    MonthWindow window(corvelle::diary::Diary(DiaryStore::inMemory(), corvelle::diary::SchoolYear::legacy()));
    QVERIFY(window.load(QDate(2002, 11, 4))); // a month with holidays first: names must not stay
    QVERIFY(window.load(date));
    QStringList shown;
    for (int cell = 0; cell < MonthWindow::kCells; ++cell) {
        // The whole name: shown as it is, or as the tooltip of a shortened one.
        const QLabel* name = corvelle::test::label(&window, "Holiday", cell);
        if (!name->text().isEmpty())
            shown << QString::number(cell) + QLatin1Char(' ') + (name->toolTip().isEmpty() ? name->text() : name->toolTip());
    }
    QCOMPARE(shown, names);
    // A holiday's day number is in the holiday colour, the others in their weekday's.
    const QColor sunday = corvelle::test::label(&window, "Label1", 0)->palette().color(QPalette::WindowText);
    for (int cell = 0; cell < MonthWindow::kCells; ++cell) {
        const QColor number = corvelle::test::label(&window, "Label1", cell)->palette().color(QPalette::WindowText);
        if (!corvelle::test::label(&window, "Holiday", cell)->text().isEmpty())
            QCOMPARE(number, sunday);
        else if (cell % 7 != 0)
            QVERIFY2(number != sunday, qPrintable(QString::number(cell)));
    }
}

void HolidayViewsTest::monthNamesFitAndCoverNothing()
{
    MonthWindow window(corvelle::diary::Diary(DiaryStore::inMemory(), corvelle::diary::SchoolYear::legacy()));
    QStringList numbers;
    for (int n = 1; n <= 31; ++n)
        numbers << QString::number(n);
    for (int cell = 0; cell < MonthWindow::kCells; ++cell) {
        QLabel* name = corvelle::test::label(&window, "Holiday", cell);
        QVERIFY(name->isVisibleTo(&window));
        checkNameLabel(&window, name, corvelle::test::label(&window, "Label1", cell), numbers,
                       [&window, cell](const QString& text) { window.showHolidayName(cell, text); });
        if (QTest::currentTestFailed())
            return;
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvelle::look::installApplicationLook(app);
    corvelle::look::setErrorPresenter([](QWidget*, const QString&, const QString& text) { qWarning() << text; });
    HolidayViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_holidayviews.moc"
