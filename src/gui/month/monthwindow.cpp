#include "gui/month/monthwindow.h"

#include "core/holidays/holidays.h"
#include "core/plan/schooldays.h"
#include "gui/print/preview.h"
#include "gui/look/calendar.h"
#include "gui/look/layout.h"
#include "gui/look/leaveguard.h"
#include "gui/look/palette.h"
#include "gui/look/textbox.h"
#include "gui/look/units.h"
#include "gui/look/widgets.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <vector>

namespace corvelle::month {

namespace {

using diary::SchoolYear;

// ---- Layout, in twips from the client area's top-left corner --------------------------------

// The window's place on the screen.
constexpr int kScreenLeft = 795;
constexpr int kScreenTop = 435;
// Member 0 of each control array of the grid; the other members follow from the tables below.
const look::Place kHeader{"Label2", 1320, 0, 975, 375};
const look::Place kDayNumber{"Label1", 1200, 480, 1215, 255};
const look::Place kCellBox{"Text3", 840, 840, 1815, 1080};
// The weekday headers and day numbers are not evenly spaced; the boxes are.
constexpr int kHeaderLefts[MonthWindow::kWeekdays] = {1320, 3120, 4920, 6600, 8400, 10200, 11880};
constexpr int kDayNumberLefts[MonthWindow::kWeekdays] = {1200, 2955, 4725, 6480, 8235, 10005, 11760};
constexpr int kCellColumnStep = 1800;
constexpr int kWeekRowStep = 1560;
// A holiday's name follows its day number, from the number's row down to the cell's box: there
// is no room under the number (105 twips) without covering the box, nor beside a centred number
// for a name of five characters. So on a holiday the number steps to the left of its place and
// the name starts 480 twips further (the widest number, "28", in its italic font, and a gap) and
// ends where the next column's box begins.
constexpr int kHolidayFromNumberLeft = 480;
constexpr int kHolidayTop = 480;
constexpr int kHolidayHeight = 840 - 480;

QRect holidayPlace(int column, int row)
{
    const int left = kDayNumberLefts[column] + kHolidayFromNumberLeft;
    const int right = kCellBox.left + kCellColumnStep * (column + 1) - look::kTwipsPerPixel;
    return QRect(left, kHolidayTop + kWeekRowStep * row, right - left, kHolidayHeight);
}

// Every control's place.
look::Layout windowLayout()
{
    look::Layout places{
        {"Command1", 0, 0, 735, 375},
        {"Command2", 720, 0, 735, 375},
        // 印刷, at the top like the other buttons, right of the Saturday heading.
        {"Command3", 13020, 0, 735, 375},
        {"Label3", 0, 360, 1305, 435},
        {"MonthView1_0", 4680, 8280, 2325, 2160},
        {"MonthView1_1", 8040, 8280, 2385, 2220},
        {"MonthView1_2", 11280, 8280, 2325, 2160},
    };
    for (int c = 0; c < MonthWindow::kWeekdays; ++c)
        places.push_back({look::member("Label2", c), kHeaderLefts[c], kHeader.top, kHeader.width, kHeader.height});
    for (int k = 0; k < MonthWindow::kCells; ++k) {
        const int row = k / MonthWindow::kWeekdays;
        const int column = k % MonthWindow::kWeekdays;
        places.push_back({look::member("Label1", k), kDayNumberLefts[column], kDayNumber.top + kWeekRowStep * row,
                          kDayNumber.width, kDayNumber.height});
        places.push_back({look::member("Text3", k), kCellBox.left + kCellColumnStep * column,
                          kCellBox.top + kWeekRowStep * row, kCellBox.width, kCellBox.height});
        const QRect holiday = holidayPlace(column, row);
        places.push_back({look::member("Holiday", k), holiday.left(), holiday.top(), holiday.width(), holiday.height()});
    }
    return places;
}

QByteArray memberName(const char* array, int index) { return look::member(array, index).toLatin1(); }

// ---- Look ---------------------------------------------------------------------------------

const QColor& kSundayColour = palette::kRed;
const QColor& kSaturdayColour = palette::kTeal;
constexpr double kCaptionPoints = 21.75;
constexpr double kHeaderPoints = 15.75;
constexpr double kDayNumberPoints = 14.25;
constexpr int kSunday = 0;
constexpr int kSaturday = 6;

QColor weekdayColour(int column, const QColor& others)
{
    if (column == kSunday)
        return kSundayColour;
    if (column == kSaturday)
        return kSaturdayColour;
    return others;
}

// ---- Dates ----------------------------------------------------------------------------------

// Day d of month m of year Y (months rolling over into the neighbouring years); a day the month
// lacks becomes its last day, so that a side calendar never runs on into the month after.
QDate dayOfMonth(int Y, int m, int d)
{
    const QDate first = diary::compose_date(Y, m, 1);
    return diary::compose_date(diary::year_of(first), diary::month_of(first), std::clamp(d, 1, first.daysInMonth()));
}

// A month of the grid: its first day and the blank cells before it. Each day n of the month
// lies in cell lead + n - 1.
struct MonthGrid {
    QDate first;
    int lead = 0; // blank cells before the 1st, 0 for a Sunday .. 6 for a Saturday

    explicit MonthGrid(QDate firstDay) : first(firstDay), lead(diary::weekday_of(firstDay) - 1) {}
    int cellOf(int n) const { return lead + n - 1; }
    int days() const { return first.daysInMonth(); }
};

} // namespace

MonthWindow::MonthWindow(diary::Diary diary, QWidget* parent)
    : look::DiaryWindow(palette::kCream, kClientArea, true, parent),
      m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("月日程"));
    move(look::px(kScreenLeft), look::px(kScreenTop));
    buildControls();

    look::placeControls(this, windowLayout());

    connect(m_dayButton, &QPushButton::clicked, this, &MonthWindow::dayRequested);
    connect(m_weekButton, &QPushButton::clicked, this, &MonthWindow::weekRequested);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printMonth(); });
    connect(this, &MonthWindow::dayRequested, this, [this] { emit windowRequested(WindowId::Day); });
    connect(this, &MonthWindow::weekRequested, this, [this] { emit windowRequested(WindowId::Week); });
    for (int i : {int(kBefore), int(kAfter)}) {
        QCalendarWidget* calendar = calendarAt(i);
        // The month is stored before the calendar moves away from it, whatever moves it.
        m_leaveGuards[static_cast<std::size_t>(i)] =
            new look::LeaveGuard(calendar, [this](look::LeaveGuard::Trigger) { return storeMonth(); });
        connect(calendar, &QCalendarWidget::selectionChanged, this, [this, i] { onSideSelection(i); });
    }
    // Typing after a press stored the month means the month is no longer stored as shown.
    for (QPlainTextEdit* box : m_dayCells)
        connect(box, &QPlainTextEdit::textChanged, this, [this] {
            for (look::LeaveGuard* guard : m_leaveGuards)
                if (guard)
                    guard->textsChanged();
        });
    // What the teacher typed and did not store yet goes to the recovery journal.
    for (QPlainTextEdit* box : m_dayCells)
        look::onTextSettled(box, this, [this] {
            if (m_loaded)
                m_diary.noteUnsaved(shownMonth(), *m_loaded);
        });
    connect(calendarAt(kShown), &QCalendarWidget::selectionChanged, this, &MonthWindow::onShownSelection);
}

void MonthWindow::buildControls()
{
    m_dayButton = look::makeButton(this, "Command1", QStringLiteral("日記"), palette::kSky);
    m_weekButton = look::makeButton(this, "Command2", QStringLiteral("週日程"), palette::kMint);
    m_printButton = look::makeButton(this, "Command3", QStringLiteral("印刷"), palette::kPeach);
    m_printButton->setToolTip(QStringLiteral("この月の予定を印刷します（PDF にも保存できます）"));
    m_monthCaption = look::makeLabel(this, "Label3", QString(), look::gothic(kCaptionPoints, true), Qt::black);

    static const char* const kWeekdayNames[kWeekdays] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int c = 0; c < kWeekdays; ++c) {
        const QByteArray name = memberName("Label2", c);
        m_weekdayHeaders[static_cast<std::size_t>(c)] =
            look::makeLabel(this, name.constData(), QString::fromUtf8(kWeekdayNames[c]),
                            look::gothic(kHeaderPoints, true), weekdayColour(c, palette::kOchre), Qt::AlignHCenter);
    }
    for (int k = 0; k < kCells; ++k) {
        const int column = k % kWeekdays;
        const QByteArray labelName = memberName("Label1", k);
        m_dayNumbers[static_cast<std::size_t>(k)] =
            look::makeLabel(this, labelName.constData(), QString(), look::gothic(kDayNumberPoints, true, true),
                            weekdayColour(column, palette::kDarkGreen), Qt::AlignHCenter);
        const QByteArray holidayName = memberName("Holiday", k);
        QLabel* holiday = look::makeLabel(this, holidayName.constData(), QString(),
                                          look::gothic(kHolidayPoints), kSundayColour);
        holiday->setAlignment(Qt::AlignLeft | Qt::AlignBottom); // beside the number's foot, on one line
        m_holidayLabels[static_cast<std::size_t>(k)] = holiday;
        const QByteArray boxName = memberName("Text3", k);
        QPlainTextEdit* box = look::makeTextBox(this, boxName.constData());
        box->hide();
        m_dayCells[static_cast<std::size_t>(k)] = box;
    }
    for (int i = 0; i < kCalendars; ++i) {
        const QByteArray name = memberName("MonthView1", i);
        const auto [earliest, latest] = calendarLimits(i);
        QCalendarWidget* calendar = look::makeMonthCalendar(this, name.constData(), earliest, latest);
        look::setCalendarDate(calendar, earliest);
        m_calendars[static_cast<std::size_t>(i)] = calendar;
    }
    rememberSideDates();

    // Tab goes through the cells in order, then the calendars, then the buttons.
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QPlainTextEdit* box : m_dayCells)
        chain(box);
    for (QCalendarWidget* calendar : m_calendars)
        chain(calendar);
    chain(m_dayButton);
    chain(m_weekButton);
    chain(m_printButton);
}

bool MonthWindow::load(QDate dayWindowDate)
{
    for (QCalendarWidget* calendar : m_calendars)
        look::setSchoolDays(calendar, plan::schoolDaysOf(m_diary));
    const QDate date = m_diary.year().clamp(dayWindowDate);
    const bool loaded = loadMonth(date);
    showOnCalendars(date);
    // The window opens in the first cell of the month, as the tab order begins there.
    for (QPlainTextEdit* box : m_dayCells) {
        if (!box->isHidden()) {
            box->setFocus();
            break;
        }
    }
    return loaded;
}

std::pair<QDate, QDate> MonthWindow::calendarLimits(int index) const
{
    const SchoolYear& year = m_diary.year();
    switch (index) {
    case kBefore: // day 0 of a month is the last day of the month before
        return {diary::compose_date(year.first().year(), year.first().month() - 1, 1),
                diary::compose_date(year.last().year(), year.last().month(), 0)};
    case kAfter: // day 0 of the month after next is the last day of the month after the year
        return {year.first(), diary::compose_date(year.last().year(), year.last().month() + 2, 0)};
    default:
        return {year.first(), year.last()};
    }
}

bool MonthWindow::loadMonth(QDate date)
{
    const QDate first = diary::compose_date(diary::year_of(date), diary::month_of(date), 1);
    if (!m_diary.monthInYear(first))
        return false;
    const MonthGrid grid(first);

    // Read the whole month before touching a cell, so that a failure leaves the grid as it was.
    diary::MonthEntry month;
    if (!attempt(diary::Action::Load, [&] { month = m_diary.readMonth(first); }))
        return false;

    m_monthCaption->setText(QString::number(first.month()) + QStringLiteral("月"));
    m_monthCaption->resize(m_monthCaption->sizeHint()); // the caption takes the size of its text
    // Cells outside the month keep their texts, hidden, and are never stored.
    for (int k = 0; k < kCells; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const bool inMonth = k >= grid.cellOf(1) && k <= grid.cellOf(grid.days());
        m_dayCells[i]->setVisible(inMonth);
        if (!inMonth)
            m_dayNumbers[i]->clear();
    }
    for (int n = 1; n <= grid.days(); ++n) {
        const auto i = static_cast<std::size_t>(grid.cellOf(n));
        m_dayNumbers[i]->setText(QString::number(n));
        m_dayCells[i]->setPlainText(month.schedules[n - 1]);
    }
    showHolidays(first);
    m_shownMonth = first;
    m_loaded = shownMonth();
    setWindowTitle(QStringLiteral("月日程 — %1 %2月").arg(m_diary.year().caption()).arg(first.month()));
    return true;
}

void MonthWindow::showHolidays(QDate first)
{
    const int lead = diary::weekday_of(first) - 1;
    for (int k = 0; k < kCells; ++k) {
        const QDate date = first.addDays(k - lead);
        const std::optional<holidays::Holiday> holiday =
            date.month() == first.month() ? holidays::holidayOf(date) : std::nullopt;
        QStringList names;
        if (holiday)
            names << holiday->name;
        const plan::SchoolDayNotes& notes = plan::schoolDaysOf(m_diary);
        const auto note = date.month() == first.month() ? notes.constFind(date) : notes.constEnd();
        if (note != notes.constEnd() && !note->text.isEmpty())
            names << note->text;
        showHolidayName(k, names.join(QLatin1Char(' ')));
    }
}

void MonthWindow::showHolidayName(int cell, const QString& name)
{
    look::setOneLineText(m_holidayLabels.at(static_cast<std::size_t>(cell)), name);
    // A holiday's number in the holiday's colour, as on a printed calendar.
    QLabel* number = m_dayNumbers.at(static_cast<std::size_t>(cell));
    QPalette colours = number->palette();
    colours.setColor(QPalette::WindowText, name.isEmpty() ? weekdayColour(cell % kWeekdays, palette::kDarkGreen) : kSundayColour);
    number->setPalette(colours);
    number->setAlignment((name.isEmpty() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

bool MonthWindow::storeMonth()
{
    if (!m_shownMonth)
        return true;
    const diary::MonthEntry month = shownMonth();
    if (!attempt(diary::Action::Store, [&] { m_diary.writeMonth(month, m_loaded ? &*m_loaded : nullptr); }))
        return false;
    m_loaded = month;
    return true;
}

diary::MonthEntry MonthWindow::shownMonth() const
{
    const MonthGrid grid(*m_shownMonth);
    diary::MonthEntry month;
    month.first = *m_shownMonth;
    for (int n = 1; n <= grid.days(); ++n)
        month.schedules.push_back(m_dayCells[static_cast<std::size_t>(grid.cellOf(n))]->toPlainText());
    return month;
}

void MonthWindow::showOnCalendars(QDate date)
{
    for (int i = 0; i < kCalendars; ++i) {
        const auto [earliest, latest] = calendarLimits(i);
        const QDate wanted = dayOfMonth(diary::year_of(date), diary::month_of(date) + i - 1, diary::day_of(date));
        look::setCalendarDate(calendarAt(i), std::clamp(wanted, earliest, latest));
    }
    rememberSideDates();
}

bool MonthWindow::reloadMonth()
{
    return loadMonth(m_shownMonth.value_or(date()));
}

QDate MonthWindow::date() const { return calendarAt(kShown)->selectedDate(); }

void MonthWindow::onSideSelection(int index)
{
    const auto i = static_cast<std::size_t>(index);
    if (!m_leaveGuards[i]->leaveShown()) {
        putSideDateBack(index);
        return;
    }

    const QDate picked = calendarAt(index)->selectedDate();
    if (!m_diary.year().contains(picked)) {
        // Outside the school year: nothing moves, and the calendar keeps the picked date.
        m_sideDates[i] = picked;
        return;
    }
    if (!loadMonth(picked)) {
        putSideDateBack(index);
        return;
    }
    showOnCalendars(picked);
}

void MonthWindow::onShownSelection()
{
    // The middle calendar only shows the month; the grid's month is the one last loaded. A date
    // moved out of that month is brought back to its nearest day in it.
    if (!m_shownMonth)
        return;
    const QDate first = *m_shownMonth;
    const QDate last = first.addDays(first.daysInMonth() - 1);
    const QDate picked = date();
    if (picked < first || picked > last)
        look::setCalendarDate(calendarAt(kShown), std::clamp(picked, first, last));
}

void MonthWindow::rememberSideDates()
{
    for (int i = 0; i < kCalendars; ++i)
        m_sideDates[static_cast<std::size_t>(i)] = calendarAt(i)->selectedDate();
}

void MonthWindow::putSideDateBack(int index)
{
    look::setCalendarDate(calendarAt(index), m_sideDates[static_cast<std::size_t>(index)]);
}

} // namespace corvelle::month

namespace corvelle::month {

bool MonthWindow::printMonth()
{
    if (!storeMonth())
        return false;
    const QDate first = m_shownMonth.value_or(date().addDays(1 - date().day()));
    const PrintPreview preview = m_printPreview ? m_printPreview : PrintPreview(print::previewMonth);
    return preview(this, m_diary, first);
}

} // namespace corvelle::month
