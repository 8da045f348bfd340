// 検索 in the shell: the search window, and a chosen result opened in the day window (a week's
// field in the 週案 view).

#include "app/shell.h"

#include "core/diary/weekfields.h"
#include "gui/find/finddialog.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <cstdlib>

namespace corvelle::shell {

namespace {

bool isWeekField(diary::Field field) { return field >= diary::Field::WeekAims; }

QPlainTextEdit* boxOf(weekplan::WeekPlanWindow& plan, diary::Field field)
{
    switch (field) {
    case diary::Field::WeekAims: return plan.aimsBox();
    case diary::Field::WeekReflection: return plan.reflectionBox();
    case diary::Field::WeekNotes: return plan.notesBox();
    default: return nullptr;
    }
}

// Selects the match in the box. The box shows the day as stored when it was searched, unless
// the teacher typed in it since: the match is then the one nearest to where it was found.
void selectMatch(QPlainTextEdit* box, const diary::Match& match, const diary::SearchText& searched)
{
    const QList<diary::TextMatch> inBox = diary::findInText(searched, box->toPlainText());
    QTextCursor cursor(box->document());
    if (!inBox.isEmpty()) {
        diary::TextMatch nearest = inBox.front();
        for (const diary::TextMatch& at : inBox)
            if (std::abs(at.position - match.at.position) < std::abs(nearest.position - match.at.position))
                nearest = at;
        cursor.setPosition(static_cast<int>(nearest.position));
        cursor.setPosition(static_cast<int>(nearest.position + nearest.length), QTextCursor::KeepAnchor);
    }
    box->setTextCursor(cursor);
    box->setFocus(Qt::OtherFocusReason);
    box->ensureCursorVisible();
}

} // namespace

bool askToSwitchForResult(QWidget* parent, const diary::SchoolYear& to)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("検索"),
                    QStringLiteral("この結果は%1の日記にあります。%1に切り替えますか？\n\n"
                                   "いま表示している内容は、切り替える前に保存します。")
                        .arg(to.caption()),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

WindowId Shell::shownWindow() const
{
    for (const WindowId id : {WindowId::Month, WindowId::Week, WindowId::WeekPlan})
        if (isVisible(id))
            return id;
    return WindowId::Day;
}

void Shell::openFind()
{
    if (!dayWindow())
        return;
    if (!m_find) {
        m_find = new find::FindDialog([this] { return m_diary.store(); },
                                      [this] {
                                          if (look::DiaryWindow* shown = window(shownWindow()))
                                              shown->storeShown();
                                      });
        connect(m_find, &find::FindDialog::resultChosen, this, &Shell::openMatch);
    }
    present(m_find);
    m_find->searchBox()->setFocus(Qt::ShortcutFocusReason);
    m_find->searchBox()->selectAll();
}

bool Shell::openMatch(const diary::Match& match, const diary::SearchText& searched)
{
    day::DayWindow* days = dayWindow();
    if (!days)
        return false;
    const WindowId from = shownWindow();
    look::DiaryWindow* leaving = window(from);
    const bool otherYear = match.startYear != m_diary.year().startYear();
    if (otherYear && !m_yearSwitchQuestion(leaving, diary::SchoolYear::starting(match.startYear)))
        return false;
    if (from != WindowId::Day) {
        if (!leaving->storeShown())
            return false; // the window stays, with its texts; the teacher has been told
        leaving->hide();
        if (!show(WindowId::Day)) {
            present(leaving);
            return false;
        }
    }
    if (otherYear && !switchToYear(match.startYear))
        return false;
    // A week's field is dated by the week's Monday, which may lie before the year's first day.
    const diary::SchoolYear& year = m_diary.year();
    const QDate day = std::clamp(match.date, year.first(), year.last());
    // The calendar's move stores the shown day and loads the result's; a failed store keeps the
    // calendar on the shown day.
    if (days->date() != day && !days->pickDate(day))
        return false;
    if (isWeekField(match.field)) {
        // The week's fields are typed in the 週案 view: it opens on the result's week. A hidden
        // one stored its texts when it was left.
        go(WindowId::Day, WindowId::WeekPlan, match.date);
        weekplan::WeekPlanWindow* plan = weekPlanWindow();
        if (!plan || !plan->isVisible() || plan->date() != diary::weekKey(match.date))
            return false; // the teacher has been told why
        if (QPlainTextEdit* box = boxOf(*plan, match.field))
            selectMatch(box, match, searched);
        return true;
    }
    present(days);
    if (QPlainTextEdit* box = days->boxOf(match.field))
        selectMatch(box, match, searched);
    return true;
}

} // namespace corvelle::shell
