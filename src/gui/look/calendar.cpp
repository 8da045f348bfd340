#include "gui/look/calendar.h"

#include "core/holidays/holidays.h"
#include "gui/look/application.h"
#include "gui/look/palette.h"
#include "gui/look/units.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QWidget>
#include <QRegion>
#include <QPainter>
#include <QCalendarWidget>
#include <QEvent>
#include <QSet>
#include <QTextCharFormat>

namespace corvelle::look {

namespace {

// Sees every mouse press in the application and reports those on one calendar (the view, the
// navigation bar and its arrows) before the calendar gets them.
class CalendarPressWatcher : public QObject {
public:
    CalendarPressWatcher(QCalendarWidget* calendar, std::function<void()> onPress)
        : QObject(calendar), m_calendar(calendar), m_onPress(std::move(onPress))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == m_calendar || m_calendar->isAncestorOf(widget)) && m_calendar->isEnabled())
            m_onPress();
        return false;
    }

private:
    QCalendarWidget* m_calendar;
    std::function<void()> m_onPress;
};

// Gives the national holidays on a calendar's pages the colour of Sundays, whatever its date
// range. A page shows days of the months before and after it too, so those are marked with it.
// Formats are only ever added: each month is marked once. The page is checked when it turns,
// when the program sets a date (its signals blocked) and before the days are painted, so no path
// to a page leaves it unmarked; a check costs a lookup in a small set.
class HolidayMarker : public QObject {
public:
    static constexpr const char* kName = "corvelle_holiday_marker";

    explicit HolidayMarker(QCalendarWidget* calendar) : QObject(calendar), m_calendar(calendar)
    {
        setObjectName(QString::fromLatin1(kName));
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) { markPage(year, month); });
        if (auto* view = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"))) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
                area->viewport()->installEventFilter(this);
        }
        markShownPage();
    }

    void markShownPage() { markPage(m_calendar->yearShown(), m_calendar->monthShown()); }

    void setNotes(const plan::SchoolDayNotes& notes)
    {
        if (notes == m_notes)
            return;
        m_notes = notes;
        m_marked.clear();
        m_calendar->setDateTextFormat(QDate(), QTextCharFormat()); // every date's format dropped
        markShownPage();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            markShownPage();
        return QObject::eventFilter(watched, event);
    }

private:
    void markPage(int year, int month)
    {
        const QDate first(year, month, 1);
        for (int offset = -1; offset <= 1; ++offset)
            markMonth(first.addMonths(offset));
    }

    void markMonth(QDate first)
    {
        if (!first.isValid() || m_marked.contains(first))
            return;
        m_marked.insert(first);
        QTextCharFormat holiday;
        holiday.setForeground(m_calendar->weekdayTextFormat(Qt::Sunday).foreground());
        QSet<QDate> holidayDates;
        for (const holidays::Holiday& h : holidays::holidaysOf(first.year())) {
            if (h.date.month() == first.month()) {
                m_calendar->setDateTextFormat(h.date, holiday);
                holidayDates.insert(h.date);
            }
        }
        const QDate last = first.addMonths(1).addDays(-1);
        for (auto it = m_notes.lowerBound(first); it != m_notes.end() && it.key() <= last; ++it) {
            QTextCharFormat format = holidayDates.contains(it.key()) ? holiday : QTextCharFormat();
            if (it->closed && !holidayDates.contains(it.key()))
                format.setForeground(palette::kClosedDay);
            QStringList names{it->text};
            if (!it->pattern.isEmpty())
                names << QStringLiteral("日課：%1").arg(it->pattern);
            names.removeAll(QString());
            format.setToolTip(names.join(QLatin1Char('\n')));
            m_calendar->setDateTextFormat(it.key(), format);
        }
    }

    QCalendarWidget* m_calendar;
    QSet<QDate> m_marked; // first days of the months marked
    plan::SchoolDayNotes m_notes;
};

} // namespace

namespace {

// A frame in the highlight colour around a calendar while the keyboard is in it: the style
// draws no focus rectangle for the calendar's table, so without it nothing shows where the
// keys go. It lies over the calendar's edge and lets every click through.
class FocusFrame : public QWidget {
public:
    static constexpr const char* kName = "corvelle_focus_frame";
    static constexpr int kWidth = 2;

    explicit FocusFrame(QCalendarWidget* calendar) : QWidget(calendar), m_calendar(calendar)
    {
        setObjectName(QString::fromLatin1(kName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        calendar->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_calendar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            follow();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    }

private:
    void follow()
    {
        const QWidget* focus = QApplication::focusWidget();
        const bool inside = focus && (focus == m_calendar || m_calendar->isAncestorOf(focus));
        setGeometry(m_calendar->rect());
        // Only the frame's edge is drawn: the inside stays the calendar's, clicks included.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
        setVisible(inside);
        if (inside)
            raise();
    }

    QCalendarWidget* m_calendar;
};

} // namespace

QCalendarWidget* makeMonthCalendar(QWidget* parent, const char* name, QDate minimum, QDate maximum)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(QString::fromLatin1(name));
    calendar->setLocale(japaneseLocale());
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setDateEditEnabled(false);
    calendar->setFont(mincho(9));
    {
        const QSignalBlocker blocker(calendar);
        calendar->setDateRange(minimum, maximum);
    }
    // Six weeks and the navigation bar fit the layout's height only with a slim bar.
    if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar->setFixedHeight(18);
    QTextCharFormat saturday;
    saturday.setForeground(palette::kTeal);
    calendar->setWeekdayTextFormat(Qt::Saturday, saturday);
    new HolidayMarker(calendar);
    new FocusFrame(calendar);
    calendar->setMinimumSize(0, 0);
    return calendar;
}

void setCalendarDate(QCalendarWidget* calendar, QDate date)
{
    {
        const QSignalBlocker blocker(calendar);
        calendar->setSelectedDate(date);
    }
    // The blocked signals included the page's turn.
    if (auto* marker = calendar->findChild<QObject*>(QString::fromLatin1(HolidayMarker::kName), Qt::FindDirectChildrenOnly))
        static_cast<HolidayMarker*>(marker)->markShownPage();
}

void setSchoolDays(QCalendarWidget* calendar, const plan::SchoolDayNotes& notes)
{
    if (auto* marker = calendar->findChild<QObject*>(QString::fromLatin1(HolidayMarker::kName), Qt::FindDirectChildrenOnly))
        static_cast<HolidayMarker*>(marker)->setNotes(notes);
}

void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress)
{
    new CalendarPressWatcher(calendar, std::move(onPress));
}

} // namespace corvelle::look
