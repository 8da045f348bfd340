#pragma once

// The month calendars: their look, national holidays in the Sunday colour, dates set by the
// program, and presses seen before the calendar acts on them.

#include <QDate>
#include <QMap>
#include <QString>
#include <functional>

class QCalendarWidget;
class QWidget;

namespace corvelle::look {

// A month calendar, not yet placed: Japanese locale (Sunday first), no week numbers, 9 pt mincho,
// no date editor, limited to [minimum, maximum], legible at the layout's 155 × 144 px. National
// holidays show in the Sunday colour on whatever page the calendar turns to. While the keyboard is
// in the calendar, a frame in the highlight colour round its edge shows it.
QCalendarWidget* makeMonthCalendar(QWidget* parent, const char* name, QDate minimum, QDate maximum);

// A day of the school calendar as the calendars show it: a 休業日 in a colour of its own, a 行事
// named in the day's tooltip. `text` names what falls on the day (several joined by 「・」);
// `pattern` the 日課 the day runs when it is not the base timetable (「短縮日課」).
struct SchoolDayNote {
    QString text;
    bool closed = false;
    QString pattern;
    friend bool operator==(const SchoolDayNote&, const SchoolDayNote&) = default;
};
using SchoolDayNotes = QMap<QDate, SchoolDayNote>;

// Shows `notes` on the calendar's pages (replacing what it showed before), beside the national
// holidays: a 休業日 in palette::kClosedDay, a holiday keeping the Sunday colour; each noted day's
// tooltip names it.
void setSchoolDays(QCalendarWidget* calendar, const SchoolDayNotes& notes);

// Sets the calendar's date from the program. The calendar's selectionChanged is blocked, so
// nothing that listens to the teacher's picks runs.
void setCalendarDate(QCalendarWidget* calendar, QDate date);

// Calls `onPress` on every mouse press anywhere on the calendar (any button, the selected
// date, the month arrows), before the calendar acts on it.
void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress);

} // namespace corvelle::look
