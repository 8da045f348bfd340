#include "gui/week/weekwindow.h"

#include "core/holidays/holidays.h"
#include "gui/print/preview.h"
#include "gui/look/calendar.h"
#include "gui/print/handover.h"
#include "gui/print/submit.h"
#include "gui/look/layout.h"
#include "gui/look/leaveguard.h"
#include "gui/look/palette.h"
#include "gui/look/textbox.h"
#include "gui/look/units.h"
#include "gui/look/widgets.h"
#include "core/plan/timetable.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <utility>
#include <vector>

namespace corvelle::week {

namespace {

using diary::column::kPeriods;

// The period numbers beside the grid are two control arrays: "3" is Label2_1, the others
// Label3_0 .. Label3_5 in order.
constexpr std::array<const char*, kPeriods> kPeriodNumbers{
    "Label3_0", "Label3_1", "Label2_1", "Label3_2", "Label3_3", "Label3_4", "Label3_5",
};

// The window's place on the screen, in twips.
constexpr int kScreenLeft = 615;
constexpr int kScreenTop = 705;

// The whole layout of the window, in twips from the top-left corner of the client area. Monday
// to Saturday are columns of equal width to the right of the calendar; Sunday stands apart under
// the calendar.
look::Layout windowLayout()
{
    look::Layout places{
        {"Command1", 120, 0, 735, 375},
        {"Command2", 840, 0, 735, 375},
        // 印刷 and 時数 follow the buttons along the top, left of the weekday headers.
        {"Command3", 1560, 0, 735, 375},
        {"Command4", 2280, 0, 735, 375},
        {"MonthView1", 120, 480, 2325, 2160},
        // 週案 and 提出 under the calendar.
        {"Command5", 120, 2760, 735, 375},
        {"CommandSubmit", 960, 2760, 735, 375},
        // The 日課 the week runs, when it is not the base timetable.
        {"PatternNote", 120, 3195, 2325, 330},
        // The fills and the year's plan, under Sunday's schedule box.
        {"Command6", 240, 6360, 1815, 375},
        {"Command7", 240, 6780, 1815, 375},
        {"Command8", 240, 7200, 1815, 375},
        {"Command9", 240, 7800, 1815, 375},
        {"Command10", 240, 8220, 1815, 375},
        // 引き継ぎ apart, under them: the coming weeks for the colleague who takes the class.
        {"CommandHandover", 240, 8820, 1815, 375},
    };

    // Weekday headers: Label1_0..5 are Monday to Saturday, Label1_6 is Sunday.
    constexpr std::array<int, 6> headerLefts{3360, 5040, 6840, 8640, 10440, 12240};
    for (int i = 0; i < 6; ++i)
        places.push_back({look::member("Label1", i), headerLefts[static_cast<std::size_t>(i)], 120, 495, 375});
    places.push_back({look::member("Label1", 6), 960, 3600, 495, 375});

    // Date labels: Label4_0 is Sunday, Label4_1..6 Monday to Saturday; Thursday's is taller.
    places.push_back({look::member("Label4", 0), 480, 4080, 1455, 375});
    constexpr std::array<int, 6> dateLefts{2760, 4440, 6360, 8160, 9960, 11760};
    for (int day = 1; day < WeekWindow::kDays; ++day)
        places.push_back({look::member("Label4", day), dateLefts[static_cast<std::size_t>(day - 1)], 480, 1455, day == 4 ? 495 : 375});

    // Holiday names: one line under each date's text, across the date label's width, down to the
    // top of the day's schedule box (960, Sunday's 4560). The date's ink ends 285 twips (19 px)
    // below its label's top; the 13 px left to the box hold one line of 9 points.
    constexpr int dateInk = 285;
    places.push_back({look::member("Holiday", 0), 480, 4080 + dateInk, 1455, 4560 - 4080 - dateInk});
    for (int day = 1; day < WeekWindow::kDays; ++day)
        places.push_back({look::member("Holiday", day), dateLefts[static_cast<std::size_t>(day - 1)], 480 + dateInk, 1455,
                          960 - 480 - dateInk});

    // Schedule boxes and the timetable grid.
    constexpr int columnLeft = 2520;
    constexpr int columnStep = 1800;
    constexpr int boxWidth = 1815;
    constexpr int gridTop = 2520;
    constexpr int rowStep = 1080;
    places.push_back({look::member("Text1", 0), 240, 4560, boxWidth, 1575});
    for (int day = 1; day < WeekWindow::kDays; ++day) {
        const int left = columnLeft + columnStep * (day - 1);
        places.push_back({look::member("Text1", day), left, 960, boxWidth, 1575});
        for (int period = 1; period <= kPeriods; ++period)
            places.push_back({look::member("Text3", (day - 1) * kPeriods + (period - 1)), left,
                              gridTop + rowStep * (period - 1), boxWidth, rowStep});
    }

    for (int period = 1; period <= kPeriods; ++period)
        places.push_back({QString::fromLatin1(kPeriodNumbers[static_cast<std::size_t>(period - 1)]), 2160,
                          2760 + rowStep * (period - 1), 375, period == 3 ? 495 : 615});
    return places;
}

QByteArray controlName(const char* name, int index) { return look::member(name, index).toLatin1(); }

} // namespace

WeekWindow::WeekWindow(diary::Diary diary, QWidget* parent)
    : look::DiaryWindow(palette::kSilver, kClientArea, true, parent),
      m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("週日程"));
    move(look::px(kScreenLeft), look::px(kScreenTop));
    buildControls();
    buildPlanControls();
    look::placeControls(this, windowLayout());
    arrangeTabOrder();
    setBoxesEditable(false);
    // The window opens on its calendar, first in the tab order, as the day window does.
    m_calendar->setFocus();

    connect(m_dayButton, &QPushButton::clicked, this, &WeekWindow::dayRequested);
    connect(m_monthButton, &QPushButton::clicked, this, &WeekWindow::monthRequested);
    connect(m_printButton, &QPushButton::clicked, this, [this] { printWeek(); });
    connect(m_tallyButton, &QPushButton::clicked, this, &WeekWindow::tallyRequested);
    connect(m_weekPlanButton, &QPushButton::clicked, this, &WeekWindow::weekPlanRequested);
    connect(this, &WeekWindow::weekPlanRequested, this, [this] { emit windowRequested(WindowId::WeekPlan); });
    connect(this, &WeekWindow::dayRequested, this, [this] { emit windowRequested(WindowId::Day); });
    connect(this, &WeekWindow::monthRequested, this, [this] { emit windowRequested(WindowId::Month); });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &WeekWindow::onSelectionChanged);
    // A press stores the shown week as it is; a move by the keyboard stores it as a change of
    // week, whose message says so.
    m_leaveGuard = new look::LeaveGuard(m_calendar, [this](look::LeaveGuard::Trigger trigger) {
        return storeShownWeek(trigger == look::LeaveGuard::Trigger::Press ? diary::Action::Store
                                                                          : diary::Action::StoreAndLoad);
    });

    // Typing after a press-store means the shown week is no longer stored as shown.
    const auto edited = [this] { m_leaveGuard->textsChanged(); };
    for (auto* box : m_scheduleBoxes)
        connect(box, &QPlainTextEdit::textChanged, this, edited);
    for (auto* box : m_periodBoxes)
        connect(box, &QPlainTextEdit::textChanged, this, edited);
    // What the teacher typed and did not store yet goes to the recovery journal.
    const auto settled = [this] {
        if (m_loaded)
            m_diary.noteUnsaved(shownWeek(), *m_loaded);
    };
    for (auto* box : m_scheduleBoxes)
        look::onTextSettled(box, this, settled);
    for (auto* box : m_periodBoxes)
        look::onTextSettled(box, this, settled);
}

void WeekWindow::buildControls()
{
    const QFont headerFont = look::gothic(18, true);
    const QFont dateFont = look::gothic(14.25, true);
    const QFont numberFont = look::gothic(24, true, true);
    const QColor& weekdayColor = palette::kOchre;
    const QColor& saturdayColor = palette::kTeal;
    const QColor& sundayColor = palette::kOrange;
    const QColor& dateColor = palette::kDarkTeal;
    const QColor& numberColor = palette::kPink;

    m_dayButton = look::makeButton(this, "Command1", QStringLiteral("日記"), palette::kSky);
    m_monthButton = look::makeButton(this, "Command2", QStringLiteral("月日程"), palette::kLightGreen);
    m_printButton = look::makeButton(this, "Command3", QStringLiteral("印刷"), palette::kPeach);
    m_tallyButton = look::makeButton(this, "Command4", QStringLiteral("時数"), palette::kPeach);
    m_printButton->setToolTip(QStringLiteral("この週の週案を印刷します（PDF にも保存できます）"));
    m_tallyButton->setToolTip(QStringLiteral("教科ごとの授業時数を数えます"));
    m_submitButton = look::makeButton(this, "CommandSubmit", QStringLiteral("提出"), palette::kPeach);
    m_submitButton->setToolTip(QStringLiteral("この週を保存して、週案の PDF を提出先のフォルダーに書き出します"));
    connect(m_submitButton, &QPushButton::clicked, this, [this] {
        if (storeShown())
            print::submitWeek(this, m_diary, m_shownDate.isValid() ? m_shownDate : date());
    });
    m_handoverButton = look::makeButton(this, "CommandHandover", QStringLiteral("引き継ぎ"), palette::kPeach);
    m_handoverButton->setToolTip(QStringLiteral("この週を保存して、この週からの週案・時間割・行事予定・時数を一つの PDF にします"));
    connect(m_handoverButton, &QPushButton::clicked, this, [this] { handOver(); });
    m_weekPlanButton = look::makeButton(this, "Command5", QStringLiteral("週案"), palette::kPeach);
    m_weekPlanButton->setToolTip(QStringLiteral("この週の教科と内容、めあて・反省を一枚で書きます"));
    const diary::SchoolYear& year = m_diary.year();
    m_calendar = look::makeMonthCalendar(this, "MonthView1", year.first(), year.last());
    look::setCalendarDate(m_calendar, year.first());

    const std::array<QString, kDays> headers{QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                             QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土"),
                                             QStringLiteral("日")};
    for (int i = 0; i < kDays; ++i) {
        const QColor& color = i == 6 ? sundayColor : i == 5 ? saturdayColor : weekdayColor;
        look::makeLabel(this, controlName("Label1", i).constData(), headers[static_cast<std::size_t>(i)], headerFont,
                        color);
    }
    for (int day = 0; day < kDays; ++day)
        m_dateLabels[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("Label4", day).constData(), {},
                                                                 dateFont, dateColor, Qt::AlignHCenter);
    for (int period = 1; period <= kPeriods; ++period)
        look::makeLabel(this, kPeriodNumbers[static_cast<std::size_t>(period - 1)], QString::number(period),
                        numberFont, numberColor);
    m_patternLabel = look::makeLabel(this, "PatternNote", {}, look::gothic(kHolidayPoints, true), palette::kNavy,
                                     Qt::AlignLeft | Qt::AlignVCenter);
    for (int day = 0; day < kDays; ++day) {
        m_holidayLabels[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("Holiday", day).constData(), {},
                                                                  look::gothic(kHolidayPoints), sundayColor);
        m_holidayLabels[static_cast<std::size_t>(day)]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }

    // Made in reading order, Sunday first, then each day's schedule and periods, so that the
    // Tab key walks down a day's column.
    m_scheduleBoxes[0] = look::makeTextBox(this, "Text1_0");
    for (int day = 1; day < kDays; ++day) {
        m_scheduleBoxes[static_cast<std::size_t>(day)] = look::makeTextBox(this, controlName("Text1", day).constData());
        for (int period = 1; period <= kPeriods; ++period) {
            const int index = (day - 1) * kPeriods + (period - 1);
            m_periodBoxes[static_cast<std::size_t>(index)] =
                look::makeTextBox(this, controlName("Text3", index).constData());
        }
    }
}

void WeekWindow::arrangeTabOrder()
{
    // The calendar first, then the boxes in reading order: Sunday's schedule under the calendar,
    // then each day's column from Monday to Saturday, its schedule and its periods; the buttons
    // last, so that a key typed at once goes to the calendar and Space leaves nothing.
    QList<QWidget*> order{m_calendar, m_scheduleBoxes[0]};
    for (int day = 1; day < kDays; ++day)
        for (int period = 0; period <= kPeriods; ++period)
            order << boxOf(day, period);
    order << m_dayButton << m_monthButton << m_printButton << m_tallyButton << m_weekPlanButton << m_submitButton
          << m_handoverButton << m_fillButton << m_copyButton << m_undoButton << m_timetableButton << m_calendarButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

bool WeekWindow::load(QDate dayWindowDate)
{
    showSchoolDays();
    look::setCalendarDate(m_calendar, dayWindowDate);
    showDates();
    if (loadWeek(m_calendar->selectedDate()))
        return true;
    returnToShownWeek();
    return false;
}

void WeekWindow::showDates()
{
    const QDate value = m_calendar->selectedDate();
    const QDate sunday = diary::sunday_of(value);
    for (int day = 0; day < kDays; ++day) {
        const QDate date = sunday.addDays(day);
        m_dateLabels[static_cast<std::size_t>(day)]->setText(
            QStringLiteral("%1月%2日").arg(diary::month_of(date)).arg(diary::day_of(date)));
    }
    showHolidays(sunday);
}

void WeekWindow::showHolidays(QDate sunday)
{
    for (int day = 0; day < kDays; ++day) {
        const std::optional<holidays::Holiday> holiday = holidays::holidayOf(sunday.addDays(day));
        QStringList names;
        if (holiday)
            names << holiday->name;
        const auto note = m_schoolDays.constFind(sunday.addDays(day));
        if (note != m_schoolDays.constEnd() && !note->text.isEmpty())
            names << note->text;
        look::setOneLineText(m_holidayLabels[static_cast<std::size_t>(day)], names.join(QLatin1Char(' ')));
    }
    showPattern(sunday);
}

void WeekWindow::showPattern(QDate sunday)
{
    // Each pattern the week's days run, with the days when it is not the whole week.
    QStringList patterns;
    QMap<QString, QStringList> days;
    for (int day = 1; day < kDays; ++day) {
        const auto note = m_schoolDays.constFind(sunday.addDays(day));
        if (note == m_schoolDays.constEnd() || note->pattern.isEmpty())
            continue;
        if (!days.contains(note->pattern))
            patterns << note->pattern;
        days[note->pattern] << plan::weekdayName(day);
    }
    QStringList shown;
    for (const QString& pattern : patterns)
        shown << (days[pattern].size() == kDays - 1 ? pattern
                                                    : QStringLiteral("%1（%2）").arg(pattern, days[pattern].join(QStringLiteral("・"))));
    look::setOneLineText(m_patternLabel, shown.isEmpty() ? QString() : QStringLiteral("日課：") + shown.join(QStringLiteral("、")));
}

bool WeekWindow::loadWeek(QDate shown)
{
    // Read everything first: a read that fails halfway must not leave a mix of two weeks.
    diary::WeekEntry week;
    if (!attempt(diary::Action::Load, [&] { week = m_diary.readWeek(shown); }))
        return false;

    // Boxes of days without a row are blank.
    for (auto* box : m_scheduleBoxes)
        box->setPlainText({});
    for (auto* box : m_periodBoxes)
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
    clearFill();
    m_loaded = shownWeek();
    m_leaveGuard->textsChanged();
    setBoxesEditable(true);
    showWeekInTitle();
    return true;
}

bool WeekWindow::storeWeek() { return storeShownWeek(diary::Action::Store); }

bool WeekWindow::storeShownWeek(diary::Action action)
{
    if (!m_shownDate.isValid())
        return true; // nothing read, nothing to store
    const diary::WeekEntry week = shownWeek();
    if (!attempt(action, [&] { m_diary.writeWeek(week, m_loaded ? &*m_loaded : nullptr); }))
        return false;
    m_loaded = week;
    untint();
    return true;
}

diary::WeekEntry WeekWindow::shownWeek() const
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

bool WeekWindow::reloadWeek()
{
    const QDate date = m_shownDate.isValid() ? m_shownDate : m_calendar->selectedDate();
    look::setCalendarDate(m_calendar, date);
    showDates();
    return loadWeek(date);
}

void WeekWindow::showWeekInTitle()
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

QPlainTextEdit* WeekWindow::boxOf(int day, int period) const
{
    return period == 0 ? m_scheduleBoxes.at(static_cast<std::size_t>(day))
                       : m_periodBoxes.at(static_cast<std::size_t>((day - 1) * kPeriods + (period - 1)));
}

QDate WeekWindow::date() const { return m_calendar->selectedDate(); }

void WeekWindow::onSelectionChanged()
{
    // Whatever moved the date, the shown week is stored before another is shown; a failed store
    // keeps the week the boxes hold (the teacher has been told).
    if (!m_leaveGuard->leaveShown()) {
        returnToShownWeek();
        return;
    }
    showDates();
    if (!loadWeek(m_calendar->selectedDate()))
        returnToShownWeek();
}

void WeekWindow::returnToShownWeek()
{
    if (!m_shownDate.isValid())
        return;
    look::setCalendarDate(m_calendar, m_shownDate);
    showDates();
}

void WeekWindow::setBoxesEditable(bool editable)
{
    const diary::WeekEntry shape = m_diary.weekShape(m_shownDate.isValid() ? m_shownDate : date());
    for (int day = 0; day < kDays; ++day) {
        const bool open = editable && shape.days[static_cast<std::size_t>(day)].kept;
        look::setTextBoxOpen(boxOf(day, 0), open);
        if (day == 0)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            look::setTextBoxOpen(boxOf(day, period), open);
    }
}

} // namespace corvelle::week

namespace corvelle::week {

bool WeekWindow::printWeek()
{
    if (!storeShown())
        return false;
    const QDate day = m_shownDate.isValid() ? m_shownDate : date();
    const PrintPreview preview = m_printPreview ? m_printPreview : PrintPreview(print::previewWeek);
    return preview(this, m_diary, day);
}

} // namespace corvelle::week

namespace corvelle::week {

bool WeekWindow::handOver()
{
    if (!storeShown())
        return false;
    // From the shown week's Monday, or the year's first day when the week begins before it.
    const QDate shown = m_shownDate.isValid() ? m_shownDate : date();
    const QDate from = std::max(diary::monday_of(shown), m_diary.year().first());
    return print::writeHandover(this, m_diary, from);
}

} // namespace corvelle::week
