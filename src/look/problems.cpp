/*
 * Shows a problem to the teacher through a replaceable presenter kept in one function-local
 * static, and falls back to a Qt warning box when no presenter is set.
 */
#include "look/problems.h"


#include <QMessageBox>

namespace corvelle::look {

namespace {

ErrorPresenter& presenter()
{
    static ErrorPresenter p;
    return p;
}

} // namespace

void reportProblem(QWidget* parent, const QString& text)
{
    const QString title = QStringLiteral("Corvelle");
    // An empty std::function tests false, so setting an empty presenter brings back the standard
    // message box.
    if (presenter()) {
        presenter()(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text);
}

void setErrorPresenter(ErrorPresenter p) { presenter() = std::move(p); }

} // namespace corvelle::look
