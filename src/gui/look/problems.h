#pragma once

// Telling the teacher what failed.

#include "core/diary/failure.h"

#include <QString>
#include <functional>

class QWidget;

namespace corvelle::look {

// Tells the teacher, in Japanese, of a problem (a failed load or store: what failed and what to
// do). Modal; returns when dismissed. Tests replace the presenter so that no dialog blocks them.
void reportProblem(QWidget* parent, const QString& text);
// Tells the teacher something that is no problem (what an action did, or why it did nothing).
// Modal; through the same presenter.
void tellTeacher(QWidget* parent, const QString& text);
using ErrorPresenter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void setErrorPresenter(ErrorPresenter presenter); // empty: the standard message box

// What the teacher reads when the workbook failed while a window was `action`ing: what failed,
// what became of the texts on screen, and what to do.
QString problemText(diary::Action action, const store::StoreError& error);

// Runs one diary operation of a window. A failure of the workbook is handed to `tell` as the
// teacher's message (problemText), and gives false; nothing else is caught.
bool attempt(diary::Action action, const std::function<void()>& operation,
             const std::function<void(const QString& text)>& tell);

} // namespace corvelle::look
