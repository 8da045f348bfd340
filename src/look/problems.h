#pragma once

// Telling the teacher what failed.

#include <QString>
#include <functional>

class QWidget;

namespace corvelle::look {

// Tells the teacher, in Japanese, of a problem (a failed load or store: what failed and what to
// do). Modal; returns when dismissed. Tests replace the presenter so that no dialog blocks them.
void reportProblem(QWidget* parent, const QString& text);
using ErrorPresenter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void setErrorPresenter(ErrorPresenter presenter); // empty: the standard message box

} // namespace corvelle::look
