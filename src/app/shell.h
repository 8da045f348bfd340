#pragma once

// The four main windows (day, week, month and the 週案 view) and the moves between them. There
// is one instance of each window; a window is loaded (built and filled) when it is first shown,
// hiding keeps it loaded, and unloading destroys it. The program ends when the day window, the
// last loaded window, is unloaded.
//
// No typed text is lost on the way: every window stores what it shows before it is left, and
// reloads what it shows from data.xls when it is shown again, so that it never writes older
// texts over newer ones another window stored meanwhile. A store that fails keeps the window
// on the screen with its texts.

#include "gui/day/daywindow.h"
#include "gui/day/statistics.h"
#include "core/diary/search.h"
#include "gui/find/finddialog.h"
#include "gui/month/monthwindow.h"
#include "core/diary/diary.h"
#include "app/years.h"
#include "gui/tally/tallywindow.h"
#include "gui/week/weekwindow.h"
#include "gui/weekplan/weekplanwindow.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace corvelle::shell {

using corvelle::WindowId;

// Asked, once, when a window's store failed and the window is to be closed anyway (終了, close
// box); the text names the window and the fault. Returns true to leave without saving, false to
// go back to the window (the default).
using LeaveQuestion = std::function<bool(QWidget* parent, const QString& text)>;

// The standard leave question's box: 画面に戻る (the default, and Escape's answer) and
// 保存せずに閉じる (object names "stay" and "leave").
std::unique_ptr<QMessageBox> makeLeaveQuestionBox(QWidget* parent, const QString& text);

// Asked before a result of the search in another school year is opened: true to switch to that
// year (as the 年度 button does), false to stay in the year in use (the default).
using YearSwitchQuestion = std::function<bool(QWidget* parent, const diary::SchoolYear& to)>;
bool askToSwitchForResult(QWidget* parent, const diary::SchoolYear& to);

class Shell : public QObject {
    Q_OBJECT
public:
    Shell(diary::Diary diary, day::DocumentLauncher launcher, QObject* parent = nullptr);
    ~Shell() override;

    // Takes over the day window that the start-up sequence built, loaded and showed.
    void adoptDayWindow(day::DayWindow* days);

    day::DayWindow* dayWindow() const { return qobject_cast<day::DayWindow*>(window(WindowId::Day)); }
    week::WeekWindow* weekWindow() const { return qobject_cast<week::WeekWindow*>(window(WindowId::Week)); }
    month::MonthWindow* monthWindow() const { return qobject_cast<month::MonthWindow*>(window(WindowId::Month)); }
    weekplan::WeekPlanWindow* weekPlanWindow() const { return qobject_cast<weekplan::WeekPlanWindow*>(window(WindowId::WeekPlan)); }
    look::DiaryWindow* window(WindowId id) const { return entry(id).window; }
    bool isLoaded(WindowId window) const;
    bool isVisible(WindowId window) const;

    void setLeaveQuestion(LeaveQuestion question) { m_leaveQuestion = std::move(question); }
    void setYearChooser(YearChooser chooser) { m_yearChooser = std::move(chooser); }
    // The date the program takes as today (tests set it).
    void setToday(QDate today) { m_today = today; }
    const diary::Diary& diary() const { return m_diary; }

    // The moves of the buttons: stores the window it leaves first; a failed store keeps it. With
    // `on`, the window shown is loaded on that date.
    void go(WindowId from, WindowId to, QDate on = {});
    // "終了" and the day window's close box: stores the 週案 view, the month, the week and the
    // day, then ends.
    void exitProgram();
    // The close box of the week or month window: stores it, unloads it, shows the day window.
    void closeWindow(WindowId id);
    // The day window's year button: asks for a year and, when it is another, stores the shown
    // day, lets the hidden week and month windows and the 週案 view go, makes that year data.xls
    // and shows it.
    void changeYear();
    // The same without the question. False when the shown day could not be stored or the files
    // could not be switched (the teacher was told; the year in use stays).
    bool switchToYear(int startYear);
    // 統計: the teacher's statistics workbook nikki.xls when there is one beside data.xls, else
    // the lesson-hour window.
    void openStatistics();
    // The lesson-hour window, once `from` has stored what it shows (it counts what is stored).
    // False when the store or the count failed (the teacher was told).
    bool showTally(WindowId from);
    tally::TallyWindow* tallyWindow() const { return m_tally; }

    // 検索 (Ctrl+F in every window; app/find.cpp): shows the search window. A search first
    // stores the shown window, so that what was just typed is found.
    void openFind();
    find::FindDialog* findDialog() const { return m_find; }
    void setYearSwitchQuestion(YearSwitchQuestion question) { m_yearSwitchQuestion = std::move(question); }
    // A chosen result: stores the shown window, switches year when the result is of another
    // (after asking), and shows the day window on the result's day with the match selected in
    // its box; a week's field (めあて, 反省, 連絡) shows the 週案 view on that week instead, with the
    // match selected in the field's box. False when it stayed where it was (the teacher said no,
    // or a store failed and the teacher was told).
    bool openMatch(const diary::Match& match, const diary::SearchText& searched);

signals:
    // The last loaded window was unloaded: the program ends.
    void finished();

private:
    // One entry per window: how it is made when first shown. The day window is made at start-up.
    struct Entry {
        WindowId id;
        std::function<look::DiaryWindow*(const diary::Diary&)> make;
        QPointer<look::DiaryWindow> window;
    };

    Entry& entry(WindowId id) { return m_windows[static_cast<std::size_t>(id)]; }
    const Entry& entry(WindowId id) const { return m_windows[static_cast<std::size_t>(id)]; }
    void connectWindow(look::DiaryWindow* window);
    // Shows a window: reloads it when it is loaded, otherwise makes and loads it on the day
    // window's date. With `on`, it is loaded on that date whether loaded or not (the week window
    // and the 週案 view show each other's week). False when it could not be loaded (a window
    // made for it is let go again).
    bool show(WindowId id, QDate on = {});
    // Stores and unloads a window. A failed store asks the teacher once whether to close it all
    // the same. When not exiting, the day window is shown after the week or month window goes.
    bool unload(WindowId id, bool exiting);
    void release(WindowId id);
    void present(QWidget* window);

    QDate today() const;
    // The window the teacher works in: the week or month window or the 週案 view when shown, else
    // the day window.
    WindowId shownWindow() const;

    diary::Diary m_diary;
    day::DocumentLauncher m_launcher;
    LeaveQuestion m_leaveQuestion;
    YearChooser m_yearChooser;
    YearSwitchQuestion m_yearSwitchQuestion;
    QDate m_today;
    std::array<Entry, 4> m_windows;
    // Not one of the diary's windows: it shows counts and holds nothing to store.
    QPointer<tally::TallyWindow> m_tally;
    QPointer<find::FindDialog> m_find;
};

} // namespace corvelle::shell
