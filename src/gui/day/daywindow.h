#pragma once

// The day window: a month calendar to choose a day, and that day's diary in seventeen boxes
// (schedule, subject and lesson content of seven periods, impressions, attendance).
//
// The window records which day the boxes show (its title names it). Whatever happens to the
// workbook, that day, the calendar's date and the boxes always describe the same day, so the
// boxes are only ever written into that day's row.

#include "core/diary/diary.h"
#include "core/diary/failure.h"
#include "core/diary/search.h"
#include "gui/look/diarywindow.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QCalendarWidget;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvelle::day {

class DayWindow : public look::DiaryWindow {
    Q_OBJECT
public:
    static constexpr int kPeriods = diary::column::kPeriods;
    static constexpr look::ClientArea kClientArea{9570, 9705};

    explicit DayWindow(diary::Diary diary, QWidget* parent = nullptr);

    const diary::Diary& diary() const { return m_diary; }
    // Another school year is now in use (the shown day was stored before): the calendar takes
    // its days and the window loads `date`, kept within the year.
    bool changeDiary(diary::Diary diary, QDate date);

    // The window's load: puts the calendar on `today` (kept within the school year by the
    // calendar's limits) and loads that day. False when the row could not be read; the teacher
    // has been told and the boxes are untouched.
    bool load(QDate today) override;

    // Loads `date`, a day of the school year, into the boxes, puts the calendar on it and
    // records it as the shown day. Nothing changes unless the whole row was read.
    bool loadDay(QDate date);

    // Stores the boxes into the row of the shown day (one access). For leaving the window or
    // ending the program.
    bool storeShownDay();

    // Loads the row of the shown day again, e.g. after another window wrote it.
    bool reloadShownDay();

    // The calendar's selected date.
    QDate date() const override;

    // 以前の内容に戻す (the boxes' context menu): the copies in backup/ whose shown day differs
    // from the boxes, one chosen, its fields put into the boxes as edits Ctrl+Z takes back. Not
    // stored until the window stores.
    void restoreFromBackup();

    bool storeShown() override { return storeShownDay(); }
    bool reloadShown() override { return reloadShownDay(); }
    QString windowName() const override { return QStringLiteral("日記の画面"); }

    // The box that shows `field` of the day (a week's field has none here): 検索 selects a match
    // in it.
    QPlainTextEdit* boxOf(diary::Field field) const;
    // Moves the calendar to `date` as the teacher's pick does: the shown day is stored and
    // `date` loaded. False when the window stays on the day it showed (the teacher was told).
    bool pickDate(QDate date);
    // Shows the school calendar of the diary on the calendar, read once per workbook (the day's
    // own load only shows what is known already, so that it reads nothing but its row).
    void showSchoolDays();

signals:
    void weekRequested();
    void monthRequested();
    void statisticsRequested();
    void exitRequested();
    void yearRequested();

private:
    using DayTexts = diary::DayEntry;

    void buildControls();
    void arrangeTabOrder();

    DayTexts shownTexts() const;
    void showTexts(const DayTexts& texts);
    // The calendar moved to another day: stores the boxes into the row of the shown day, saves,
    // then loads the calendar's day — one access. On failure the boxes keep their texts and the
    // calendar goes back to the day they show.
    bool changeToPickedDay();
    // Records the day the boxes now show, in m_shownDay and the window's title.
    void recordShownDay(QDate date);
    void showDayNote(QDate date);
    // Puts the calendar on a day without it counting as the teacher's pick.
    void showOnCalendar(QDate date);

    diary::Diary m_diary;
    // The texts the boxes held when the shown day was loaded or last stored: a box still
    // holding its text is not written.
    std::optional<DayTexts> m_loaded;
    // The day the boxes show; empty until a day has been read.
    std::optional<QDate> m_shownDay;
    // True while the window's load runs: a failure then ends the program.
    bool m_opening = false;

    QPushButton* m_weekButton = nullptr;
    QPushButton* m_monthButton = nullptr;
    QPushButton* m_statisticsButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QPushButton* m_yearButton = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_dayNote = nullptr;
    QPlainTextEdit* m_scheduleBox = nullptr;
    QPlainTextEdit* m_attendanceBox = nullptr;
    std::array<QPlainTextEdit*, kPeriods> m_subjectBoxes{};
    std::array<QPlainTextEdit*, kPeriods> m_contentBoxes{};
    QPlainTextEdit* m_impressionsBox = nullptr;
};

} // namespace corvelle::day
