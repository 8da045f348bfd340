#include "shell/shell.h"

#include "diary/yearfiles.h"
#include "resources/look.h"

#include <QMessageBox>
#include <QPushButton>

namespace corvelle::shell {

namespace {

// Unloading: the window goes at once as far as the program is concerned; Qt deletes it once
// control is back in the event loop, since the unload may run inside one of its own handlers.
template <typename Window>
void destroy(QPointer<Window>& window)
{
    if (Window* w = window.data()) {
        window.clear();
        w->hide();
        w->deleteLater();
    }
}

// A hidden window stored its texts when it was left, and another window may have stored newer
// texts into the same rows since: before it stores again (at exit), it takes them in, so that
// it writes nothing older. Should that load fail, it has nothing unsaved and need not store.
template <typename Window>
bool isCurrent(Window* window, bool (Window::*reload)())
{
    return window->isVisible() || (window->*reload)();
}

bool askTheTeacher(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Corvelle"), text, QMessageBox::NoButton, parent);
    QPushButton* stay = box.addButton(QStringLiteral("画面に戻る"), QMessageBox::RejectRole);
    QPushButton* leave = box.addButton(QStringLiteral("保存せずに閉じる"), QMessageBox::DestructiveRole);
    box.setDefaultButton(stay);
    box.exec();
    return box.clickedButton() == leave;
}

} // namespace

Shell::Shell(diary::Diary diary, day::DocumentLauncher launcher, QObject* parent)
    : QObject(parent), m_diary(std::move(diary)), m_launcher(std::move(launcher)), m_leaveQuestion(askTheTeacher),
      m_yearChooser(chooseYear)
{
}

Shell::~Shell()
{
    destroy(m_month);
    destroy(m_week);
    destroy(m_day);
}

void Shell::adoptDayWindow(day::Form1* form1)
{
    m_day = form1;
    connect(form1, &day::Form1::weekRequested, this, &Shell::dayToWeek);
    connect(form1, &day::Form1::monthRequested, this, &Shell::dayToMonth);
    connect(form1, &day::Form1::exitRequested, this, &Shell::exitProgram);
    connect(form1, &day::Form1::closeRequested, this, &Shell::exitProgram);
    connect(form1, &day::Form1::yearRequested, this, &Shell::changeYear);
    connect(form1, &day::Form1::statisticsRequested, this,
            [this] { day::openStatistics(m_day, m_diary.store().folder(), m_launcher); });
}

bool Shell::isLoaded(WindowId window) const
{
    switch (window) {
    case WindowId::Day:
        return m_day;
    case WindowId::Week:
        return m_week;
    case WindowId::Month:
        return m_month;
    }
    return false;
}

bool Shell::isVisible(WindowId window) const
{
    switch (window) {
    case WindowId::Day:
        return m_day && m_day->isVisible();
    case WindowId::Week:
        return m_week && m_week->isVisible();
    case WindowId::Month:
        return m_month && m_month->isVisible();
    }
    return false;
}

void Shell::present(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

bool Shell::showDay()
{
    // The week or month window may have stored this day's schedule or periods meanwhile.
    m_day->reloadShownDay();
    present(m_day);
    return true;
}

bool Shell::showWeek()
{
    if (m_week) {
        m_week->reloadWeek();
    } else {
        m_week = new week::Form5(m_diary);
        connect(m_week, &week::Form5::dayRequested, this, &Shell::weekToDay);
        connect(m_week, &week::Form5::monthRequested, this, &Shell::weekToMonth);
        connect(m_week, &week::Form5::closeRequested, this, &Shell::closeWeek);
        if (!m_week->load(m_day->date())) {
            destroy(m_week);
            return false;
        }
    }
    present(m_week);
    return true;
}

bool Shell::showMonth()
{
    if (m_month) {
        m_month->reloadMonth();
    } else {
        m_month = new month::Form7(m_diary);
        connect(m_month, &month::Form7::dayRequested, this, &Shell::monthToDay);
        connect(m_month, &month::Form7::weekRequested, this, &Shell::monthToWeek);
        connect(m_month, &month::Form7::closeRequested, this, &Shell::closeMonth);
        if (!m_month->load(m_day->date())) {
            destroy(m_month);
            return false;
        }
    }
    present(m_month);
    return true;
}

void Shell::leave(QWidget* from, bool stored, bool (Shell::*showTarget)())
{
    if (!stored)
        return; // the window stays, with its texts; the teacher has been told
    from->hide();
    if (!(this->*showTarget)())
        present(from);
}

void Shell::dayToWeek() { leave(m_day, m_day->storeShownDay(), &Shell::showWeek); }
void Shell::dayToMonth() { leave(m_day, m_day->storeShownDay(), &Shell::showMonth); }
void Shell::weekToDay() { leave(m_week, m_week->data_save(), &Shell::showDay); }
void Shell::weekToMonth() { leave(m_week, m_week->data_save(), &Shell::showMonth); }
void Shell::monthToDay() { leave(m_month, m_month->save_Calender(), &Shell::showDay); }
void Shell::monthToWeek() { leave(m_month, m_month->save_Calender(), &Shell::showWeek); }

bool Shell::confirmLeave(QWidget* parent, const QString& whatIsLost)
{
    return m_leaveQuestion(parent, QStringLiteral("保存できなかったため、%1で入力した内容はまだ data.xls に入っていません。\n\n"
                                                  "「画面に戻る」を選ぶと、内容を残したまま画面に戻ります。原因を取り除いてから、もう一度お試しください。\n"
                                                  "「保存せずに閉じる」を選ぶと、%1で入力した内容は失われます。")
                                       .arg(whatIsLost));
}

bool Shell::unloadWeek(bool exiting)
{
    if (!m_week)
        return true;
    if (isCurrent(m_week.data(), &week::Form5::reloadWeek) && !m_week->data_save()
        && !confirmLeave(m_week, QStringLiteral("週日程の画面")))
        return false;
    destroy(m_week);
    if (!exiting)
        showDay();
    return true;
}

bool Shell::unloadMonth(bool exiting)
{
    if (!m_month)
        return true;
    if (isCurrent(m_month.data(), &month::Form7::reloadMonth) && !m_month->save_Calender()
        && !confirmLeave(m_month, QStringLiteral("月日程の画面")))
        return false;
    destroy(m_month);
    if (!exiting)
        showDay();
    return true;
}

void Shell::closeWeek() { unloadWeek(false); }
void Shell::closeMonth() { unloadMonth(false); }

void Shell::exitProgram()
{
    if (!m_day)
        return;
    if (!unloadMonth(true) || !unloadWeek(true))
        return;
    if (!m_day->storeShownDay() && !confirmLeave(m_day, QStringLiteral("日記の画面")))
        return;
    destroy(m_day);
    emit finished();
}

QDate Shell::today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }

void Shell::changeYear()
{
    if (!m_day || !m_day->isVisible())
        return;
    const int inUse = m_diary.year().startYear();
    const std::optional<int> chosen =
        m_yearChooser(m_day, yearChoices(m_diary.store().folder(), m_diary.year(), today()), inUse);
    if (chosen && *chosen != inUse)
        switchToYear(*chosen);
}

bool Shell::switchToYear(int startYear)
{
    if (!m_day->storeShownDay())
        return false;
    // The hidden windows stored their texts when they were left; they belong to the old year.
    destroy(m_month);
    destroy(m_week);
    const QString folder = m_diary.store().folder();
    try {
        diary::switchYear(folder, m_diary.year(), startYear);
    } catch (const store::StoreError& error) {
        look::reportProblem(m_day, QStringLiteral("%1 に切り替えられませんでした。\n\n")
                                       .arg(diary::SchoolYear::starting(startYear).caption())
                                   + error.message());
        m_day->reloadShownDay();
        return false;
    }
    m_diary = diary::Diary(m_diary.store(), diary::SchoolYear::starting(startYear));
    m_day->changeDiary(m_diary, openingDay(m_diary.year(), today()));
    return true;
}

} // namespace corvelle::shell
