#pragma once

// The month window: one month of the school year as a grid of 37 day cells, each holding that
// day's schedule, beside three month calendars for the month before, the shown month and the
// month after. A pick in the left or right calendar moves the grid to the picked month.

#include "core/diary/diary.h"
#include "core/diary/failure.h"
#include "gui/look/diarywindow.h"

#include <QDate>

#include <array>
#include <functional>
#include <optional>

class QCalendarWidget;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvelle::look {
class LeaveGuard;
}

namespace corvelle::month {

class MonthWindow : public look::DiaryWindow {
    Q_OBJECT
public:
    static constexpr int kCells = 37;   // five full weeks and Sunday and Monday of a sixth
    static constexpr int kWeekdays = 7; // Sunday .. Saturday
    static constexpr int kCalendars = 3; // month before, shown month, month after
    static constexpr double kHolidayPoints = 9; // the holiday names beside the day numbers
    static constexpr look::ClientArea kClientArea{13845, 10530};

    explicit MonthWindow(diary::Diary diary, QWidget* parent = nullptr);

    // The window's load: shows the month of the day window's date and sets the calendars to
    // that day. False when the month could not be read (the teacher was told; the calendars are
    // set all the same, so that reloadMonth() can try again).
    bool load(QDate dayWindowDate) override;

    // Lays out the grid for the month of `date` and reads each day's schedule into it. The
    // workbook is read completely before any cell changes: on failure the grid stays exactly as
    // it was. A month outside the school year is refused (false) without touching the workbook.
    bool loadMonth(QDate date);

    // Writes every day cell of the month the grid shows into the workbook and saves. The month
    // is the one last loaded, whatever date the middle calendar holds. Nothing loaded yet:
    // nothing to store (true). On failure the cells keep their texts.
    bool storeMonth();

    // Sets the three calendars to the day of `date` in the month before, in its month and in
    // the month after, without raising their selection signals. A day the month lacks becomes
    // its last day; a date outside a calendar's limits becomes the nearest date within them.
    void showOnCalendars(QDate date);

    // Reads the shown month again from the workbook (when no month could be loaded yet, the
    // month of the middle calendar). Edits not stored are replaced.
    bool reloadMonth();

    // The middle calendar's date.
    QDate date() const override;

    bool storeShown() override { return storeMonth(); }
    bool reloadShown() override { return reloadMonth(); }
    QString windowName() const override { return QStringLiteral("月日程の画面"); }

    // What 印刷 opens once the shown month is stored: the print preview of the month. Tests
    // replace it so that no dialog blocks them.
    using PrintPreview = std::function<bool(QWidget* parent, const diary::Diary& diary, QDate first)>;
    void setPrintPreview(PrintPreview preview) { m_printPreview = std::move(preview); }
    // 印刷: stores the shown month, then previews it. Nothing is printed when the store fails.
    bool printMonth();
    // Names the holiday of a cell (empty: none) beside its day number (Holiday_<cell>): the
    // number steps to the left of its place, in the holiday colour, and the name follows it on
    // one line.
    void showHolidayName(int cell, const QString& name);

signals:
    void dayRequested();
    void weekRequested();

private:
    enum Calendar { kBefore = 0, kShown = 1, kAfter = 2 };

    void buildControls();
    QCalendarWidget* calendarAt(int index) const { return m_calendars.at(static_cast<std::size_t>(index)); }
    // Names the holidays of the month beginning on `first` beside their day numbers.
    void showHolidays(QDate first);
    void onSideSelection(int index);
    void onShownSelection();
    void rememberSideDates();
    void putSideDateBack(int index);
    // The dates each calendar accepts: the left one begins and ends a month early (it shows the
    // month before the grid's), the right one ends a month late.
    std::pair<QDate, QDate> calendarLimits(int index) const;

    // The month as the grid shows it.
    diary::MonthEntry shownMonth() const;

    diary::Diary m_diary;
    // The texts the cells held when the shown month was loaded or last stored: a cell still
    // holding its text is not written.
    std::optional<diary::MonthEntry> m_loaded;
    // The first day of the month the grid shows; empty until a month has been loaded.
    std::optional<QDate> m_shownMonth;
    // Store the shown month before a side calendar moves away from it (none for the middle one,
    // which only shows the month).
    std::array<look::LeaveGuard*, kCalendars> m_leaveGuards{};
    // The side calendars' settled dates, to put one back when a move fails.
    std::array<QDate, kCalendars> m_sideDates{};

    QPushButton* m_dayButton = nullptr;
    QPushButton* m_weekButton = nullptr;
    QPushButton* m_printButton = nullptr;
    PrintPreview m_printPreview;
    QLabel* m_monthCaption = nullptr;
    std::array<QLabel*, kWeekdays> m_weekdayHeaders{};
    std::array<QLabel*, kCells> m_dayNumbers{};
    std::array<QLabel*, kCells> m_holidayLabels{};
    std::array<QPlainTextEdit*, kCells> m_dayCells{};
    std::array<QCalendarWidget*, kCalendars> m_calendars{};
};

} // namespace corvelle::month
