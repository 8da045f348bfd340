#pragma once

// The teacher's hands in window tests: picking a date on a calendar with the mouse, typing text
// (Japanese included) into a box, and going from box to box with Tab. One set for every window
// test.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableView>
#include <QTest>

namespace corvelle::test {

inline QTableView* calendarView(QCalendarWidget* calendar)
{
    return calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

// Whether clickDate() first turns the calendar to the date's month (as a teacher who leafs to
// it does) or clicks on the page shown (where greyed days of the neighbouring months count).
enum class Page { TurnToDate, AsShown };

// The cell of `date` on the calendar's page: the 1st of the shown month is the first cell
// reading "1" (the greyed days before it end the month before; row 0 holds the day names).
inline QModelIndex cellOf(QCalendarWidget* calendar, QDate date)
{
    QTableView* view = calendarView(calendar);
    if (!view)
        return {};
    const QAbstractItemModel* model = view->model();
    const QDate firstOfPage(calendar->yearShown(), calendar->monthShown(), 1);
    const int columns = model->columnCount();
    for (int cell = 0; cell < model->rowCount() * columns; ++cell) {
        if (model->index(cell / columns, cell % columns).data().toString() == QLatin1String("1")) {
            const auto at = static_cast<int>(cell + firstOfPage.daysTo(date));
            return model->index(at / columns, at % columns);
        }
    }
    return {};
}

// Clicks a date with the mouse, as the teacher does.
inline void clickDate(QCalendarWidget* calendar, QDate date, Page page = Page::TurnToDate,
                      Qt::MouseButton button = Qt::LeftButton)
{
    if (page == Page::TurnToDate)
        calendar->setCurrentPage(date.year(), date.month());
    QTableView* view = calendarView(calendar);
    QVERIFY(view);
    const QModelIndex index = cellOf(calendar, date);
    QVERIFY2(index.isValid(), qPrintable(date.toString(Qt::ISODate)));
    QCOMPARE(index.data().toInt(), date.day());
    QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
}

// Types text the way a keyboard and an input method do, one character at a time (keyClicks
// cannot send Japanese); a line break is the Return key.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), {});
    }
}

// Replaces a box's text the way the teacher does: select all, delete, type.
inline void retype(QPlainTextEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

// Adds text at the end of a box's text.
inline void typeAtEnd(QPlainTextEdit* box, const QString& text)
{
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    typeText(box, text);
}

// Presses Tab `count` times, each on the widget that has the focus; the object names of the
// widgets the focus went to, in order.
inline QStringList tabThrough(qsizetype count)
{
    QStringList visited;
    for (qsizetype i = 0; i < count; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    return visited;
}

} // namespace corvelle::test
