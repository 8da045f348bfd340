/*
 * Shows every message to the teacher through one presenter that tests can replace, and turns a
 * workbook failure into the Japanese text the teacher reads. attempt runs an operation, catches
 * only store::StoreError, and hands problemText's message for the window's action to the caller's
 * tell.
 */
#include "gui/look/problems.h"

#include "core/store/diarybook.h"

#include <QMessageBox>

namespace corvelle::look {

namespace {

ErrorPresenter& presenter()
{
    // One presenter for the whole program, made on first use; setErrorPresenter overwrites it, and
    // an empty one brings back the message box.
    static ErrorPresenter p;
    return p;
}

} // namespace

namespace {

void present(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    const QString title = QStringLiteral("Corvelle");
    // A set presenter gets the parent, the title and the text only, so the Warning or Information
    // icon never reaches it.
    if (presenter()) {
        presenter()(parent, title, text);
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void reportProblem(QWidget* parent, const QString& text) { present(parent, text, QMessageBox::Warning); }

void tellTeacher(QWidget* parent, const QString& text) { present(parent, text, QMessageBox::Information); }

void setErrorPresenter(ErrorPresenter p) { presenter() = std::move(p); }

QString problemText(diary::Action action, const store::StoreError& error)
{
    const diary::Failure failure = diary::failureOf(action, error);
    QString advice;
    switch (action) {
    case diary::Action::Open:
        advice = QStringLiteral("原因を取り除いてから、Corvelle をもう一度起動してください。Corvelle を終了します。");
        break;
    case diary::Action::Load:
        advice = QStringLiteral("画面の内容は読み込む前のままです。");
        break;
    case diary::Action::Store:
        advice = QStringLiteral("入力した内容は画面に残っています。原因を取り除いてから、もう一度保存してください。");
        break;
    case diary::Action::StoreAndLoad:
        advice = QStringLiteral("入力した内容は画面に残っています。原因を取り除いてから、もう一度日付を選んでください。");
        break;
    }
    // The order is fixed: headline, blank line, cause, blank line, then what was not written with
    // the action's advice following it directly.
    return failure.headline + QStringLiteral("\n\n") + failure.cause + QStringLiteral("\n\n") + failure.nothingWritten + advice;
}

bool attempt(diary::Action action, const std::function<void()>& operation, const std::function<void(const QString&)>& tell)
{
    try {
        operation();
    } catch (const store::StoreError& error) {
        tell(problemText(action, error));
        return false;
    }
    return true;
}

} // namespace corvelle::look
