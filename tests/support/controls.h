#pragma once

// A window's controls as a test reaches them: by their object names, the names of the layout
// tables and of a teacher's own scripts ("Text3_2", "Command1", "MonthView1"), as the teacher's
// eyes find them on the screen. A name the window lacks ends the test run at once, naming the
// control and the window, rather than passing a null pointer on to the checks.

#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace corvelle::test {

// The control `name` of type `Control` among the descendants of `window`.
template <typename Control = QWidget>
Control* control(const QWidget* window, const QString& name)
{
    auto* found = window->findChild<Control*>(name);
    if (!found)
        qFatal("%s has no %s named \"%s\"", qPrintable(window->objectName()), Control::staticMetaObject.className(),
               qPrintable(name));
    return found;
}

// Member `index` of a control array: control(window, "Text3", 2) is "Text3_2".
template <typename Control = QWidget>
Control* control(const QWidget* window, const char* array, int index)
{
    return control<Control>(window, QString::fromLatin1(array) + QLatin1Char('_') + QString::number(index));
}

inline QPlainTextEdit* box(const QWidget* window, const QString& name) { return control<QPlainTextEdit>(window, name); }
inline QPlainTextEdit* box(const QWidget* window, const char* array, int index)
{
    return control<QPlainTextEdit>(window, array, index);
}
inline QLabel* label(const QWidget* window, const QString& name) { return control<QLabel>(window, name); }
inline QLabel* label(const QWidget* window, const char* array, int index) { return control<QLabel>(window, array, index); }
inline QPushButton* button(const QWidget* window, const QString& name) { return control<QPushButton>(window, name); }
inline QCalendarWidget* calendar(const QWidget* window, const QString& name = QStringLiteral("MonthView1"))
{
    return control<QCalendarWidget>(window, name);
}
inline QCalendarWidget* calendar(const QWidget* window, const char* array, int index)
{
    return control<QCalendarWidget>(window, array, index);
}

} // namespace corvelle::test
