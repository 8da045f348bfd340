#pragma once

// What the shell needs of every window of the diary: load it on a date, store what it shows,
// load that again, and be told when the teacher asks for another window or closes it. The shell
// keeps one table of these windows; a new window is one more entry there.

#include "core/diary/diary.h"
#include "core/diary/failure.h"
#include "gui/look/application.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace corvelle {

// The windows of the program, in the order the shell builds them and the reverse of the order
// it stores them in at the end.
enum class WindowId { Day, Week, Month, WeekPlan };

namespace look {

class DiaryWindow : public PictureWindow {
    Q_OBJECT
public:
    using PictureWindow::PictureWindow;

    // The window's load, on the day window's date. False when it could not be read; the teacher
    // has been told.
    virtual bool load(QDate date) = 0;
    // Stores what the window shows (only what changed since it was loaded or stored). False
    // when the store failed; the texts stay and the teacher has been told.
    virtual bool storeShown() = 0;
    // Reads what the window shows again, e.g. after another window stored some of it.
    virtual bool reloadShown() = 0;
    // The date of the window's calendar.
    virtual QDate date() const = 0;
    // How the teacher knows the window in a message: "週日程の画面".
    virtual QString windowName() const = 0;

    // storeShown() without telling the teacher of a failure: the fault, or nothing when the
    // texts are stored. For the one question asked when the window is closed all the same.
    std::optional<QString> storeShownQuietly();

signals:
    // A button asked for another window.
    void windowRequested(corvelle::WindowId window);
    // The close box was used; the window stays until the shell unloads it.
    void closeRequested();

protected:
    // Runs one diary operation; a failure of the workbook is told to the teacher (or, inside
    // storeShownQuietly(), kept as the fault) and gives false.
    bool attempt(diary::Action action, const std::function<void()>& operation);
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_quiet = false;
    QString m_fault;
};

} // namespace look
} // namespace corvelle
