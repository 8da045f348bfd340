#pragma once

// The guard of a window whose calendar picks what it shows (the week window's calendar, the
// month window's side calendars): before the calendar moves away from the shown week or month,
// the shown texts are stored.
//
// A mouse press on the calendar stores them before the calendar acts on it: the click's
// selection change then needs no store of its own, and a store that failed at the press is not
// tried again (the teacher has seen the message) — the window goes back instead. A date changed
// with no press (arrow keys, a key after a press, text typed after the press-store) stores at
// the selection change.

#include <QObject>

#include <functional>

class QCalendarWidget;

namespace corvelle::look {

class LeaveGuard : public QObject {
public:
    enum class Trigger { Press, Selection };
    // Stores the shown texts; false when the store failed and the teacher was told.
    using Store = std::function<bool(Trigger)>;

    LeaveGuard(QCalendarWidget* calendar, Store store);

    // At the calendar's selection change: true when the shown texts are stored (by the press,
    // or now) and the window may move on; false when it must go back to what it shows.
    bool leaveShown();

    // The shown texts changed after a press stored them: the next move stores again.
    void textsChanged() { m_press = Press::None; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Press { None, Stored, Failed };

    QCalendarWidget* m_calendar;
    Store m_store;
    Press m_press = Press::None;
};

} // namespace corvelle::look
