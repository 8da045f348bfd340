// The week window's fills (時間割から, 前週をコピー, 元に戻す) and the buttons of the year's plan.

#include "gui/week/weekwindow.h"

#include "gui/look/palette.h"
#include "gui/look/problems.h"
#include "gui/look/questions.h"
#include "gui/look/widgets.h"
#include "core/plan/dayrule.h"
#include "core/plan/planstore.h"
#include "core/plan/schooldays.h"
#include "core/plan/sheets.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace corvelle::week {

using diary::column::kPeriods;

void WeekWindow::buildPlanControls()
{
    m_fillButton = look::makeButton(this, "Command6", QStringLiteral("時間割から"), palette::kMint);
    m_copyButton = look::makeButton(this, "Command7", QStringLiteral("前週をコピー"), palette::kMint);
    m_undoButton = look::makeButton(this, "Command8", QStringLiteral("元に戻す"), palette::kPeach);
    m_timetableButton = look::makeButton(this, "Command9", QStringLiteral("時間割"), palette::kPaleBlue);
    m_calendarButton = look::makeButton(this, "Command10", QStringLiteral("行事予定"), palette::kPaleBlue);
    m_fillButton->setToolTip(QStringLiteral("この週の空いている時限に、時間割と行事予定から教科を入れます"));
    m_copyButton->setToolTip(QStringLiteral("この週の空いている時限に、前の週の教科を写します"));
    m_undoButton->setToolTip(QStringLiteral("いま入れた教科を取り消します"));
    m_timetableButton->setToolTip(QStringLiteral("基本時間割と日課を編集します"));
    m_calendarButton->setToolTip(QStringLiteral("学校行事・休業日を編集します"));
    m_undoButton->setEnabled(false);
    m_plainBase = m_periodBoxes[0]->palette().color(QPalette::Base);

    connect(m_fillButton, &QPushButton::clicked, this, [this] {
        if (fillFromTimetable() == 0)
            look::tellNothingFilled(this);
    });
    connect(m_copyButton, &QPushButton::clicked, this, [this] {
        if (copyPreviousWeek() == 0)
            look::tellNothingCopied(this, diary::sunday_of(m_shownDate).addDays(-1) < m_diary.year().first());
    });
    connect(m_undoButton, &QPushButton::clicked, this, [this] { undoFill(); });
    connect(m_timetableButton, &QPushButton::clicked, this, [this] {
        openPlanWindow(m_timetableWindow);
    });
    connect(m_calendarButton, &QPushButton::clicked, this, [this] {
        openPlanWindow(m_calendarWindow);
    });
}

// Returns nothing when no week is shown, the plan could not be read or holds no timetable, each
// case already told to the teacher; otherwise it returns the count applyFill wrote.
std::optional<int> WeekWindow::fillFromTimetable()
{
    if (!m_shownDate.isValid())
        return std::nullopt;
    plan::YearPlan plan;
    try {
        if (!attempt(diary::Action::Load, [&] { plan = plan::loadPlan(m_diary.store()); }))
            return std::nullopt;
    } catch (const plan::TableError& error) {
        look::reportProblem(this, QStringLiteral("時間割または行事予定を読めませんでした。週の表示は変わっていません。\n\n%1\n"
                                                 "「時間割」と「行事予定」の画面で直してください。")
                                      .arg(error.message()));
        return std::nullopt;
    }
    plan::rememberSchoolDays(m_diary, plan);
    // With neither a base timetable nor any pattern, every day would plan empty subjects, so the
    // teacher is told instead.
    if (plan.timetables.base.isEmpty() && plan.timetables.patterns.isEmpty()) {
        look::reportProblem(this, QStringLiteral("時間割がまだありません。\n"
                                                 "「時間割」の画面で基本時間割を入力してから、もう一度「時間割から」を押してください。"));
        return std::nullopt;
    }
    const QDate sunday = diary::sunday_of(m_shownDate);
    std::vector<std::pair<int, QString>> texts;
    // Day 0 is Sunday, which has no period boxes. A box's index is (day − 1) × kPeriods + (period
    // − 1): Tuesday's third period with seven periods is 1 × 7 + 2 = 9.
    for (int day = 1; day < kDays; ++day) {
        const plan::DayPlan planned = plan::planOfDay(sunday.addDays(day), plan, m_diary.year());
        // A day that is not a school day adds no texts, so its boxes keep what they hold.
        if (!planned.schoolDay)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            texts.emplace_back((day - 1) * kPeriods + (period - 1), planned.subjects[static_cast<std::size_t>(period - 1)]);
    }
    return applyFill(texts);
}

std::optional<int> WeekWindow::copyPreviousWeek()
{
    if (!m_shownDate.isValid())
        return std::nullopt;
    // The Saturday before the shown Sunday lies in the previous week, so reading it reads that
    // whole week.
    const QDate saturdayBefore = diary::sunday_of(m_shownDate).addDays(-1);
    // applyFill of nothing returns 0, so the click handler tells the teacher, with the flag saying
    // there is no earlier week.
    if (saturdayBefore < m_diary.year().first())
        return applyFill({}); // the year's first week has none before it
    diary::WeekEntry before;
    if (!attempt(diary::Action::Load, [&] { before = m_diary.readWeek(saturdayBefore); }))
        return std::nullopt;
    std::vector<std::pair<int, QString>> texts;
    for (int day = 1; day < kDays; ++day) {
        const diary::WeekEntry::Day& d = before.days[static_cast<std::size_t>(day)];
        // A day the earlier week does not keep has nothing to copy.
        if (!d.kept)
            continue;
        for (int period = 1; period <= kPeriods; ++period)
            texts.emplace_back((day - 1) * kPeriods + (period - 1), d.subjects[static_cast<std::size_t>(period - 1)]);
    }
    return applyFill(texts);
}

// Writes each non-empty text only into an empty, editable box and returns how many it wrote.
int WeekWindow::applyFill(const std::vector<std::pair<int, QString>>& texts)
{
    std::vector<std::pair<int, QString>> written;
    for (const auto& [index, text] : texts) {
        QPlainTextEdit* box = m_periodBoxes.at(static_cast<std::size_t>(index));
        // Only the shown week's own days take input, and only an empty box is filled.
        if (text.isEmpty() || box->isReadOnly() || !box->toPlainText().isEmpty())
            continue;
        box->setPlainText(text);
        written.emplace_back(index, text);
    }
    // Nothing written leaves m_lastFill, the tints and the undo button as they were, so an earlier
    // fill can still be undone.
    if (written.empty())
        return 0;
    QPalette tint = m_periodBoxes[0]->palette();
    tint.setColor(QPalette::Base, palette::kFilled);
    for (const auto& [index, text] : written) {
        m_periodBoxes.at(static_cast<std::size_t>(index))->setPalette(tint);
        m_tinted.insert(index);
    }
    // m_lastFill is replaced, so undo takes back only the latest fill, while m_tinted keeps every
    // box tinted since the last untint.
    m_lastFill = written;
    m_undoButton->setEnabled(true);
    return static_cast<int>(written.size());
}

// Undo clears only the boxes of the latest fill, but it untints every tinted box, those of earlier
// fills too.
void WeekWindow::undoFill()
{
    for (const auto& [index, text] : m_lastFill) {
        QPlainTextEdit* box = m_periodBoxes.at(static_cast<std::size_t>(index));
        // A box the teacher changed since keeps what the teacher typed.
        if (box->toPlainText() == text && !box->isReadOnly())
            box->setPlainText({});
    }
    m_lastFill.clear();
    m_undoButton->setEnabled(false);
    untint();
}

// Forgets the fill and its tints without touching any text; loadWeek calls it after filling the
// boxes. The null check lets it run before the plan buttons exist.
void WeekWindow::clearFill()
{
    m_lastFill.clear();
    if (m_undoButton)
        m_undoButton->setEnabled(false);
    untint();
}

// Restores the colour taken in buildPlanControls and empties the set. After a store,
// storeShownWeek calls it so stored fills lose their tint.
void WeekWindow::untint()
{
    for (int index : m_tinted) {
        QPlainTextEdit* box = m_periodBoxes.at(static_cast<std::size_t>(index));
        QPalette plain = box->palette();
        plain.setColor(QPalette::Base, m_plainBase);
        box->setPalette(plain);
    }
    m_tinted.clear();
}

// A failed store aborts before the plan window opens, so nothing the teacher typed is lost.
// Reading again afterwards shows what the window wrote, and loadWeek drops the fill for undo.
void WeekWindow::openPlanWindow(const PlanWindow& window)
{
    // The plan windows may fill the diary's days: what the week shows is stored first and read
    // again after. A window built without them (a test's) opens none.
    if (!window || !storeShown())
        return;
    window(this, m_diary);
    showSchoolDays();
    reloadWeek();
}

// m_schoolDays feeds the notes and the 日課 line that showHolidays and showPattern draw, so it must
// be refreshed before those run.
void WeekWindow::showSchoolDays()
{
    m_schoolDays = plan::schoolDaysOf(m_diary);
    look::setSchoolDays(m_calendar, m_schoolDays);
}

} // namespace corvelle::week
