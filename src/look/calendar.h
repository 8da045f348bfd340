#pragma once

// The month calendars: their look, national holidays in the Sunday colour, dates set by the
// program, and presses seen before the calendar acts on them.

#include <QDate>
#include <functional>

class QCalendarWidget;
class QWidget;

namespace corvelle::look {

// A month calendar, not yet placed: Japanese locale (Sunday first), no week numbers, 9 pt mincho,
// no date editor, limited to [minimum, maximum], legible at the layout's 155 × 144 px. National
// holidays show in the Sunday colour on whatever page the calendar turns to. While the keyboard is
// in the calendar, a frame in the highlight colour round its edge shows it.
QCalendarWidget* makeMonthCalendar(QWidget* parent, const char* name, QDate minimum, QDate maximum);

// Sets the calendar's date from the program. The calendar's selectionChanged is blocked, so
// nothing that listens to the teacher's picks runs.
void setCalendarDate(QCalendarWidget* calendar, QDate date);

// Calls `onPress` on every mouse press anywhere on the calendar (any button, the selected
// date, the month arrows), before the calendar acts on it.
void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress);

} // namespace corvelle::look
