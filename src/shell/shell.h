#pragma once

// The three main windows and the moves between them. There is one instance of each window;
// a window is loaded (built and filled) when it is first shown, hiding keeps it loaded, and
// unloading destroys it. The program ends when the day window, the last loaded window, is
// unloaded.
//
// No typed text is lost on the way: every window stores what it shows before it is left, and
// reloads what it shows from data.xls when it is shown again, so that it never writes older
// texts over newer ones another window stored meanwhile. A store that fails keeps the window
// on the screen with its texts.

#include "day/form1.h"
#include "day/statistics.h"
#include "month/form7.h"
#include "diary/diary.h"
#include "shell/years.h"
#include "week/form5.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace corvelle::shell {

enum class WindowId { Day, Week, Month };

// Asked when a window's store failed and the window is to be closed anyway (exit, close box).
// Returns true to leave without saving, false to stay and try again.
using LeaveQuestion = std::function<bool(QWidget* parent, const QString& text)>;

class Shell : public QObject {
    Q_OBJECT
public:
    Shell(diary::Diary diary, day::DocumentLauncher launcher, QObject* parent = nullptr);
    ~Shell() override;

    // Takes over the day window that the start-up sequence built, loaded and showed.
    void adoptDayWindow(day::Form1* form1);

    day::Form1* dayWindow() const { return m_day; }
    week::Form5* weekWindow() const { return m_week; }
    month::Form7* monthWindow() const { return m_month; }
    bool isLoaded(WindowId window) const;
    bool isVisible(WindowId window) const;

    void setLeaveQuestion(LeaveQuestion question) { m_leaveQuestion = std::move(question); }
    void setYearChooser(YearChooser chooser) { m_yearChooser = std::move(chooser); }
    // The date the program takes as today (tests set it).
    void setToday(QDate today) { m_today = today; }
    const diary::Diary& diary() const { return m_diary; }

    // The moves of the buttons; each stores the window it leaves first.
    void dayToWeek();
    void dayToMonth();
    void weekToDay();
    void weekToMonth();
    void monthToDay();
    void monthToWeek();
    // "終了" and the day window's close box: stores the month, the week and the day, then ends.
    void exitProgram();
    // The close box of the week or month window: stores it, unloads it, shows the day window.
    void closeWeek();
    void closeMonth();
    // The day window's year button: asks for a year and, when it is another, stores the shown
    // day, lets the hidden week and month windows go, makes that year data.xls and shows it.
    void changeYear();
    // The same without the question. False when the shown day could not be stored or the files
    // could not be switched (the teacher was told; the year in use stays).
    bool switchToYear(int startYear);

signals:
    // The last loaded window was unloaded: the program ends.
    void finished();

private:
    bool showDay();
    bool showWeek();
    bool showMonth();
    // Leaves `from` for the window `showTarget` shows, once `stored` says its texts are in
    // data.xls; if that window cannot be shown, `from` comes back.
    void leave(QWidget* from, bool stored, bool (Shell::*showTarget)());
    bool unloadWeek(bool exiting);
    bool unloadMonth(bool exiting);
    bool confirmLeave(QWidget* parent, const QString& whatIsLost);
    void present(QWidget* window);

    QDate today() const;

    diary::Diary m_diary;
    day::DocumentLauncher m_launcher;
    LeaveQuestion m_leaveQuestion;
    YearChooser m_yearChooser;
    QDate m_today;
    QPointer<day::Form1> m_day;
    QPointer<week::Form5> m_week;
    QPointer<month::Form7> m_month;
};

} // namespace corvelle::shell
