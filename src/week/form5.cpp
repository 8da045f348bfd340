#include "week/form5.h"

#include "holidays/holidays.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <utility>
#include <vector>

namespace corvelle::week {

namespace {

using diary::column::kPeriods;

constexpr int kNoIndex = -1; // a single control, not a member of a control array

// Where a control sits, in twips from the top-left corner of the client area (the window's own
// entry: from the screen's). Names are the layout's; members of a control array carry an index.
struct Place {
    const char* name = nullptr;
    int index = kNoIndex;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The period numbers beside the grid are two control arrays: "3" is Label2(1), the others
// Label3(0..5) in order.
struct PeriodNumber {
    const char* name;
    int index;
};
constexpr std::array<PeriodNumber, kPeriods> kPeriodNumbers{{
    {"Label3", 0}, {"Label3", 1}, {"Label2", 1}, {"Label3", 2}, {"Label3", 3}, {"Label3", 4}, {"Label3", 5},
}};

// The whole layout of the window. Monday to Saturday are columns of equal width to the right of
// the calendar; Sunday stands apart under the calendar.
constexpr int kPlaceCount = 1 + 2 + 1 + Form5::kDays * 4 + Form5::kPeriodBoxes + kPeriods;
constexpr std::array<Place, kPlaceCount> kPlaces = [] {
    std::array<Place, kPlaceCount> places{};
    std::size_t n = 0;
    places[n++] = {"Form5", kNoIndex, 615, 705, 14445, 10395};
    places[n++] = {"Command1", kNoIndex, 120, 0, 735, 375};
    places[n++] = {"Command2", kNoIndex, 840, 0, 735, 375};
    places[n++] = {"MonthView1", kNoIndex, 120, 480, 2325, 2160};

    // Weekday headers: Label1(0..5) are Monday to Saturday, Label1(6) is Sunday.
    constexpr std::array<int, 6> headerLefts{3360, 5040, 6840, 8640, 10440, 12240};
    for (int i = 0; i < 6; ++i)
        places[n++] = {"Label1", i, headerLefts[static_cast<std::size_t>(i)], 120, 495, 375};
    places[n++] = {"Label1", 6, 960, 3600, 495, 375};

    // Date labels: Label4(0) is Sunday, Label4(1..6) Monday to Saturday; Thursday's is taller.
    places[n++] = {"Label4", 0, 480, 4080, 1455, 375};
    constexpr std::array<int, 6> dateLefts{2760, 4440, 6360, 8160, 9960, 11760};
    for (int day = 1; day < Form5::kDays; ++day)
        places[n++] = {"Label4", day, dateLefts[static_cast<std::size_t>(day - 1)], 480, 1455, day == 4 ? 495 : 375};

    // Holiday names: under each date's text (the date font's line is 315 twips, 21 px), across
    // the date label's width, down to the top of the day's schedule box (960, Sunday's 4560).
    constexpr int dateLine = 315;
    places[n++] = {"Holiday", 0, 480, 4080 + dateLine, 1455, 4560 - 4080 - dateLine};
    for (int day = 1; day < Form5::kDays; ++day)
        places[n++] = {"Holiday", day, dateLefts[static_cast<std::size_t>(day - 1)], 480 + dateLine, 1455, 960 - 480 - dateLine};

    // Schedule boxes and the timetable grid.
    constexpr int columnLeft = 2520;
    constexpr int columnStep = 1800;
    constexpr int boxWidth = 1815;
    places[n++] = {"Text1", 0, 240, 4560, boxWidth, 1575};
    for (int day = 1; day < Form5::kDays; ++day)
        places[n++] = {"Text1", day, columnLeft + columnStep * (day - 1), 960, boxWidth, 1575};
    constexpr int gridTop = 2520;
    constexpr int rowStep = 1080;
    for (int day = 1; day < Form5::kDays; ++day)
        for (int period = 1; period <= kPeriods; ++period)
            places[n++] = {"Text3", (day - 1) * kPeriods + (period - 1), columnLeft + columnStep * (day - 1),
                           gridTop + rowStep * (period - 1), boxWidth, rowStep};

    for (int period = 1; period <= kPeriods; ++period) {
        const auto& number = kPeriodNumbers[static_cast<std::size_t>(period - 1)];
        places[n++] = {number.name, number.index, 2160, 2760 + rowStep * (period - 1), 375, period == 3 ? 495 : 615};
    }
    return places;
}();

QRect rectOf(const Place& place) { return look::twipsRect(place.left, place.top, place.width, place.height); }

QByteArray controlName(const char* name, int index)
{
    QByteArray result(name);
    if (index != kNoIndex)
        result += '_' + QByteArray::number(index);
    return result;
}

} // namespace

Form5::Form5(diary::Diary diary, QWidget* parent)
    : look::PictureWindow(QColor(0xE0, 0xE0, 0xE0), rectOf(kPlaces.front()).size(), true, parent),
      m_diary(std::move(diary))
{
    setObjectName(QString::fromLatin1(kPlaces.front().name));
    setWindowTitle(QStringLiteral("週日程"));
    buildControls();
    placeControls();
    setBoxesEditable(false);

    connect(m_command1, &QPushButton::clicked, this, &Form5::dayRequested);
    connect(m_command2, &QPushButton::clicked, this, &Form5::monthRequested);
    connect(m_monthView1, &QCalendarWidget::selectionChanged, this, &Form5::onSelectionChanged);
    look::watchCalendarPresses(m_monthView1, [this] { onCalendarPressed(); });
    if (auto* view = m_monthView1->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview")))
        view->installEventFilter(this);

    // Typing after a press-store means the shown week is no longer stored as shown.
    const auto edited = [this] { m_pressStore = PressStore::None; };
    for (auto* box : m_text1)
        connect(box, &QPlainTextEdit::textChanged, this, edited);
    for (auto* box : m_text3)
        connect(box, &QPlainTextEdit::textChanged, this, edited);
}

void Form5::buildControls()
{
    const QFont headerFont = look::gothic(18, true);
    const QFont dateFont = look::gothic(14.25, true);
    const QFont numberFont = look::gothic(24, true, true);
    const QColor weekdayColor(0xA9, 0x72, 0x0C);
    const QColor saturdayColor(0x00, 0x80, 0x80);
    const QColor sundayColor(0xFF, 0x80, 0x00);
    const QColor dateColor(0x00, 0x40, 0x40);
    const QColor numberColor(0xFF, 0xC0, 0xC0);

    m_command1 = look::makeButton(this, "Command1", QStringLiteral("日記"), {}, QColor(0x9C, 0xD8, 0xFC));
    m_command2 = look::makeButton(this, "Command2", QStringLiteral("月日程"), {}, QColor(0x80, 0xFF, 0x80));
    const diary::SchoolYear& year = m_diary.year();
    m_monthView1 = look::makeMonthCalendar(this, "MonthView1", {}, year.first(), year.last());
    look::setCalendarDate(m_monthView1, year.first());

    const std::array<QString, kDays> headers{QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                             QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                             QStringLiteral("日")};
    for (int i = 0; i < kDays; ++i) {
        const QColor& color = i == 6 ? sundayColor : i == 5 ? saturdayColor : weekdayColor;
        look::makeLabel(this, controlName("Label1", i).constData(), headers[static_cast<std::size_t>(i)], {}, headerFont,
                        color);
    }
    for (int day = 0; day < kDays; ++day)
        m_label4[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("Label4", day).constData(), {}, {},
                                                                 dateFont, dateColor, Qt::AlignHCenter);
    for (int period = 1; period <= kPeriods; ++period) {
        const auto& number = kPeriodNumbers[static_cast<std::size_t>(period - 1)];
        look::makeLabel(this, controlName(number.name, number.index).constData(), QString::number(period), {},
                        numberFont, numberColor);
    }
    for (int day = 0; day < kDays; ++day)
        m_holiday[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("Holiday", day).constData(), {}, {},
                                                                  look::gothic(kHolidayPoints), sundayColor, Qt::AlignHCenter);

    // Made in reading order, Sunday first, then each day's schedule and periods, so that the
    // Tab key walks down a day's column.
    m_text1[0] = look::makeTextBox(this, "Text1_0", {});
    for (int day = 1; day < kDays; ++day) {
        m_text1[static_cast<std::size_t>(day)] = look::makeTextBox(this, controlName("Text1", day).constData(), {});
        for (int period = 1; period <= kPeriods; ++period) {
            const int index = (day - 1) * kPeriods + (period - 1);
            m_text3[static_cast<std::size_t>(index)] =
                look::makeTextBox(this, controlName("Text3", index).constData(), {});
        }
    }
}

void Form5::placeControls()
{
    for (const Place& place : kPlaces) {
        const QString name = QString::fromLatin1(controlName(place.name, place.index));
        QWidget* widget = name == objectName() ? this : findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        Q_ASSERT_X(widget, "Form5::placeControls", "a layout entry without its control");
        if (widget)
            widget->setGeometry(rectOf(place));
    }
}

bool Form5::load(QDate dayWindowDate)
{
    look::setCalendarDate(m_monthView1, dayWindowDate);
    week_labels();
    const std::int16_t Hizuke = diary::day_index_of(m_monthView1->selectedDate(), m_diary.year());
    if (dascalender(Hizuke))
        return true;
    returnToShownWeek();
    return false;
}

void Form5::week_labels()
{
    const QDate value = m_monthView1->selectedDate();
    const QDate sunday = diary::sunday_of(value);
    for (int day = 0; day < kDays; ++day) {
        const QDate date = sunday.addDays(day);
        m_label4[static_cast<std::size_t>(day)]->setText(
            QStringLiteral("%1月%2日").arg(diary::month_of(date)).arg(diary::day_of(date)));
    }
    showHolidays(sunday);
}

void Form5::showHolidays(QDate sunday)
{
    for (int day = 0; day < kDays; ++day) {
        const std::optional<holidays::Holiday> holiday = holidays::holidayOf(sunday.addDays(day));
        m_holiday[static_cast<std::size_t>(day)]->setText(holiday ? holiday->name : QString());
    }
}

bool Form5::attempt(diary::Action action, const std::function<void()>& operation)
{
    return diary::attempt(action, operation, [this](const QString& text) { look::reportProblem(this, text); });
}

bool Form5::dascalender(const std::int16_t& Hizuke)
{
    const QDate shown = diary::date_of_index(Hizuke, m_diary.year());
    // Read everything first: a read that fails halfway must not leave a mix of two weeks.
    diary::WeekEntry week;
    if (!attempt(diary::Action::Load, [&] { week = m_diary.readWeek(shown); }))
        return false;

    // Boxes of days without a row are blank.
    for (auto* box : m_text1)
        box->setPlainText({});
    for (auto* box : m_text3)
        box->setPlainText({});
    for (int day = 0; day < kDays; ++day) {
        const diary::WeekEntry::Day& d = week.days[static_cast<std::size_t>(day)];
        if (!d.kept)
            continue;
        boxOf(day, 0)->setPlainText(d.schedule);
        if (day == 0)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            boxOf(day, period)->setPlainText(d.subjects[static_cast<std::size_t>(period - 1)]);
    }
    m_shownDate = shown;
    m_loaded = shownWeek();
    m_pressStore = PressStore::None;
    setBoxesEditable(true);
    showWeekInTitle();
    return true;
}

bool Form5::data_save() { return storeShownWeek(diary::Action::Store); }

bool Form5::storeShownWeek(diary::Action action)
{
    if (!m_shownDate.isValid())
        return true; // nothing read, nothing to store
    const diary::WeekEntry week = shownWeek();
    if (!attempt(action, [&] { m_diary.writeWeek(week, m_loaded ? &*m_loaded : nullptr); }))
        return false;
    m_loaded = week;
    return true;
}

diary::WeekEntry Form5::shownWeek() const
{
    diary::WeekEntry week = m_diary.weekShape(m_shownDate);
    for (int day = 0; day < kDays; ++day) {
        diary::WeekEntry::Day& d = week.days[static_cast<std::size_t>(day)];
        d.schedule = boxOf(day, 0)->toPlainText();
        if (day == 0)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            d.subjects[static_cast<std::size_t>(period - 1)] = boxOf(day, period)->toPlainText();
    }
    return week;
}

bool Form5::reloadWeek()
{
    const QDate date = m_shownDate.isValid() ? m_shownDate : m_monthView1->selectedDate();
    look::setCalendarDate(m_monthView1, date);
    week_labels();
    return dascalender(diary::day_index_of(date, m_diary.year()));
}

void Form5::showWeekInTitle()
{
    const QDate sunday = diary::sunday_of(m_shownDate);
    const QDate saturday = sunday.addDays(kDays - 1);
    setWindowTitle(QStringLiteral("週日程 — %1 %2月%3日～%4月%5日")
                       .arg(m_diary.year().caption())
                       .arg(sunday.month())
                       .arg(sunday.day())
                       .arg(saturday.month())
                       .arg(saturday.day()));
}

QPlainTextEdit* Form5::boxOf(int day, int period) const
{
    return period == 0 ? text1(day) : text3((day - 1) * kPeriods + (period - 1));
}

QDate Form5::date() const { return m_monthView1->selectedDate(); }

void Form5::onCalendarPressed()
{
    // The calendar has not acted on the press yet, so the shown week is still the selected one.
    m_pressStore = storeShownWeek(diary::Action::Store) ? PressStore::Stored : PressStore::Failed;
}

void Form5::onSelectionChanged()
{
    const PressStore press = std::exchange(m_pressStore, PressStore::None);
    if (m_shownDate.isValid()) {
        // The click's press already failed to store and said so: keep the week the boxes hold.
        if (press == PressStore::Failed) {
            returnToShownWeek();
            return;
        }
        // The keyboard (or anything but a press) moved the date: store the shown week first,
        // or its edits would be lost under the new week.
        if (press == PressStore::None && !storeShownWeek(diary::Action::StoreAndLoad)) {
            returnToShownWeek();
            return;
        }
    }
    week_labels();
    const std::int16_t Hizuke = diary::day_index_of(m_monthView1->selectedDate(), m_diary.year());
    if (!dascalender(Hizuke))
        returnToShownWeek();
}

void Form5::returnToShownWeek()
{
    if (!m_shownDate.isValid())
        return;
    look::setCalendarDate(m_monthView1, m_shownDate);
    week_labels();
}

void Form5::setBoxesEditable(bool editable)
{
    const diary::WeekEntry shape = m_diary.weekShape(m_shownDate.isValid() ? m_shownDate : date());
    for (int day = 0; day < kDays; ++day) {
        const bool open = editable && shape.days[static_cast<std::size_t>(day)].kept;
        boxOf(day, 0)->setReadOnly(!open);
        if (day == 0)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            boxOf(day, period)->setReadOnly(!open);
    }
}

void Form5::closeEvent(QCloseEvent* event)
{
    // The shell decides: it stores the week and unloads the window.
    event->ignore();
    emit closeRequested();
}

bool Form5::eventFilter(QObject* watched, QEvent* event)
{
    // A key on the calendar starts a new change of date that no press has stored for.
    if (event->type() == QEvent::KeyPress && watched->objectName() == QLatin1String("qt_calendar_calendarview"))
        m_pressStore = PressStore::None;
    return look::PictureWindow::eventFilter(watched, event);
}

} // namespace corvelle::week
