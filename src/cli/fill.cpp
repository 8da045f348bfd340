// `corvelle --fill FROM TO [--data-dir DIR]`: 時間割から埋める for the days FROM..TO (inclusive,
// 2026-04-06 or 2026/4/6) of data.xls, by the rules of the year's plan (core/plan/dayrule.h): each
// empty subject cell of a school day gets the subject the timetable and the calendar put there;
// a cell that holds anything is never overwritten. One save for all of it, with the day's backup.
//
// It writes data.xls, so it holds the diary as the program does: refused while a Corvelle or a
// spreadsheet program has it open. Exit status 1 when the diary or its plan cannot be read or
// stored, 2 for arguments it cannot use (dates, an empty range, days outside the diary's year).

#include "cli/command.h"
#include "cli/planfiles.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/fill.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"

#include <algorithm>

namespace corvelle::cli {

Command fillCommand();

namespace {

QString usage() { return QStringLiteral("使い方: ") + usageLine(fillCommand()); }

std::optional<QDate> dateOf(const QString& text)
{
    return plan::dateOfCell(store::SheetValue{text, {}, {}});
}

QString dayText(QDate date) { return date.toString(QStringLiteral("yyyy年M月d日")); }

int run(const Invocation& invocation)
{
    const std::optional<QDate> from = dateOf(invocation.values[0]);
    const std::optional<QDate> to = dateOf(invocation.values[1]);
    for (const auto& [date, text] : {std::pair{from, invocation.values[0]}, std::pair{to, invocation.values[1]}}) {
        if (!date)
            return fail(QStringLiteral("「%1」は日付として読めません。日付は 2026-04-06 か 2026/4/6 の形で書いてください。\n").arg(text)
                            + usage(),
                        2);
    }
    if (*from > *to)
        return fail(QStringLiteral("開始日（%1）が終了日（%2）より後になっています。\n").arg(dayText(*from), dayText(*to)) + usage(), 2);

    const std::optional<store::DiaryStore> store = planfiles::existingDiary(invocation);
    if (!store)
        return 1;
    try {
        const std::unique_ptr<store::DiaryLock> lock = planfiles::holdDiary(*store);
        const diary::SchoolYear year = diary::readYear(*store);
        const QDate first = std::max(*from, year.first());
        const QDate last = std::min(*to, year.last());
        if (first > last)
            return fail(QStringLiteral("%1～%2 は、この日記の年度（%3：%4～%5）の外です。年度の中の日付を指定してください。")
                            .arg(dayText(*from), dayText(*to), year.caption(), dayText(year.first()), dayText(year.last())),
                        2);
        const plan::YearPlan yearPlan = plan::loadPlan(*store);
        if (yearPlan.timetables.base.isEmpty() && yearPlan.timetables.patterns.isEmpty())
            return fail(QStringLiteral("この日記には時間割がないので、埋めるものがありません。\n"
                                       "先に時間割を入力するか、corvelle --timetable-import で読み込んでください。"),
                        1);
        const plan::FillResult result = plan::fillFromPlan(diary::Diary(*store, year), yearPlan, first, last);
        writeOut(QStringLiteral("%1～%2：%3日、%4時限を時間割から埋めました。\n")
                     .arg(dayText(first), dayText(last))
                     .arg(result.days)
                     .arg(result.periods)
                     .toUtf8());
        return 0;
    } catch (const store::StoreError& error) {
        return fail(planfiles::storeFailure(QStringLiteral("時間割から埋められませんでした。日記は変わっていません。"), error), 1);
    } catch (const plan::TableError& error) {
        return fail(QStringLiteral("日記の時間割か行事予定のシートを読めないので、埋められませんでした。日記は変わっていません。\n")
                        + error.message(),
                    1);
    }
}

} // namespace

Command fillCommand()
{
    Command command;
    command.name = QStringLiteral("fill");
    command.values = {{QStringLiteral("FROM"), QStringLiteral("開始日")}, {QStringLiteral("TO"), QStringLiteral("終了日")}};
    command.example = QStringLiteral("2026-04-06 2027-03-25");
    command.summary = QStringLiteral("Fill the empty subject cells of the school days FROM..TO (YYYY-MM-DD) from the "
                                     "timetable and the school calendar, and exit. Writes data.xls (one save, with the "
                                     "day's backup); refused while Corvelle or a spreadsheet has the diary open.");
    command.takesDataDir = true;
    command.refusal = planfiles::refusal;
    command.run = run;
    return command;
}

} // namespace corvelle::cli
