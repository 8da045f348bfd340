#include "gui/day/daywindow.h"

#include "gui/day/restoreday.h"

#include "core/holidays/holidays.h"
#include "core/plan/schooldays.h"
#include "gui/look/calendar.h"
#include "gui/look/layout.h"
#include "gui/look/palette.h"
#include "gui/look/problems.h"
#include "gui/look/textbox.h"
#include "gui/look/units.h"
#include "gui/look/widgets.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <string_view>

namespace corvelle::day {

namespace {

// The window's layout in twips, from the top-left corner of the client area.
look::Layout windowLayout()
{
    look::Layout places{
        {"Command1", 240, 0, 1215, 375},
        {"Command2", 1440, 0, 1215, 375},
        {"Command3", 2640, 0, 1215, 375},
        {"Command5", 8280, 0, 1215, 375},
        // The school year in use, and the way to another: beside 終了, where the top row has room.
        {"YearButton", 7080, 0, 1215, 375},
        {"MonthView1", 240, 720, 2325, 2160},
        // What falls on the shown day (a holiday, the school calendar's 休業日 or 行事, its
        // 日課), under the calendar.
        {"DayNote", 240, 2910, 2325, 330},
        {"Label1", 600, 3360, 1695, 375},
        {"Text1", 360, 3720, 2175, 1935},
        {"Label2_0", 720, 6480, 1455, 375},
        {"Text2", 360, 6840, 2175, 1695},
        {"Shape1", 3480, 480, 1455, 495},
        {"Label4", 3720, 600, 1215, 375},
        {"Shape2", 5760, 480, 1935, 495},
        {"Label5", 6120, 600, 1335, 375},
        // Period numbers, one beside each period's row; the "3" belongs to the Label2 array.
        {"Label3_0", 2760, 1320, 375, 615},
        {"Label3_1", 2760, 2400, 375, 615},
        {"Label2_1", 2760, 3480, 375, 495},
        {"Label3_2", 2760, 4560, 375, 615},
        {"Label3_3", 2760, 5640, 375, 615},
        {"Label3_4", 2760, 6720, 375, 615},
        {"Label3_5", 2760, 7800, 375, 615},
        {"Label6", 120, 8880, 735, 615},
        {"Text5", 960, 8760, 7815, 855},
    };
    look::addArray(places, "Text3", DayWindow::kPeriods, {{}, 3240, 1080, 1815, 1095}, 0, 1080);
    look::addArray(places, "Text4", DayWindow::kPeriods, {{}, 5040, 1080, 3735, 1095}, 0, 1080);
    return places;
}

// The window's place on the screen, in twips.
constexpr int kScreenLeft = 2100;
constexpr int kScreenTop = 690;

using palette::kPink;
using palette::kNavy;

// A filled rectangle painted behind a heading.
class Shape : public QWidget {
public:
    Shape(QWidget* parent, const char* name, const QColor& fill, bool rounded, bool border)
        : QWidget(parent), m_fill(fill), m_rounded(rounded), m_border(border)
    {
        setObjectName(QString::fromLatin1(name));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, m_rounded);
        painter.setPen(m_border ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
        painter.setBrush(m_fill);
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_rounded) {
            const qreal radius = std::min(area.width(), area.height()) / 4;
            painter.drawRoundedRect(area, radius, radius);
        } else {
            painter.drawRect(area);
        }
    }

private:
    QColor m_fill;
    bool m_rounded;
    bool m_border;
};

} // namespace

DayWindow::DayWindow(diary::Diary diary, QWidget* parent)
    : look::DiaryWindow(palette::kCream, kClientArea, false, parent),
      m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Corvelle"));
    // Close box and minimize, no maximize: the layout is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    move(look::px(kScreenLeft), look::px(kScreenTop));

    buildControls();
    look::placeControls(this, windowLayout());
    arrangeTabOrder();
    // The calendar is first in the tab order and takes the focus when the window opens.
    m_calendar->setFocus();

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { changeToPickedDay(); });
    connect(m_weekButton, &QPushButton::clicked, this, &DayWindow::weekRequested);
    connect(m_monthButton, &QPushButton::clicked, this, &DayWindow::monthRequested);
    connect(this, &DayWindow::weekRequested, this, [this] { emit windowRequested(WindowId::Week); });
    connect(this, &DayWindow::monthRequested, this, [this] { emit windowRequested(WindowId::Month); });
    connect(m_statisticsButton, &QPushButton::clicked, this, &DayWindow::statisticsRequested);
    connect(m_exitButton, &QPushButton::clicked, this, &DayWindow::exitRequested);
    connect(m_yearButton, &QPushButton::clicked, this, &DayWindow::yearRequested);

    // What the teacher typed and did not store yet goes to the recovery journal.
    const auto settled = [this] {
        if (m_shownDay && m_loaded)
            m_diary.noteUnsaved(*m_shownDay, shownTexts(), *m_loaded);
    };
    for (QPlainTextEdit* box : {m_scheduleBox, m_attendanceBox, m_impressionsBox})
        look::onTextSettled(box, this, settled);
    for (std::size_t i = 0; i < m_subjectBoxes.size(); ++i) {
        look::onTextSettled(m_subjectBoxes[i], this, settled);
        look::onTextSettled(m_contentBoxes[i], this, settled);
    }
    // 以前の内容に戻す in every box's context menu.
    for (QPlainTextEdit* box : {m_scheduleBox, m_attendanceBox, m_impressionsBox})
        addRestoreAction(box, [this] { restoreFromBackup(); });
    for (std::size_t i = 0; i < m_subjectBoxes.size(); ++i) {
        addRestoreAction(m_subjectBoxes[i], [this] { restoreFromBackup(); });
        addRestoreAction(m_contentBoxes[i], [this] { restoreFromBackup(); });
    }
}

void DayWindow::buildControls()
{
    m_weekButton = look::makeButton(this, "Command1", QStringLiteral("週日程"), palette::kMint);
    m_monthButton = look::makeButton(this, "Command2", QStringLiteral("月日程"), palette::kSky);
    m_statisticsButton = look::makeButton(this, "Command3", QStringLiteral("統計"), palette::kPaleBlue);
    m_exitButton = look::makeButton(this, "Command5", QStringLiteral("終了"), palette::kPeach);
    m_yearButton = look::makeButton(this, "YearButton", m_diary.year().caption(), palette::kPeach);
    m_yearButton->setToolTip(QStringLiteral("ほかの年度の日記に切り替えます"));

    const diary::SchoolYear& year = m_diary.year();
    m_calendar = look::makeMonthCalendar(this, "MonthView1", year.first(), year.last());

    m_dayNote = look::makeLabel(this, "DayNote", {}, look::gothic(9, true), palette::kDayNameText,
                                Qt::AlignHCenter | Qt::AlignVCenter);

    const QFont heading = look::gothic(14.25, true);
    look::makeLabel(this, "Label1", QStringLiteral("今日の予定"), heading, kPink);
    m_scheduleBox = look::makeTextBox(this, "Text1");

    look::makeLabel(this, "Label2_0", QStringLiteral("出欠記録"), heading, kPink);
    m_attendanceBox = look::makeTextBox(this, "Text2");
    m_attendanceBox->setFrameShape(QFrame::NoFrame);

    new Shape(this, "Shape1", kPink, true, false);
    look::makeLabel(this, "Label4", QStringLiteral("時間割"), heading, kNavy);
    new Shape(this, "Shape2", kPink, false, true);
    look::makeLabel(this, "Label5", QStringLiteral("授業内容"), heading, kNavy);

    const QFont subjectFont = look::gothic(12);
    for (int i = 0; i < kPeriods; ++i) {
        const auto at = static_cast<std::size_t>(i);
        m_subjectBoxes[at] = look::makeTextBox(this, look::member("Text3", i).toLatin1().constData(), &subjectFont, &kNavy);
        m_contentBoxes[at] = look::makeTextBox(this, look::member("Text4", i).toLatin1().constData());
    }

    struct PeriodNumber {
        const char* name;
        const char* caption;
    };
    static constexpr PeriodNumber kPeriodNumbers[] = {
        {"Label3_0", "1"}, {"Label3_1", "2"}, {"Label2_1", "3"}, {"Label3_2", "4"},
        {"Label3_3", "5"}, {"Label3_4", "6"}, {"Label3_5", "7"},
    };
    const QFont numberFont = look::gothic(24, true, true);
    for (const auto& number : kPeriodNumbers)
        look::makeLabel(this, number.name, QString::fromLatin1(number.caption), numberFont, kPink);

    QLabel* impressionsHeading = look::makeLabel(this, "Label6", QStringLiteral("感想・記録"), look::gothic(14.25), kPink);
    impressionsHeading->setWordWrap(true);
    m_impressionsBox = look::makeTextBox(this, "Text5");
    m_impressionsBox->setFrameShape(QFrame::NoFrame);
}

void DayWindow::arrangeTabOrder()
{
    QList<QWidget*> order{m_calendar, m_scheduleBox, m_attendanceBox};
    for (auto* box : m_subjectBoxes)
        order << box;
    order << m_impressionsBox;
    for (auto* box : m_contentBoxes)
        order << box;
    order << m_weekButton << m_monthButton << m_statisticsButton << m_yearButton << m_exitButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QDate DayWindow::date() const { return m_calendar->selectedDate(); }

bool DayWindow::load(QDate today)
{
    look::setSchoolDays(m_calendar, plan::knownSchoolDays(m_diary)); // read by the start or the plan windows
    look::setCalendarDate(m_calendar, today);
    m_opening = true;
    const bool loaded = loadDay(m_calendar->selectedDate());
    m_opening = false;
    return loaded;
}

bool DayWindow::changeDiary(diary::Diary diary, QDate date)
{
    m_diary = std::move(diary);
    const diary::SchoolYear& year = m_diary.year();
    {
        const QSignalBlocker blocker(m_calendar);
        m_calendar->setDateRange(year.first(), year.last());
    }
    m_yearButton->setText(year.caption());
    // No day of the new year is shown until it has been read.
    m_shownDay.reset();
    m_loaded.reset();
    setWindowTitle(QStringLiteral("Corvelle"));
    look::setCalendarDate(m_calendar, date);
    return loadDay(m_calendar->selectedDate());
}

bool DayWindow::loadDay(QDate date)
{
    if (!m_diary.year().contains(date)) {
        qWarning("DayWindow: %s is not a day of the school year", qPrintable(date.toString(Qt::ISODate)));
        return false;
    }
    DayTexts texts;
    if (!attempt(m_opening ? diary::Action::Open : diary::Action::Load, [&] { texts = m_diary.readDay(date); }))
        return false;
    recordShownDay(date);
    showOnCalendar(date);
    showTexts(texts);
    m_loaded = shownTexts();
    return true;
}

bool DayWindow::changeToPickedDay()
{
    const std::optional<QDate> old = m_shownDay;
    const QDate next = m_calendar->selectedDate();
    if (!old) {
        // No day is shown yet, so the boxes belong to no row: nothing to store.
        return loadDay(next);
    }

    DayTexts texts;
    const DayTexts shown = shownTexts();
    if (!attempt(diary::Action::StoreAndLoad, [&] {
            texts = m_diary.writeDayThenRead(*old, shown, next, m_loaded ? &*m_loaded : nullptr);
        })) {
        // Whether or not the old day reached the file, the boxes still hold it: keep the
        // calendar and the shown day on it, so the next store goes to its row and nowhere else.
        showOnCalendar(*old);
        return false;
    }
    recordShownDay(next);
    showTexts(texts);
    m_loaded = shownTexts();
    return true;
}

bool DayWindow::storeShownDay()
{
    const std::optional<QDate> shown = m_shownDay;
    if (!shown)
        return true; // nothing was loaded, so nothing typed belongs to a day
    const DayTexts texts = shownTexts();
    if (!attempt(diary::Action::Store, [&] { m_diary.writeDay(*shown, texts, m_loaded ? &*m_loaded : nullptr); }))
        return false;
    m_loaded = texts;
    return true;
}

void DayWindow::restoreFromBackup()
{
    if (!m_shownDay)
        return;
    const DayTexts shown = shownTexts();
    const QList<diary::DayBackup> backups = diary::backupsOfDay(m_diary.store(), m_diary.year(), *m_shownDay, shown);
    if (backups.isEmpty()) {
        look::reportProblem(this, QStringLiteral("%1 の内容がいまと違う控えは、backup フォルダーにありません。")
                                      .arg(diary::dayCaption(*m_shownDay)));
        return;
    }
    const std::optional<qsizetype> chosen = chooseBackup(this, *m_shownDay, backups, shown);
    if (!chosen)
        return;
    const DayTexts& copy = backups[*chosen].day;
    restoreIntoBox(m_scheduleBox, copy.schedule);
    for (std::size_t i = 0; i < copy.subjects.size(); ++i) {
        restoreIntoBox(m_subjectBoxes[i], copy.subjects[i]);
        restoreIntoBox(m_contentBoxes[i], copy.contents[i]);
    }
    restoreIntoBox(m_impressionsBox, copy.impressions);
    restoreIntoBox(m_attendanceBox, copy.attendance);
}

bool DayWindow::reloadShownDay()
{
    const std::optional<QDate> shown = m_shownDay;
    return loadDay(shown ? *shown : m_calendar->selectedDate());
}

DayWindow::DayTexts DayWindow::shownTexts() const
{
    DayTexts texts;
    texts.schedule = m_scheduleBox->toPlainText();
    for (std::size_t i = 0; i < texts.subjects.size(); ++i) {
        texts.subjects[i] = m_subjectBoxes[i]->toPlainText();
        texts.contents[i] = m_contentBoxes[i]->toPlainText();
    }
    texts.impressions = m_impressionsBox->toPlainText();
    texts.attendance = m_attendanceBox->toPlainText();
    return texts;
}

void DayWindow::showTexts(const DayTexts& texts)
{
    m_scheduleBox->setPlainText(texts.schedule);
    for (std::size_t i = 0; i < texts.subjects.size(); ++i) {
        m_subjectBoxes[i]->setPlainText(texts.subjects[i]);
        m_contentBoxes[i]->setPlainText(texts.contents[i]);
    }
    m_impressionsBox->setPlainText(texts.impressions);
    m_attendanceBox->setPlainText(texts.attendance);
}

void DayWindow::recordShownDay(QDate date)
{
    m_shownDay = date;
    setWindowTitle(QStringLiteral("Corvelle — %1 %2").arg(m_diary.year().caption(), diary::dayCaption(date)));
    showDayNote(date);
}

void DayWindow::showDayNote(QDate date)
{
    QStringList names;
    if (const std::optional<holidays::Holiday> holiday = holidays::holidayOf(date))
        names << holiday->name;
    const plan::SchoolDayNotes& notes = plan::knownSchoolDays(m_diary);
    if (const auto note = notes.constFind(date); note != notes.constEnd()) {
        if (!note->text.isEmpty())
            names << note->text;
        if (!note->pattern.isEmpty())
            names << QStringLiteral("日課：%1").arg(note->pattern);
    }
    look::setOneLineText(m_dayNote, names.join(QLatin1Char(' ')));
}

void DayWindow::showOnCalendar(QDate date)
{
    if (m_calendar->selectedDate() != date)
        look::setCalendarDate(m_calendar, date);
}

bool DayWindow::pickDate(QDate date)
{
    m_calendar->setSelectedDate(date);
    return m_calendar->selectedDate() == date;
}

void DayWindow::showSchoolDays()
{
    look::setSchoolDays(m_calendar, plan::schoolDaysOf(m_diary));
}

QPlainTextEdit* DayWindow::boxOf(diary::Field field) const
{
    switch (field) {
    case diary::Field::Schedule: return m_scheduleBox;
    case diary::Field::Attendance: return m_attendanceBox;
    case diary::Field::Impressions: return m_impressionsBox;
    default: break;
    }
    const int period = diary::periodOf(field);
    if (period < 1)
        return nullptr;
    const auto at = static_cast<std::size_t>(period - 1);
    return field <= diary::Field::Subject7 ? m_subjectBoxes.at(at) : m_contentBoxes.at(at);
}

} // namespace corvelle::day
