#pragma once

// The month calendars: their look, national holidays in the Sunday colour, dates set by the
// program, and presses seen before the calendar acts on them.

#include "core/plan/schooldays.h"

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

// Shows the school calendar's `notes` on the calendar's pages (replacing what it showed before),
// beside the national holidays: a 休業日 in palette::kClosedDay, a holiday keeping the Sunday
// colour; each noted day's tooltip names what falls on it.
void setSchoolDays(QCalendarWidget* calendar, const plan::SchoolDayNotes& notes);

// Sets the calendar's date from the program. The calendar's selectionChanged is blocked, so
// nothing that listens to the teacher's picks runs.
void setCalendarDate(QCalendarWidget* calendar, QDate date);

// Calls `onPress` on every mouse press anywhere on the calendar (any button, the selected
// date, the month arrows), before the calendar acts on it.
void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress);

} // namespace corvelle::look
