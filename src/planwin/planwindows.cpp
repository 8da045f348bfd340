/*
 * Plan-window helpers that run the plan store and report any failure to the teacher, returning
 * false so that the window can stop. Also holds the yes/no question and information boxes the
 * windows share.
 */
#include "planwin/planwindows.h"

#include "diary/failure.h"
#include "look/problems.h"
#include "plan/planstore.h"
#include "plan/sheets.h"

#include <QMessageBox>

namespace corvelle::planwin {

bool readPlan(QWidget* parent, const diary::Diary& diary, plan::YearPlan& plan)
{
    try {
        // The caller's plan is assigned only after loadPlan returns, so on failure it keeps what
        // it held.
        plan = plan::loadPlan(diary.store());
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Load, error));
        return false;
    } catch (const plan::TableError& error) {
        // A TableError carries its own row number in its message, which is shown between the lead
        // and the advice.
        look::reportProblem(parent, QStringLiteral("日記のファイルの時間割または行事予定を読めませんでした。\n\n%1\n\n"
                                                   "表計算ソフトで data.xls のシート「時間割」「行事予定」を直してから、"
                                                   "もう一度開いてください。")
                                        .arg(error.message()));
        return false;
    }
    return true;
}

bool writePlan(QWidget* parent, const diary::Diary& diary, const plan::YearPlan& plan)
{
    try {
        // Only StoreError is caught here; a TableError from writing would reach the caller.
        plan::storePlan(diary.store(), plan);
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Store, error));
        return false;
    }
    return true;
}

bool askYesNo(QWidget* parent, const QString& question)
{
    // No is the default button, so pressing Enter answers no.
    return QMessageBox::question(parent, QStringLiteral("Corvelle"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void tellInfo(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("Corvelle"), text);
}

} // namespace corvelle::planwin
