/*
 * Shows one week's plan, Monday to Saturday, as a subject box over a content box for each period
 * of each day, with three boxes for the week's aims, reflection and notes below. `load` reads a
 * page through `plan::readWeekPage` and `showPage` puts it in the boxes; the page it shows is kept
 * in `m_page` as the baseline that `storeShown` and `showWeek` hand to `plan::writeWeekPage`, and
 * it is replaced by what was written after each successful store. Until a page is shown, `m_page`
 * is empty, every box is read-only and the buttons that need a week stay disabled. The two fill
 * buttons add a `FillStep` to the `m_steps` stack and tint the boxes they wrote; `undoFill` takes
 * steps back off that stack one at a time, and showing a page empties it. Text the teacher has
 * typed but not stored is passed to `plan::noteUnsaved` each time a box's text settles.
 */
#include "gui/weekplan/weekplanwindow.h"

#include "core/holidays/holidays.h"
#include "gui/look/layout.h"
#include "gui/look/units.h"
#include "gui/look/widgets.h"
#include "gui/look/problems.h"
#include "gui/look/questions.h"
#include "gui/look/palette.h"
#include "gui/look/textbox.h"
#include "core/plan/fill.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>

namespace corvelle::weekplan {

// The background for boxes a fill has written, until the fill is undone or another page is shown.
const QColor WeekPlanWindow::kFilledTint{0xFF, 0xF1, 0xB8};
// The background for the boxes of days that `loaded.open` marks as closed; they are also made
// read-only.
const QColor WeekPlanWindow::kClosedTint{0xEC, 0xEC, 0xEC};

namespace {

// The window's place on the screen, in twips.
constexpr int kScreenLeft = 300;
constexpr int kScreenTop = 300;

// The grid: a narrow column of period numbers, then Monday to Saturday in columns of equal
// width, as the printed week has them; each period a subject box over a content box.
constexpr int kPeriodLeft = 120;
// The right edge of the day grid and of the three fields is the same, 17265 twips: 540 + 5 × 2790
// + 2775 for six columns, and 540 + 2 × 5580 + 5565 for the fields.
constexpr int kGridLeft = 540;
constexpr int kColumnStep = 2790;
// It is 15 twips narrower than `kColumnStep`, which leaves a gap between columns; `kFieldWidth`
// and `kFieldStep` keep the same gap.
constexpr int kBoxWidth = 2775;
constexpr int kDayTop = 540;
constexpr int kNoteTop = 885;
constexpr int kGridTop = 1140;
constexpr int kSubjectHeight = 390;
constexpr int kContentHeight = 705;
// Each period row is 1095 twips high: 390 for the subject and 705 for the content.
constexpr int kRowStep = kSubjectHeight + kContentHeight;
// Seven rows below the grid top plus a 90-twip gap: 1140 + 7 × 1095 + 90 = 8895. The boxes
// therefore start at 8895 + 345 = 9240.
constexpr int kFieldsLabelTop = kGridTop + 7 * kRowStep + 90;
constexpr int kFieldsLabelHeight = 345;
constexpr int kFieldsTop = kFieldsLabelTop + kFieldsLabelHeight;
constexpr int kFieldWidth = 5565;
constexpr int kFieldStep = 5580;

// Turns a member name such as "Subject" and an index into the object name the makers take. The
// callers use `constData()` of the temporary within the same full expression, so the bytes are
// still alive when the maker reads them.
QByteArray controlName(const char* name, int index) { return look::member(name, index).toLatin1(); }

// Places every control by the object name `buildControls` gave it, so the two must use the same
// names and indices.
look::Layout windowLayout()
{
    look::Layout places{
        {"Command1", 120, 60, 735, 375},
        {"PreviousWeek", 960, 60, 480, 375},
        {"NextWeek", 1500, 60, 480, 375},
        {"FillFromTimetable", 2160, 60, 1260, 375},
        {"CopyPreviousWeek", 3480, 60, 1500, 375},
        {"UndoFill", 5040, 60, 1080, 375},
    };
    for (int day = 0; day < WeekPlanWindow::kDays; ++day) {
        const int left = kGridLeft + kColumnStep * day;
        // The date caption is 345 twips high (885 − 540). The note under it fills the 255 twips
        // down to the grid.
        places.push_back({look::member("DayLabel", day), left, kDayTop, kBoxWidth, kNoteTop - kDayTop});
        places.push_back({look::member("DayNote", day), left, kNoteTop, kBoxWidth, kGridTop - kNoteTop});
        for (int period = 1; period <= WeekPlanWindow::kPeriods; ++period) {
            // This is the same index as `cell` and `buildControls` use, so the names match: for
            // example, day 1, period 3 is `kPeriods + 2`.
            const int index = day * WeekPlanWindow::kPeriods + period - 1;
            // Period 1 is at 1140 and period 2 at 2235, one `kRowStep` apart.
            const int top = kGridTop + kRowStep * (period - 1);
            places.push_back({look::member("Subject", index), left, top, kBoxWidth, kSubjectHeight});
            places.push_back({look::member("Content", index), left, top + kSubjectHeight, kBoxWidth, kContentHeight});
        }
    }
    for (int period = 1; period <= WeekPlanWindow::kPeriods; ++period)
        places.push_back({look::member("Period", period), kPeriodLeft, kGridTop + kRowStep * (period - 1), 375, 615});
    const std::array<const char*, 3> labels{"AimsLabel", "ReflectionLabel", "NotesLabel"};
    const std::array<const char*, 3> boxes{"Aims", "Reflection", "Notes"};
    for (int i = 0; i < 3; ++i) {
        const int left = kGridLeft + kFieldStep * i;
        places.push_back({labels[static_cast<std::size_t>(i)], left, kFieldsLabelTop, kFieldWidth, kFieldsLabelHeight});
        // Each field reaches down to 120 twips above the bottom of the client area.
        places.push_back({boxes[static_cast<std::size_t>(i)], left, kFieldsTop, kFieldWidth, WeekPlanWindow::kClientArea.height - kFieldsTop - 120});
    }
    return places;
}

// This is the position in `m_subjects` and `m_contents`, with periods counted from 1.
std::size_t cell(int day, int period) { return static_cast<std::size_t>(day * WeekPlanWindow::kPeriods + period - 1); }

} // namespace

// Builds and places the controls and connects the buttons. No page is read here, so `load` must be
// called before anything can be typed, filled or stored.
WeekPlanWindow::WeekPlanWindow(diary::Diary diary, QWidget* parent)
    : look::DiaryWindow(palette::kSilver, kClientArea, true, parent),
      m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("WeekPlan"));
    setWindowTitle(QStringLiteral("週案"));
    move(look::px(kScreenLeft), look::px(kScreenTop));
    buildControls();
    look::placeControls(this, windowLayout());
    // This is taken after the boxes are made and before any tint is applied. It is the untinted
    // background that `markFilled` and `showPage` paint back.
    m_boxPalette = m_contents[0]->palette();
    // Every box is read-only until `showPage` opens the boxes of the open days and the three
    // fields.
    for (auto* box : m_subjects)
        box->setReadOnly(true);
    for (auto* box : m_contents)
        box->setReadOnly(true);
    for (auto* box : {m_aims, m_reflection, m_notes})
        box->setReadOnly(true);

    connect(m_back, &QPushButton::clicked, this, [this] { emit windowRequested(WindowId::Week); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showWeek(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showWeek(1); });
    connect(m_fill, &QPushButton::clicked, this, [this] {
        // A failure returns `nullopt`, which is not equal to 0, so "nothing filled" is only shown
        // when the fill ran and found no box to fill.
        if (fillFromTimetable() == 0)
            look::tellNothingFilled(this);
    });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The flag is true when the Saturday before this week falls before the year's first day,
        // that is, when no day of the week before lies in the year.
        if (copyPreviousWeek() == 0)
            look::tellNothingCopied(this, m_page && m_page->monday.addDays(-2) < m_diary.year().first());
    });
    connect(m_undo, &QPushButton::clicked, this, [this] { undoFill(); });
    // What the teacher typed and did not store yet goes to the recovery journal.
    const auto settled = [this] {
        // Nothing is journalled before a page is shown; afterwards, the boxes are compared with
        // the loaded page and the open days.
        if (m_page)
            plan::noteUnsaved(m_diary, shownPage(), *m_page, m_open);
    };
    for (auto* box : m_subjects)
        look::onTextSettled(box, this, settled);
    for (auto* box : m_contents)
        look::onTextSettled(box, this, settled);
    for (auto* box : {m_aims, m_reflection, m_notes})
        look::onTextSettled(box, this, settled);
    // With no page yet, this disables every button but 戻る.
    updateButtons();
}

// Each object name must match the ones `windowLayout` places; `placeControls` runs right after
// this in the constructor.
void WeekPlanWindow::buildControls()
{
    m_back = look::makeButton(this, "Command1", QStringLiteral("戻る"), palette::kSky);
    m_previous = look::makeButton(this, "PreviousWeek", QStringLiteral("◀"), palette::kPeach);
    m_next = look::makeButton(this, "NextWeek", QStringLiteral("▶"), palette::kPeach);
    m_fill = look::makeButton(this, "FillFromTimetable", QStringLiteral("時間割から"), palette::kLightGreen);
    m_copy = look::makeButton(this, "CopyPreviousWeek", QStringLiteral("前週をコピー"), palette::kLightGreen);
    m_undo = look::makeButton(this, "UndoFill", QStringLiteral("元に戻す"), palette::kPaleBlue);
    m_back->setToolTip(QStringLiteral("この週を保存して週日程の画面に戻ります"));
    m_previous->setToolTip(QStringLiteral("この週を保存して前の週を出します"));
    m_next->setToolTip(QStringLiteral("この週を保存して次の週を出します"));
    m_fill->setToolTip(QStringLiteral("空いている教科の欄を時間割で埋めます（入力済みの欄はそのまま）"));
    m_copy->setToolTip(QStringLiteral("空いている欄に前の週の教科と内容を写します（入力済みの欄はそのまま）"));
    m_undo->setToolTip(QStringLiteral("最後の「時間割から」か「前週をコピー」を取り消します"));

    const QFont dayFont = look::gothic(11, true);
    const QFont noteFont = look::gothic(9);
    const QFont numberFont = look::gothic(18, true, true);
    const QFont subjectFont = look::gothic(10.5, true);
    const QFont contentFont = look::mincho(10.5);
    for (int day = 0; day < kDays; ++day)
        m_dayLabel[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("DayLabel", day).constData(), {},
                                                                   dayFont, palette::kDarkTeal, Qt::AlignHCenter);
    for (int day = 0; day < kDays; ++day)
        m_dayNote[static_cast<std::size_t>(day)] = look::makeLabel(this, controlName("DayNote", day).constData(), {},
                                                                  noteFont, palette::kDayNameText, Qt::AlignHCenter);
    // The period number labels are not kept: nothing changes them after this.
    for (int period = 1; period <= kPeriods; ++period)
        look::makeLabel(this, controlName("Period", period).constData(), QString::number(period), numberFont,
                        palette::kPink);
    // Made in reading order, so that Tab walks down a day's column, subject then content.
    for (int day = 0; day < kDays; ++day)
        for (int period = 1; period <= kPeriods; ++period) {
            const int index = day * kPeriods + period - 1;
            // The subject boxes use a gothic bold face in navy, and the content boxes use a mincho
            // face, as in the printed week.
            m_subjects[cell(day, period)] = look::makeTextBox(this, controlName("Subject", index).constData(),
                                                              &subjectFont, &palette::kNavy);
            // One line high: a scroll bar would take half its width.
            m_subjects[cell(day, period)]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_contents[cell(day, period)] = look::makeTextBox(this, controlName("Content", index).constData(),
                                                              &contentFont);
        }
    const QFont fieldFont = look::mincho(10.5);
    look::makeLabel(this, "AimsLabel", QStringLiteral("めあて"), look::gothic(10.5, true), palette::kOchre,
                    Qt::AlignLeft | Qt::AlignVCenter);
    look::makeLabel(this, "ReflectionLabel", QStringLiteral("反省"), look::gothic(10.5, true), palette::kOchre,
                    Qt::AlignLeft | Qt::AlignVCenter);
    look::makeLabel(this, "NotesLabel", QStringLiteral("所見・連絡"), look::gothic(10.5, true), palette::kOchre,
                    Qt::AlignLeft | Qt::AlignVCenter);
    m_aims = look::makeTextBox(this, "Aims", &fieldFont);
    m_reflection = look::makeTextBox(this, "Reflection", &fieldFont);
    m_notes = look::makeTextBox(this, "Notes", &fieldFont);
    // The buttons last in the tab order, after the boxes.
    for (QPushButton* button : {m_back, m_previous, m_next, m_fill, m_copy, m_undo})
        button->setFocusPolicy(Qt::ClickFocus);
}

QPlainTextEdit* WeekPlanWindow::subjectBox(int day, int period) const { return m_subjects.at(cell(day, period)); }
QPlainTextEdit* WeekPlanWindow::contentBox(int day, int period) const { return m_contents.at(cell(day, period)); }

// `date` may be any day of the week wanted. `showPage` runs only after the read has succeeded, so
// a failure leaves the shown texts, fills and baseline unchanged.
bool WeekPlanWindow::load(QDate date)
{
    // Read everything first: a read that fails must leave the shown texts as they are.
    plan::LoadedWeekPage loaded;
    if (!attempt(diary::Action::Load, [&] { loaded = plan::readWeekPage(m_diary, date); }))
        return false;
    showPage(loaded);
    return true;
}

// `clearFills` must run before the closed days are painted, because it resets every box to the
// plain background. The closed tint is laid over that afterwards.
void WeekPlanWindow::showPage(const plan::LoadedWeekPage& loaded)
{
    clearFills();
    m_plan = loaded.plan;
    m_open = loaded.open;
    const plan::WeekPage& page = loaded.page;
    for (int day = 0; day < kDays; ++day) {
        const QDate date = page.dateOf(day);
        const bool open = m_open[static_cast<std::size_t>(day)];
        const plan::WeekPage::Day& d = page.days[static_cast<std::size_t>(day)];
        for (int period = 1; period <= kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            subjectBox(day, period)->setPlainText(d.subjects[at]);
            contentBox(day, period)->setPlainText(d.contents[at]);
            for (QPlainTextEdit* box : {subjectBox(day, period), contentBox(day, period)}) {
                box->setReadOnly(!open);
                QPalette pal = box->palette();
                // Open days go back to the plain background; closed days get the closed tint and,
                // from the line above, become read-only.
                pal.setColor(QPalette::Base, open ? m_boxPalette.color(QPalette::Base) : kClosedTint);
                box->setPalette(pal);
            }
        }
        m_dayLabel[static_cast<std::size_t>(day)]->setText(diary::dayCaption(date));
        // The day's holiday, else the calendar's entries of it (休業日, 行事 …).
        QStringList notes;
        if (const std::optional<holidays::Holiday> holiday = holidays::holidayOf(date))
            notes << holiday->name;
        for (const plan::CalendarEntry& e : m_plan.calendar.entries)
            if (e.covers(date) && !e.text.isEmpty())
                notes << e.text;
        if (!m_diary.year().contains(date))
            notes << QStringLiteral("年度外");
        look::setOneLineText(m_dayNote[static_cast<std::size_t>(day)], notes.join(QStringLiteral("・")));
    }
    m_aims->setPlainText(page.notes.aims);
    m_reflection->setPlainText(page.notes.reflection);
    m_notes->setPlainText(page.notes.notes);
    // The week's three fields are always editable once a page is shown, whichever days are closed.
    for (auto* box : {m_aims, m_reflection, m_notes})
        box->setReadOnly(false);
    // This becomes the baseline for the next store, and its presence is what enables the week
    // buttons.
    m_page = page;
    // Saturday is five days after Monday. For a week of 7 to 12 April, the title ends in
    // "4月7日～4月12日".
    const QDate saturday = page.monday.addDays(kDays - 1);
    setWindowTitle(QStringLiteral("週案 — %1 %2月%3日～%4月%5日")
                       .arg(m_diary.year().caption())
                       .arg(page.monday.month())
                       .arg(page.monday.day())
                       .arg(saturday.month())
                       .arg(saturday.day()));
    updateButtons();
}

// Reads every box back, closed days included; those still hold what was read. Without a shown
// page, the Monday is an invalid date.
plan::WeekPage WeekPlanWindow::shownPage() const
{
    plan::WeekPage page;
    page.monday = m_page ? m_page->monday : QDate();
    for (int day = 0; day < kDays; ++day)
        for (int period = 1; period <= kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            page.days[static_cast<std::size_t>(day)].subjects[at] = subjectBox(day, period)->toPlainText();
            page.days[static_cast<std::size_t>(day)].contents[at] = contentBox(day, period)->toPlainText();
        }
    page.notes = {m_aims->toPlainText(), m_reflection->toPlainText(), m_notes->toPlainText()};
    return page;
}

// It returns true when no page is shown, so a caller that stores before moving on is not stopped.
// After a successful write, the baseline becomes what was written; the fill tints and the undo
// stack stay.
bool WeekPlanWindow::storeShown()
{
    if (!m_page)
        return true; // nothing read, nothing to store
    const plan::WeekPage page = shownPage();
    if (!attempt(diary::Action::Store, [&] { plan::writeWeekPage(m_diary, page, m_open, &*m_page); }))
        return false;
    m_page = page;
    return true;
}

// It re-reads the shown Monday, so unsaved typing and any undoable fills are replaced by what the
// workbook holds.
bool WeekPlanWindow::reloadShown()
{
    return m_page ? load(m_page->monday) : true;
}

// It refuses, without storing, a week whose Saturday is before the year's first day or whose
// Monday is after its last. For a step back from Monday 14 April, the target week is 7 to 12
// April.
bool WeekPlanWindow::showWeek(int weeksForward)
{
    if (!m_page)
        return false;
    const QDate monday = m_page->monday.addDays(7 * weeksForward);
    // Only weeks with a day of the year.
    if (monday.addDays(kDays - 1) < m_diary.year().first() || monday > m_diary.year().last())
        return false;
    const plan::WeekPage page = shownPage();
    plan::LoadedWeekPage next;
    // The store and the read are one workbook access. `m_page` follows the write at once, so if
    // the read then fails, the baseline still matches what was stored, and the old boxes stay
    // shown.
    if (!attempt(diary::Action::StoreAndLoad, [&] {
            plan::writeWeekPage(m_diary, page, m_open, &*m_page);
            m_page = page;
            next = plan::readWeekPage(m_diary, monday);
        }))
        return false;
    showPage(next);
    return true;
}

// Only subject boxes of open days are filled; content boxes are left alone. It returns the number
// of boxes written, `nullopt` when nothing is shown or the read failed, and `nullopt` after a
// report when the plan has a fault.
std::optional<int> WeekPlanWindow::fillFromTimetable()
{
    if (!m_page)
        return std::nullopt;
    // The plan as it is now (the 時間割 window may have changed it since the week was shown).
    plan::LoadedWeekPage fresh;
    // The whole page is read again only for its plan. The boxes, baseline and day notes stay as
    // they are shown.
    if (!attempt(diary::Action::Load, [&] { fresh = plan::readWeekPage(m_diary, m_page->monday); }))
        return std::nullopt;
    if (fresh.planFault) {
        look::reportProblem(this, QStringLiteral("時間割か行事予定の表が読めないので、時間割から埋められません。"
                                                 "表を直してから、もう一度押してください。\n\n%1")
                                      .arg(*fresh.planFault));
        return std::nullopt;
    }
    m_plan = fresh.plan;
    QList<diary::DaySubjects> days;
    for (int day = 0; day < kDays; ++day) {
        if (!m_open[static_cast<std::size_t>(day)])
            continue;
        diary::PeriodTexts subjects;
        for (int period = 1; period <= kPeriods; ++period)
            subjects[static_cast<std::size_t>(period - 1)] = subjectBox(day, period)->toPlainText();
        // `fillsFor` is given the subjects now in the boxes of the open days, Monday to Saturday
        // of the shown week.
        days.push_back({m_page->monday.addDays(day), subjects});
    }
    FillStep step;
    for (const plan::Fill& f : plan::fillsFor(days, m_plan, m_diary.year(), m_page->monday, m_page->monday.addDays(kDays - 1)))
        step.boxes.push_back({subjectBox(int(m_page->monday.daysTo(f.date)), f.period), f.subject});
    fillBoxes(step);
    return int(step.boxes.size());
}

std::optional<int> WeekPlanWindow::copyPreviousWeek()
{
    if (!m_page)
        return std::nullopt;
    // The week before is read straight from the diary, not as a page. Its array starts on Sunday.
    const QDate previousMonday = m_page->monday.addDays(-7);
    std::array<diary::DayEntry, diary::WeekEntry::kDays> previous;
    if (!attempt(diary::Action::Load, [&] { previous = m_diary.readWeekDays(previousMonday); }))
        return std::nullopt;
    FillStep step;
    for (int day = 0; day < kDays; ++day) {
        if (!m_open[static_cast<std::size_t>(day)])
            continue;
        // Column 0 is Monday, so it reads entry 1 of the Sunday-based array.
        const diary::DayEntry& was = previous[static_cast<std::size_t>(day + 1)]; // Sunday is 0
        for (int period = 1; period <= kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            for (auto [box, text] : {std::pair{subjectBox(day, period), was.subjects[at]},
                                     std::pair{contentBox(day, period), was.contents[at]}})
                if (box->toPlainText().isEmpty() && !text.isEmpty())
                    step.boxes.push_back({box, text});
        }
    }
    fillBoxes(step);
    return int(step.boxes.size());
}

// An empty step is not pushed, so 元に戻す never takes back a fill that wrote nothing.
void WeekPlanWindow::fillBoxes(const FillStep& step)
{
    if (step.boxes.isEmpty())
        return;
    for (const auto& [box, text] : step.boxes) {
        box->setPlainText(text);
        markFilled(box, true);
    }
    m_steps.push_back(step);
    updateButtons();
}

bool WeekPlanWindow::undoFill()
{
    if (m_steps.isEmpty())
        return false;
    // Steps are undone newest first.
    const FillStep step = m_steps.takeLast();
    // Each box was empty before the fill; one the teacher has typed in since keeps what it has.
    for (const auto& [box, text] : step.boxes) {
        // A box is cleared only if it still holds exactly what the fill put there.
        if (box->toPlainText() == text)
            box->setPlainText(QString());
        // The tint stays while an older step on the stack also lists the box. For example, a box
        // filled by one step, emptied by the teacher and filled by a later step stays tinted after
        // the later step is undone.
        bool stillFilled = false;
        for (const FillStep& other : m_steps)
            for (const auto& entry : other.boxes)
                stillFilled = stillFilled || entry.first == box;
        if (!stillFilled)
            markFilled(box, false);
    }
    updateButtons();
    // It returns false when no fill is left to undo.
    return true;
}

// `m_filled` tracks the tinted boxes. Untinting always paints the plain background, so this is
// only called on open days' boxes or before `showPage` paints the closed ones.
void WeekPlanWindow::markFilled(QPlainTextEdit* box, bool filled)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, filled ? kFilledTint : m_boxPalette.color(QPalette::Base));
    box->setPalette(pal);
    if (filled)
        m_filled.insert(box);
    else
        m_filled.remove(box);
}

// Resets the tint on every period box, closed days included, and forgets all the steps. `showPage`
// depends on it for a fresh start.
void WeekPlanWindow::clearFills()
{
    for (auto* box : m_subjects)
        markFilled(box, false);
    for (auto* box : m_contents)
        markFilled(box, false);
    m_steps.clear();
    updateButtons();
}

void WeekPlanWindow::updateButtons()
{
    m_undo->setEnabled(!m_steps.isEmpty());
    const bool shown = m_page.has_value();
    m_fill->setEnabled(shown);
    m_copy->setEnabled(shown);
    const diary::SchoolYear& year = m_diary.year();
    // The Saturday of the week before must be in the year. This is the same test `showWeek(-1)`
    // makes: Monday − 7 + 5 = Monday − 2.
    m_previous->setEnabled(shown && m_page->monday.addDays(-2) >= year.first());
    // The next Monday must not be after the year's last day, which matches `showWeek(1)`. The
    // `shown &&` guards the dereference of `m_page`.
    m_next->setEnabled(shown && m_page->monday.addDays(7) <= year.last());
}

} // namespace corvelle::weekplan
