/*
 * Decides which school year's diary opens at start and on which day, and offers the teacher other
 * years while the program runs. openDiaryAtStart first lets finishCutShortSwitch settle an
 * interrupted switch. It then switches to a requested year, makes a missing diary, or asks whether
 * to move on to today's year, and reads the year back from the store after each change. openingDay
 * places today within that year. yearChoices builds the list of years that chooseYear shows in a
 * dialog.
 */
#include "app/years.h"

#include "core/diary/yearfiles.h"
#include "app/newyear.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvelle::shell {

using diary::SchoolYear;

Opening openDiaryAtStart(const store::DiaryStore& store, QDate today, std::optional<int> requestedYear,
                         const StartYearQuestion& ask)
{
    const QString folder = store.folder();
    // With no folder there is nothing to finish, so the notice stays empty; otherwise the switch
    // is settled for the requested year, or for the year that holds today.
    const QString notice = folder.isEmpty() ? QString()
                                            : diary::finishCutShortSwitch(
                                                  folder, requestedYear.value_or(SchoolYear::containing(today).startYear()));
    if (requestedYear) {
        // Without a data.xls the year in use is taken to be the requested one, so the switch goes
        // from that year to itself.
        const SchoolYear inUse = store.exists() ? diary::readYear(store) : SchoolYear::starting(*requestedYear);
        switchYearWithTimetables(folder, inUse, *requestedYear);
    } else if (!store.exists()) {
        diary::createDiaryIfMissing(store, SchoolYear::containing(today));
    }

    // Read again after any switch or creation above, which may have changed what data.xls holds.
    SchoolYear year = diary::readYear(store);
    // Only when no year was requested: a --school-year is used as given, even when today lies
    // after it.
    if (!requestedYear && today > year.last()) {
        const SchoolYear todays = SchoolYear::containing(today);
        // A year past kLatestStartYear is never offered, and an empty `ask` keeps the year in use
        // without a question.
        if (todays.startYear() <= SchoolYear::kLatestStartYear && ask && ask(year, todays)) {
            switchYearWithTimetables(folder, year, todays.startYear());
            year = diary::readYear(store);
        }
    }
    return Opening{diary::Diary(store, year), openingDay(year, today), notice};
}

// SchoolYear::clamp decides the day; a today inside the year comes back unchanged.
QDate openingDay(const SchoolYear& year, QDate today) { return year.clamp(today); }

bool askToStartTodaysYear(QWidget* parent, const SchoolYear& inUse, const SchoolYear& todays)
{
    // Short lines broken by hand where a phrase ends: the box never has to break one itself,
    // which for Japanese would fall anywhere inside a word.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Corvelle"),
                    QStringLiteral("data.xls の日記は%1のものですが、\n"
                                   "今日はもう%2です。\n\n"
                                   "%2の日記に切り替えますか？\n"
                                   "%1の日記は data-%3.xls として\n"
                                   "同じフォルダーに残ります。")
                        .arg(inUse.caption(), todays.caption())
                        .arg(inUse.startYear()),
                    QMessageBox::NoButton, parent);
    QPushButton* keep = box.addButton(QStringLiteral("%1のまま使う").arg(inUse.caption()), QMessageBox::RejectRole);
    QPushButton* change = box.addButton(QStringLiteral("%1に切り替える").arg(todays.caption()), QMessageBox::AcceptRole);
    // Default and Escape both go to "keep", so Return, Escape and closing the box never switch
    // years.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // Only a click on the switch button gives true; any other way of closing gives false.
    return box.clickedButton() == change;
}

QList<int> yearChoices(const QString& folder, const SchoolYear& inUse, QDate today)
{
    QList<int> years = diary::parkedYears(folder);
    const int todays = SchoolYear::containing(today).startYear();
    // For example, with today in the year starting 2026 this adds 2025, 2026 and 2027, along with
    // the year in use and the parked years.
    years << inUse.startYear() << todays - 1 << todays << todays + 1;
    std::sort(years.begin(), years.end());
    // std::unique removes only neighbours, so the sort before it is needed to drop every
    // duplicate.
    years.erase(std::unique(years.begin(), years.end()), years.end());
    // Parked or nearby years outside the range the program keeps diaries for are dropped.
    years.erase(std::remove_if(years.begin(), years.end(),
                               [](int y) { return y < SchoolYear::kEarliestStartYear || y > SchoolYear::kLatestStartYear; }),
                years.end());
    return years;
}

std::optional<int> chooseYear(QWidget* parent, const QList<int>& years, int inUse)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("YearDialog"));
    dialog.setWindowTitle(QStringLiteral("年度の切り替え"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("使う年度を選んでください。\n"
                                                "いま表示している内容は、切り替える前に保存します。"),
                                 &dialog));
    auto* list = new QComboBox(&dialog);
    list->setObjectName(QStringLiteral("years"));
    for (int year : years) {
        QString caption = SchoolYear::starting(year).caption();
        if (year == inUse)
            caption += QStringLiteral("（使用中）");
        list->addItem(caption, year);
        // Selects the year in use. When it is missing from `years`, the combo box stays on its
        // first item.
        if (year == inUse)
            list->setCurrentIndex(list->count() - 1);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("切り替える"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The item data is the year's first calendar year, as stored by addItem above.
    return list->currentData().toInt();
}

} // namespace corvelle::shell
