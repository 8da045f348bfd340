#pragma once

// The week window: one calendar week, Sunday to Saturday, with each day's schedule and the
// subjects of periods 1 to 7 for Monday to Saturday, beside a month calendar that picks the week.

#include "core/diary/diary.h"
#include "core/diary/failure.h"
#include "gui/look/calendar.h"
#include "gui/look/diarywindow.h"

#include <QColor>
#include <QDate>

#include <array>
#include <set>
#include <optional>
#include <functional>
#include <utility>
#include <vector>

class QCalendarWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvelle::look {
class LeaveGuard;
}

namespace corvelle::week {

class WeekWindow : public look::DiaryWindow {
    Q_OBJECT
public:
    static constexpr int kDays = 7;        // Sunday (0) to Saturday (6)
    static constexpr int kPeriodBoxes = 42; // Monday's periods 1..7 are 0..6, Tuesday's 7..13, …
    static constexpr double kHolidayPoints = 9; // the holiday names under the dates
    static constexpr look::ClientArea kClientArea{14445, 10395};

    explicit WeekWindow(diary::Diary diary, QWidget* parent = nullptr);

    // The window's load: the calendar takes the day window's date (without counting as the
    // teacher's pick) and the week containing it is labelled and read. False: the read failed
    // and the teacher was told.
    bool load(QDate dayWindowDate) override;

    // Reads the week containing `date` into the boxes, as one workbook access. On a failure the
    // boxes keep their texts. Days before the year's first day stay blank and read-only: they
    // are never read or stored.
    bool loadWeek(QDate date);
    // Stores the shown week (the one last read, whatever the calendar shows meanwhile), as one
    // workbook access ending in a save.
    bool storeWeek();
    // Reads the shown week again, e.g. after another window stored some of its days.
    bool reloadWeek();

    // The calendar's selected date.
    QDate date() const override;

    bool storeShown() override { return storeWeek(); }
    bool reloadShown() override { return reloadWeek(); }
    QString windowName() const override { return QStringLiteral("週日程の画面"); }

    // What 印刷 opens once the shown week is stored: the print preview of the week plan. Tests
    // replace it so that no dialog blocks them.
    using PrintPreview = std::function<bool(QWidget* parent, const diary::Diary& diary, QDate anyDay)>;
    void setPrintPreview(PrintPreview preview) { m_printPreview = std::move(preview); }
    // 印刷: stores the shown week, then previews its week plan, so that it shows what the window
    // shows. Nothing is printed when the store fails.
    bool printWeek();
    // 引き継ぎ: stores the shown week, then writes the hand-over pack from its Monday
    // (gui/print/handover.h). Nothing is written when the store fails.
    bool handOver();
    // 時間割から: each empty period box of the shown week's school days gets what the year's
    // timetable and calendar put there. 前週をコピー: each empty period box gets the subject of
    // the same day and period a week before. A box holding anything is never overwritten; the
    // boxes filled are tinted until the week is stored, and 元に戻す empties them again (those
    // still holding what the fill put there) while the week is shown. Give the boxes filled;
    // nothing (and the teacher told) when the plan or the week before could not be read.
    std::optional<int> fillFromTimetable();
    std::optional<int> copyPreviousWeek();
    void undoFill();
    // Whether period box `index` holds what a fill put there and is not stored yet.
    bool isTinted(int index) const { return m_tinted.count(index) > 0; }
    // What 時間割 and 行事予定 open once the shown week is stored: the year's plan windows
    // (modal), given by the shell, which knows them; without them the buttons open nothing.
    using PlanWindow = std::function<void(QWidget* parent, const diary::Diary& diary)>;
    void setPlanWindows(PlanWindow timetable, PlanWindow calendar)
    {
        m_timetableWindow = std::move(timetable);
        m_calendarWindow = std::move(calendar);
    }

signals:
    void dayRequested();
    void monthRequested();
    // 時数: the lesson-hour window (the shell stores this window first).
    void tallyRequested();
    // 週案: the 週案 view of the shown week.
    void weekPlanRequested();

private:
    void buildControls();
    void buildPlanControls();
    // Puts `texts` (period box index -> subject) into the boxes as one fill.
    int applyFill(const std::vector<std::pair<int, QString>>& texts);
    void clearFill();
    void untint();
    void openPlanWindow(const PlanWindow& window);
    // The school calendar's 休業日 and 行事 on the calendar and under the dates.
    void showSchoolDays();
    void arrangeTabOrder();
    // Captions of the seven date labels for the week of the calendar's date.
    void showDates();
    // Names the holidays of the week beginning on `sunday` under their dates (Holiday_0 … 6),
    // with what the school calendar puts on those days.
    void showHolidays(QDate sunday);
    // Names the 日課 patterns the week beginning on `sunday` runs when it is not the base
    // timetable (「日課：短縮日課」, with the days when not all of Monday to Saturday do), under
    // the calendar (PatternNote); else nothing.
    void showPattern(QDate sunday);
    void onSelectionChanged();
    bool storeShownWeek(diary::Action action);
    void showWeekInTitle();
    // Puts the calendar and the labels back on the week the boxes hold.
    void returnToShownWeek();
    // Boxes of the kept days of the shown week take input; all others are read-only.
    void setBoxesEditable(bool editable);
    // The schedule box of a day (period 0) or the box of one of its periods (1..7).
    QPlainTextEdit* boxOf(int day, int period) const;

    // The week as the boxes show it.
    diary::WeekEntry shownWeek() const;

    diary::Diary m_diary;
    // The texts the boxes held when the shown week was loaded or last stored: a box still
    // holding its text is not written.
    std::optional<diary::WeekEntry> m_loaded;
    QPushButton* m_dayButton = nullptr;
    QPushButton* m_monthButton = nullptr;
    QPushButton* m_printButton = nullptr;
    QPushButton* m_tallyButton = nullptr;
    QPushButton* m_weekPlanButton = nullptr;
    QPushButton* m_submitButton = nullptr;
    QPushButton* m_handoverButton = nullptr;
    PrintPreview m_printPreview;
    QPushButton* m_fillButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_undoButton = nullptr;
    QPushButton* m_timetableButton = nullptr;
    QPushButton* m_calendarButton = nullptr;
    PlanWindow m_timetableWindow;
    PlanWindow m_calendarWindow;
    // The last fill: the boxes it wrote and what it put there, for 元に戻す.
    std::vector<std::pair<int, QString>> m_lastFill;
    std::set<int> m_tinted;
    QColor m_plainBase; // a box's background without the tint
    plan::SchoolDayNotes m_schoolDays;
    QCalendarWidget* m_calendar = nullptr;
    std::array<QLabel*, kDays> m_dateLabels{};
    std::array<QLabel*, kDays> m_holidayLabels{};
    QLabel* m_patternLabel = nullptr;
    std::array<QPlainTextEdit*, kDays> m_scheduleBoxes{};
    std::array<QPlainTextEdit*, kPeriodBoxes> m_periodBoxes{};

    // The date whose week the boxes hold; invalid until a read has succeeded, and then nothing
    // may be stored (blank boxes would overwrite the teacher's diary).
    QDate m_shownDate;
    // Stores the shown week before the calendar moves away from it.
    look::LeaveGuard* m_leaveGuard = nullptr;
};

} // namespace corvelle::week
