#include "app/shell.h"

#include "core/diary/yearfiles.h"
#include "gui/find/finddialog.h"
#include "core/plan/schooldays.h"
#include "gui/plan/calendarwindow.h"
#include "gui/plan/timetablewindow.h"
#include "app/newyear.h"
#include "gui/tally/gradedialog.h"
#include "gui/look/problems.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

namespace corvelle::shell {

namespace {

bool askTheTeacher(QWidget* parent, const QString& text)
{
    const std::unique_ptr<QMessageBox> box = makeLeaveQuestionBox(parent, text);
    box->exec();
    return box->clickedButton() && box->clickedButton()->objectName() == QLatin1String("leave");
}

// The one question when a window whose store failed is to be closed: which window, what went
// wrong, and the two ways on.
QString leaveQuestionText(const QString& windowName, const QString& fault)
{
    return QStringLiteral("%1で入力した内容を data.xls に保存できませんでした。\n\n%2\n\n"
                          "「画面に戻る」を選ぶと、入力した内容を残したまま%1に戻ります。"
                          "原因を取り除いてから、もう一度閉じてください。\n"
                          "「保存せずに閉じる」を選ぶと、%1で入力した内容は失われます。")
        .arg(windowName, fault);
}

// The week window with its buttons 時間割 and 行事予定 opening the year's plan windows.
week::WeekWindow* makeWeekWindow(const diary::Diary& diary)
{
    auto* window = new week::WeekWindow(diary);
    window->setPlanWindows(planwin::editTimetable, planwin::editCalendar);
    return window;
}

} // namespace

std::unique_ptr<QMessageBox> makeLeaveQuestionBox(QWidget* parent, const QString& text)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Corvelle"), text, QMessageBox::NoButton, parent);
    QPushButton* stay = box->addButton(QStringLiteral("画面に戻る"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("stay"));
    QPushButton* leave = box->addButton(QStringLiteral("保存せずに閉じる"), QMessageBox::DestructiveRole);
    leave->setObjectName(QStringLiteral("leave"));
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    return box;
}

Shell::Shell(diary::Diary diary, day::DocumentLauncher launcher, QObject* parent)
    : QObject(parent), m_diary(std::move(diary)), m_launcher(std::move(launcher)), m_leaveQuestion(askTheTeacher),
      m_yearChooser(chooseYear), m_yearSwitchQuestion(askToSwitchForResult),
      m_windows{{
          {WindowId::Day, nullptr, {}}, // made and loaded at start-up, under the splash
          {WindowId::Week, [](const diary::Diary& d) -> look::DiaryWindow* { return makeWeekWindow(d); }, {}},
          {WindowId::Month, [](const diary::Diary& d) -> look::DiaryWindow* { return new month::MonthWindow(d); }, {}},
          {WindowId::WeekPlan, [](const diary::Diary& d) -> look::DiaryWindow* { return new weekplan::WeekPlanWindow(d); }, {}},
      }}
{
}

Shell::~Shell()
{
    delete m_find.data();
    delete m_tally.data();
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        release(it->id);
}

void Shell::adoptDayWindow(day::DayWindow* days)
{
    entry(WindowId::Day).window = days;
    connectWindow(days);
    connect(days, &day::DayWindow::exitRequested, this, &Shell::exitProgram);
    connect(days, &day::DayWindow::yearRequested, this, &Shell::changeYear);
    connect(days, &day::DayWindow::statisticsRequested, this, &Shell::openStatistics);
}

void Shell::connectWindow(look::DiaryWindow* window)
{
    const WindowId id = [&] {
        for (const Entry& e : m_windows)
            if (e.window == window)
                return e.id;
        return WindowId::Day;
    }();
    connect(window, &look::DiaryWindow::windowRequested, this, [this, id](WindowId to) { go(id, to); });
    connect(window, &look::DiaryWindow::closeRequested, this, [this, id] { closeWindow(id); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window), &QShortcut::activated, this, &Shell::openFind);
    if (auto* week = qobject_cast<week::WeekWindow*>(window))
        connect(week, &week::WeekWindow::tallyRequested, this, [this] { showTally(WindowId::Week); });
}

void Shell::openStatistics()
{
    const QString folder = m_diary.store().folder();
    if (QFileInfo::exists(day::statisticsWorkbookPath(folder)))
        day::openStatistics(dayWindow(), folder, m_launcher);
    else
        showTally(WindowId::Day);
}

bool Shell::showTally(WindowId from)
{
    look::DiaryWindow* shown = window(from);
    if (!shown || !shown->storeShown())
        return false;
    // The year's class, asked once when the year's workbook has none.
    if (!tally::yearGradeOrAsk(shown, m_diary))
        return false;
    if (!m_tally)
        m_tally = new tally::TallyWindow(m_diary);
    else
        m_tally->setDiary(m_diary);
    if (!m_tally->load(today()))
        return false;
    present(m_tally);
    return true;
}

bool Shell::isLoaded(WindowId id) const { return window(id) != nullptr; }

bool Shell::isVisible(WindowId id) const
{
    const look::DiaryWindow* w = window(id);
    return w && w->isVisible();
}

void Shell::present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// Unloading: the window goes at once as far as the program is concerned; Qt deletes it once
// control is back in the event loop, since the unload may run inside one of its own handlers.
void Shell::release(WindowId id)
{
    QPointer<look::DiaryWindow>& window = entry(id).window;
    if (look::DiaryWindow* w = window.data()) {
        window.clear();
        w->hide();
        w->deleteLater();
    }
}

bool Shell::show(WindowId id, QDate on)
{
    Entry& e = entry(id);
    if (e.window) {
        // Another window may have stored some of what this one shows meanwhile.
        if (on.isValid())
            e.window->load(on);
        else
            e.window->reloadShown();
    } else {
        if (!e.make || !dayWindow())
            return false;
        e.window = e.make(m_diary);
        connectWindow(e.window);
        if (!e.window->load(on.isValid() ? on : dayWindow()->date())) {
            release(id);
            return false;
        }
    }
    present(e.window);
    return true;
}

void Shell::go(WindowId from, WindowId to, QDate on)
{
    look::DiaryWindow* leaving = window(from);
    if (!leaving || from == to)
        return;
    if (!leaving->storeShown())
        return; // the window stays, with its texts; the teacher has been told
    leaving->hide();
    // The week window and the 週案 view open on the week the other one shows.
    const bool sameWeek = (from == WindowId::Week && to == WindowId::WeekPlan)
        || (from == WindowId::WeekPlan && to == WindowId::Week);
    if (!show(to, on.isValid() ? on : sameWeek ? leaving->date() : QDate()))
        present(leaving);
}

bool Shell::unload(WindowId id, bool exiting)
{
    look::DiaryWindow* w = window(id);
    if (!w)
        return true;
    // A hidden window stored its texts when it was left, and another window may have stored
    // newer texts into the same rows since: before it stores again, it takes them in, so that it
    // writes nothing older. Should that load fail, it has nothing unsaved and need not store.
    // The day window, which every other window is reached from, is stored as it is.
    const bool current = id == WindowId::Day || w->isVisible() || w->reloadShown();
    if (current) {
        if (const std::optional<QString> fault = w->storeShownQuietly();
            fault && !m_leaveQuestion(w, leaveQuestionText(w->windowName(), *fault)))
            return false;
    }
    release(id);
    if (id == WindowId::Day) {
        if (m_tally)
            m_tally->hide();
        emit finished();
    }
    else if (!exiting)
        show(WindowId::Day);
    return true;
}

void Shell::closeWindow(WindowId id)
{
    if (id == WindowId::Day)
        exitProgram();
    else
        unload(id, false);
}

void Shell::exitProgram()
{
    if (!isLoaded(WindowId::Day))
        return;
    // The 週案 view, the month, the week, then the day: the reverse of the order they are built in.
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (!unload(it->id, true))
            return;
}

QDate Shell::today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

void Shell::changeYear()
{
    day::DayWindow* days = dayWindow();
    if (!days || !days->isVisible())
        return;
    const int inUse = m_diary.year().startYear();
    const std::optional<int> chosen =
        m_yearChooser(days, yearChoices(m_diary.store().folder(), m_diary.year(), today()), inUse);
    if (chosen && *chosen != inUse)
        switchToYear(*chosen);
}

bool Shell::switchToYear(int startYear)
{
    day::DayWindow* days = dayWindow();
    if (!days || !days->storeShownDay())
        return false;
    // The hidden windows stored their texts when they were left; they belong to the old year.
    release(WindowId::WeekPlan);
    release(WindowId::Month);
    release(WindowId::Week);
    if (m_tally)
        m_tally->hide();
    const QString folder = m_diary.store().folder();
    try {
        switchYearWithTimetables(folder, m_diary.year(), startYear);
    } catch (const store::StoreError& error) {
        look::reportProblem(days, QStringLiteral("%1 に切り替えられませんでした。\n\n")
                                       .arg(diary::SchoolYear::starting(startYear).caption())
                                   + error.message());
        days->reloadShownDay();
        return false;
    }
    std::shared_ptr<diary::Journal> journal = m_diary.journal();
    m_diary = diary::Diary(m_diary.store(), diary::SchoolYear::starting(startYear));
    // data.xls now holds another year, and its school calendar with it.
    plan::forgetSchoolDays();
    plan::schoolDaysOf(m_diary);
    m_diary.setJournal(std::move(journal)); // data.xls keeps its journal whichever year it holds
    days->changeDiary(m_diary, openingDay(m_diary.year(), today()));
    return true;
}

} // namespace corvelle::shell
