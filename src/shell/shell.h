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
#include "store/diarybook.h"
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
    Shell(store::DiaryStore store, day::DocumentLauncher launcher, QObject* parent = nullptr);
    ~Shell() override;

    // Takes over the day window that the start-up sequence built, loaded and showed.
    void adoptDayWindow(day::Form1* form1);

    day::Form1* dayWindow() const { return m_day; }
    week::Form5* weekWindow() const { return m_week; }
    month::Form7* monthWindow() const { return m_month; }
    bool isLoaded(WindowId window) const;
    bool isVisible(WindowId window) const;

    void setLeaveQuestion(LeaveQuestion question) { m_leaveQuestion = std::move(question); }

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

    store::DiaryStore m_store;
    day::DocumentLauncher m_launcher;
    LeaveQuestion m_leaveQuestion;
    QPointer<day::Form1> m_day;
    QPointer<week::Form5> m_week;
    QPointer<month::Form7> m_month;
};

} // namespace corvelle::shell
