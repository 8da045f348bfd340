#pragma once

// The day window: a month calendar to choose a day, and that day's diary in seventeen boxes
// (schedule, subject and lesson content of seven periods, impressions, attendance).
//
// The caption of the hidden label Label7 records which day the boxes show. Whatever happens to
// the workbook, Label7, the calendar's date and the boxes always describe the same day, so the
// boxes are only ever written into that day's row.

#include "core/diary/diary.h"
#include "core/diary/failure.h"
#include "gui/look/diarywindow.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QCalendarWidget;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvelle::day {

class Form1 : public look::DiaryWindow {
    Q_OBJECT
public:
    static constexpr int kPeriods = diary::column::kPeriods;

    explicit Form1(diary::Diary diary, QWidget* parent = nullptr);

    const diary::Diary& diary() const { return m_diary; }
    // Another school year is now in use (the shown day was stored before): the calendar takes
    // its days and the window loads `date`, kept within the year.
    bool changeDiary(diary::Diary diary, QDate date);

    // The window's load: puts the calendar on `today` (kept within the school year by the
    // calendar's limits) and loads that day. False when the row could not be read; the teacher
    // has been told and the boxes are untouched.
    bool load(QDate today) override;

    // Loads day `Hizuke` of the school year into the boxes and records it in Label7. Nothing
    // changes unless the whole row was read.
    bool start_data(const std::int16_t& Hizuke);

    // The calendar moved to another day: stores the boxes into the row of the day in Label7,
    // saves, then loads the calendar's day — one access. On failure the boxes keep their texts
    // and the calendar goes back to the day they show.
    bool data_change();

    // Stores the boxes into the row of the day in Label7 (one access). For leaving the window
    // or ending the program.
    bool storeShownDay();

    // Loads the row of the day in Label7 again, e.g. after another window wrote it.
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

    // For tests and the shell.
    QCalendarWidget* monthView1() const { return m_calendar; }
    QLabel* label7() const { return m_shownDayLabel; }
    // Under the calendar: what falls on the shown day (its holiday, the school calendar's
    // 休業日, 行事 or 短縮, the 日課 it runs), else empty.
    QLabel* dayNote() const { return m_dayNote; }
    QPlainTextEdit* text1() const { return m_scheduleBox; }
    QPlainTextEdit* text2() const { return m_attendanceBox; }
    QPlainTextEdit* text3(int i) const { return m_subjectBoxes.at(static_cast<std::size_t>(i)); }
    QPlainTextEdit* text4(int i) const { return m_contentBoxes.at(static_cast<std::size_t>(i)); }
    QPlainTextEdit* text5() const { return m_impressionsBox; }
    QPushButton* command1() const { return m_weekButton; }
    QPushButton* command2() const { return m_monthButton; }
    QPushButton* command3() const { return m_statisticsButton; }
    QPushButton* command5() const { return m_exitButton; }
    QPushButton* yearButton() const { return m_yearButton; }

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
    // Loads `date` (a day of the school year) into the boxes and records it in Label7.
    bool loadDay(QDate date);
    // Records the day the boxes now show, in m_shownDay and in Label7's caption (its day index).
    void recordShownDay(QDate date);
    void showDayNote(QDate date);
    // Puts the calendar on a day without it counting as the teacher's pick.
    void showOnCalendar(QDate date);

    diary::Diary m_diary;
    // The texts the boxes held when the shown day was loaded or last stored: a box still
    // holding its text is not written.
    std::optional<DayTexts> m_loaded;
    // The day the boxes show, recorded in Label7; empty until a day has been read.
    std::optional<QDate> m_shownDay;
    // True while the window's load runs: a failure then ends the program.
    bool m_opening = false;

    QPushButton* m_weekButton = nullptr;
    QPushButton* m_monthButton = nullptr;
    QPushButton* m_statisticsButton = nullptr;
    QPushButton* m_exitButton = nullptr;
    QPushButton* m_yearButton = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_shownDayLabel = nullptr;
    QLabel* m_dayNote = nullptr;
    QPlainTextEdit* m_scheduleBox = nullptr;
    QPlainTextEdit* m_attendanceBox = nullptr;
    std::array<QPlainTextEdit*, kPeriods> m_subjectBoxes{};
    std::array<QPlainTextEdit*, kPeriods> m_contentBoxes{};
    QPlainTextEdit* m_impressionsBox = nullptr;
};

} // namespace corvelle::day
