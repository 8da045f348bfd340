#include "gui/look/leaveguard.h"

#include "gui/look/calendar.h"

#include <QCalendarWidget>
#include <QEvent>

#include <utility>

namespace corvelle::look {

LeaveGuard::LeaveGuard(QCalendarWidget* calendar, Store store)
    : QObject(calendar), m_calendar(calendar), m_store(std::move(store))
{
    // The calendar has not acted on the press yet, so what is shown is still what it selects.
    watchCalendarPresses(calendar, [this] { m_press = m_store(Trigger::Press) ? Press::Stored : Press::Failed; });
    // A key that reaches the calendar (its view, its navigation bar) may change the date with no
    // press before it.
    calendar->installEventFilter(this);
    for (QWidget* part : calendar->findChildren<QWidget*>())
        part->installEventFilter(this);
}

bool LeaveGuard::leaveShown()
{
    switch (std::exchange(m_press, Press::None)) {
    case Press::Stored:
        return true;
    case Press::Failed:
        return false;
    case Press::None:
        break;
    }
    return m_store(Trigger::Selection);
}

bool LeaveGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        m_press = Press::None;
    return QObject::eventFilter(watched, event);
}

} // namespace corvelle::look
