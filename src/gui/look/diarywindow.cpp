/*
 * Runs diary operations for every diary window, telling the teacher of a store failure or, when
 * quiet, keeping it as the fault; the close box becomes a request to the shell.
 */
#include "gui/look/diarywindow.h"

#include "gui/look/problems.h"
#include "core/store/diarybook.h"

#include <QCloseEvent>
#include <QScopedValueRollback>

namespace corvelle::look {

std::optional<QString> DiaryWindow::storeShownQuietly()
{
    // Restored on return, so only the attempts inside this call keep the fault.
    const QScopedValueRollback quiet(m_quiet, true);
    m_fault.clear();
    if (storeShown())
        return std::nullopt;
    return m_fault;
}

bool DiaryWindow::attempt(diary::Action action, const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const store::StoreError& error) {
        if (m_quiet)
            m_fault = error.message();
        else
            reportProblem(this, problemText(action, error));
        return false;
    }
    return true;
}

void DiaryWindow::closeEvent(QCloseEvent* event)
{
    // The shell decides what closing means (storing, unloading, ending the program).
    event->ignore();
    emit closeRequested();
}

} // namespace corvelle::look
