/*
 * Lets a plan window read or store the year's plan and get back a plain true or false. A store
 * error, or a table error on reading, becomes a message to the teacher instead of reaching the
 * window. After a successful store, the school days are remembered.
 */
#include "gui/plan/planwindows.h"

#include "core/diary/failure.h"
#include "gui/look/problems.h"
#include "core/plan/planstore.h"
#include "core/plan/schooldays.h"
#include "core/plan/sheets.h"

namespace corvelle::planwin {

bool readPlan(QWidget* parent, const diary::Diary& diary, plan::YearPlan& plan)
{
    try {
        plan = plan::loadPlan(diary.store());
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Load, error));
        return false;
    } catch (const plan::TableError& error) {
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
        plan::storePlan(diary.store(), plan);
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Store, error));
        return false;
    }
    // This runs only after storePlan returned, so what is remembered is what was written.
    plan::rememberSchoolDays(diary, plan);
    return true;
}

void tellInfo(QWidget* parent, const QString& text) { look::tellTeacher(parent, text); }

} // namespace corvelle::planwin
