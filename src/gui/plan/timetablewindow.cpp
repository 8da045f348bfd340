/*
 * Edits the year's timetables: the base and named patterns are shown one at a time in a
 * weekday-by-period grid, beside a table of date ranges that each choose a pattern. The grid's
 * texts reach m_plan only through keepShown, which must run before showPattern redraws the grid,
 * or typed subjects are lost. load reads the plan and copies the timetables into m_stored, which
 * changed compares against. done stores on closing, while reject asks first and then leaves past
 * done. Filling to the year's end stores first, then fills the diary.
 */
#include "gui/plan/timetablewindow.h"

#include "core/diary/failure.h"
#include "core/diary/schoolyear.h"
#include "gui/look/calendar.h"
#include "gui/look/choicelist.h"
#include "gui/look/problems.h"
#include "gui/look/widgets.h"
#include "core/plan/planstore.h"
#include "core/plan/schooldays.h"
#include "core/plan/sheets.h"
#include "gui/plan/planwindows.h"
#include "core/tally/lessons.h"
#include "core/tally/settings.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>

namespace corvelle::planwin {

namespace {

// The pattern box always holds this name at index 0 for the base, and checkedName refuses it as a
// pattern's name.
const QString kBaseName = QStringLiteral("基本時間割");

// choicesShown reads texts of this form back through plan::dateOfCell.
QString dateText(QDate date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }

// The names offered in the boxes: the school timetables' subjects and the alias table's full
// names, each once.
QStringList subjectChoices()
{
    // The known subjects come first, then the alias full names that are not already listed, in
    // their own order.
    QStringList names = tally::knownSubjects();
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    const tally::AliasTable aliases = tally::AliasTable::load(*settings);
    for (const QString& full : aliases.entries())
        if (!names.contains(full))
            names << full;
    return names;
}

} // namespace

TimetableWindow::TimetableWindow(diary::Diary diary, QWidget* parent) : QDialog(parent), m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("TimetableWindow"));
    setWindowTitle(QStringLiteral("時間割 — %1").arg(m_diary.year().caption()));
    // Empty functions choose the real dialogs, and this call also sets m_askLeave before any
    // button can be pressed.
    setDialogs({}, {}, {});

    auto* patterns = new QHBoxLayout;
    patterns->addWidget(new QLabel(QStringLiteral("日課："), this));
    m_patternBox = new QComboBox(this);
    m_patternBox->setObjectName(QStringLiteral("PatternBox"));
    m_patternBox->setMinimumContentsLength(10);
    patterns->addWidget(m_patternBox);
    auto* add = new QPushButton(QStringLiteral("追加"), this);
    auto* rename = new QPushButton(QStringLiteral("名前の変更"), this);
    auto* remove = new QPushButton(QStringLiteral("削除"), this);
    for (auto* button : {add, rename, remove})
        patterns->addWidget(button);
    patterns->addStretch();

    // The names offered while a subject is typed, in a strip under the grid: a list under the
    // box would lie over the boxes below it and take a click aimed at them.
    auto* offered = new look::ChoiceList(subjectChoices(), this);
    offered->setObjectName(QStringLiteral("SubjectChoices"));
    auto* grid = new QGridLayout;
    const QStringList headers{QStringLiteral("時限"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                              QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    for (int column = 0; column < headers.size(); ++column)
        grid->addWidget(new QLabel(headers[column], this), 0, column, Qt::AlignCenter);
    // Grid rows are periods and columns are weekdays, with row 0 and column 0 as headings. For
    // example, Cell3_2 is 水's second period at grid row 2, column 3, stored in m_cells[2][1].
    for (int period = 1; period <= plan::kPeriods; ++period) {
        grid->addWidget(new QLabel(QString::number(period), this), period, 0, Qt::AlignCenter);
        for (int weekday = 1; weekday <= plan::kWeekdays; ++weekday) {
            auto* box = new QLineEdit(this);
            box->setObjectName(QStringLiteral("Cell%1_%2").arg(weekday).arg(period));
            box->setMaxLength(64);
            box->setMinimumWidth(90);
            offered->serve(box);
            look::fitLineText(box); // 総合的な学習の時間 shown whole
            m_cells[static_cast<std::size_t>(weekday - 1)][static_cast<std::size_t>(period - 1)] = box;
            grid->addWidget(box, period, weekday);
        }
    }

    auto* offers = new QHBoxLayout;
    offers->addWidget(new QLabel(QStringLiteral("候補："), this));
    offers->addWidget(offered, 1);

    auto* fill = new QHBoxLayout;
    fill->addWidget(new QLabel(QStringLiteral("この日から年度末まで："), this));
    m_fillFrom = new QDateEdit(this);
    m_fillFrom->setCalendarPopup(true);
    m_fillFrom->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // The fill can start only on a day of the diary's year, since fillToYearEnd runs to that
    // year's last day.
    m_fillFrom->setDateRange(m_diary.year().first(), m_diary.year().last());
    // The calendar every window has: Sunday first, Saturdays teal, holidays in the Sunday colour.
    m_fillFrom->setCalendarWidget(look::makeMonthCalendar(m_fillFrom, "FillFromCalendar", m_diary.year().first(),
                                                          m_diary.year().last()));
    const QDate today = QDate::currentDate();
    // This is today when it lies in the year, otherwise the year's first day. It also dates the
    // week that a new choice row covers.
    m_opened = today >= m_diary.year().first() && today <= m_diary.year().last() ? today : m_diary.year().first();
    m_fillFrom->setDate(m_opened);
    fill->addWidget(m_fillFrom);
    m_fillButton = new QPushButton(QStringLiteral("年度末まで埋める"), this);
    m_fillButton->setToolTip(QStringLiteral("授業のある日の空いている時限に、時間割と行事予定から教科を入れます"));
    fill->addWidget(m_fillButton);
    fill->addStretch();
    auto* close = new QPushButton(QStringLiteral("保存して閉じる"), this);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setToolTip(QStringLiteral("保存せずに閉じます（変更があれば、保存するかどうかを聞きます）"));
    fill->addWidget(close);
    fill->addWidget(cancel);

    auto* choiceButtons = new QHBoxLayout;
    choiceButtons->addWidget(new QLabel(QStringLiteral("日課の指定"), this));
    auto* addChoiceButton = new QPushButton(QStringLiteral("追加"), this);
    auto* removeChoiceButton = new QPushButton(QStringLiteral("削除"), this);
    choiceButtons->addWidget(addChoiceButton);
    choiceButtons->addWidget(removeChoiceButton);
    choiceButtons->addStretch();
    // Each row has two date items and a QComboBox set as the cell widget, so a row's pattern is
    // read from the widget, not from an item.
    m_choices = new QTableWidget(0, 3, this);
    m_choices->setObjectName(QStringLiteral("Choices"));
    m_choices->setHorizontalHeaderLabels({QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("日課")});
    m_choices->horizontalHeader()->setSectionResizeMode(ChoicePattern, QHeaderView::Stretch);
    m_choices->setColumnWidth(ChoiceFirst, 100);
    m_choices->setColumnWidth(ChoiceLast, 100);
    m_choices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_choices->setMinimumHeight(120);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(patterns);
    layout->addLayout(grid);
    layout->addLayout(offers);
    layout->addLayout(choiceButtons);
    layout->addWidget(m_choices);
    layout->addLayout(fill);

    // activated comes only from the teacher's pick, not from refillPatternBox's setCurrentIndex.
    // The pattern being left keeps its grid texts before the next one is drawn.
    connect(m_patternBox, &QComboBox::activated, this, [this](int index) {
        keepShown();
        showPattern(index);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        if (const auto name = m_askName(this, QStringLiteral("新しい日課の名前："), {}))
            addPattern(*name);
    });
    connect(rename, &QPushButton::clicked, this, [this] {
        // Index 0 is the base, which has no entry in patterns, so it can be neither renamed nor
        // deleted.
        if (m_shown == 0)
            return m_tell(this, QStringLiteral("基本時間割の名前は変えられません。"));
        if (const auto name = m_askName(this, QStringLiteral("日課の新しい名前："), m_patternBox->currentText()))
            renamePattern(*name);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_shown == 0)
            return m_tell(this, QStringLiteral("基本時間割は削除できません。"));
        if (m_ask(this, QStringLiteral("日課「%1」を削除しますか？").arg(m_patternBox->currentText())))
            deletePattern();
    });
    // The new row covers the week of the date the window opened on.
    connect(addChoiceButton, &QPushButton::clicked, this, [this] { addChoice(m_opened); });
    connect(removeChoiceButton, &QPushButton::clicked, this, &TimetableWindow::deleteSelectedChoices);
    connect(m_fillButton, &QPushButton::clicked, this, [this] { fillToYearEnd(m_fillFrom->date()); });
    // accept goes through done, which stores, while cancel goes through the reject override.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter after a subject confirms what was typed; it must not press a button of the window
    // (the first one would ask for a new pattern's name).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

void TimetableWindow::setDialogs(Ask ask, AskName askName, Tell tell)
{
    // Each empty function falls back to the real dialog. A leave question that is already set is
    // kept.
    m_ask = ask ? std::move(ask) : Ask(look::askYesNo);
    m_askName = askName ? std::move(askName) : AskName([](QWidget* parent, const QString& label, const QString& name) {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, QStringLiteral("日課の名前"), label, QLineEdit::Normal, name, &ok);
        // A cancelled dialog gives nothing, so add and rename do nothing. An accepted empty text
        // goes on to checkedName, which refuses it.
        return ok ? std::optional<QString>(text) : std::nullopt;
    });
    m_tell = tell ? std::move(tell) : Tell(tellInfo);
    if (!m_askLeave)
        m_askLeave = [](QWidget* parent) { return look::askLeaveChanged(parent, QStringLiteral("時間割")); };
}

bool TimetableWindow::load()
{
    // readPlan has told the teacher. m_loaded stays false, so save returns true without storing
    // and changed reports nothing.
    if (!readPlan(this, m_diary, m_plan))
        return false;
    m_loaded = true;
    // This is the baseline for changed, and save replaces it after each successful store.
    m_stored = m_plan.timetables;
    look::setSchoolDays(m_fillFrom->calendarWidget(), plan::schoolDayNotes(m_plan));
    // Rows from an earlier load are dropped before the read choices are added.
    m_choices->setRowCount(0);
    for (const plan::PatternChoice& choice : m_plan.timetables.choices)
        addChoiceRow(choice);
    // This shows the base, and refills the row boxes with the pattern names.
    refillPatternBox(0);
    return true;
}

void TimetableWindow::addChoiceRow(const plan::PatternChoice& choice)
{
    // The row is appended at the end. Its box offers the patterns only, never the base.
    const int row = m_choices->rowCount();
    m_choices->insertRow(row);
    m_choices->setItem(row, ChoiceFirst, new QTableWidgetItem(dateText(choice.first)));
    m_choices->setItem(row, ChoiceLast, new QTableWidgetItem(dateText(choice.last)));
    auto* pattern = new QComboBox(m_choices);
    for (const plan::Timetable& t : m_plan.timetables.patterns)
        pattern->addItem(t.name);
    // A name not among the patterns gives -1, which leaves the box with no current item and an
    // empty text.
    pattern->setCurrentIndex(pattern->findText(choice.pattern));
    m_choices->setCellWidget(row, ChoicePattern, pattern);
}

void TimetableWindow::refillChoiceBoxes()
{
    // After patterns are added, renamed or deleted, each row's box is rebuilt with the current
    // names while keeping its chosen name. A name that is gone leaves the box with no current
    // item.
    for (int row = 0; row < m_choices->rowCount(); ++row) {
        // The cast relies on every row having the QComboBox that addChoiceRow sets.
        auto* box = static_cast<QComboBox*>(m_choices->cellWidget(row, ChoicePattern));
        const QString current = box->currentText();
        box->clear();
        for (const plan::Timetable& t : m_plan.timetables.patterns)
            box->addItem(t.name);
        box->setCurrentIndex(box->findText(current));
    }
}

bool TimetableWindow::addChoice(QDate date)
{
    // A choice names a pattern and the base cannot be chosen, so without patterns there is nothing
    // to name.
    if (m_plan.timetables.patterns.isEmpty()) {
        m_tell(this, QStringLiteral("日課の指定の前に、「追加」で日課（短縮日課など）を作ってください。"));
        return false;
    }
    // The range runs from the week's Monday to kWeekdays-1 days later, clipped to the year, so a
    // week that starts before the year's first day begins on that day. The pattern is the one
    // shown: m_shown 2 picks patterns[1], and m_shown 0 (the base) picks patterns[0].
    const QDate monday = diary::monday_of(date);
    plan::PatternChoice choice{std::max(monday, m_diary.year().first()),
                               std::min(monday.addDays(plan::kWeekdays - 1), m_diary.year().last()),
                               m_plan.timetables.patterns.at(std::max(m_shown, 1) - 1).name};
    addChoiceRow(choice);
    m_choices->selectRow(m_choices->rowCount() - 1);
    return true;
}

void TimetableWindow::deleteSelectedChoices()
{
    // Selected cells give their distinct rows. With nothing selected, the current row is used.
    std::set<int> rows;
    for (const QModelIndex& index : m_choices->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && m_choices->currentRow() >= 0)
        rows.insert(m_choices->currentRow());
    // Rows are removed from the bottom up so the earlier removals do not shift the later indices.
    // Rows {1,3} remove 3, then 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_choices->removeRow(*it);
}

// The rows are checked in order and the first bad row stops the check, so nothing is returned, not
// even the good rows. With `tell` false, changed and timetables check quietly.
std::optional<QList<plan::PatternChoice>> TimetableWindow::choicesShown(bool tell)
{
    QList<plan::PatternChoice> choices;
    for (int row = 0; row < m_choices->rowCount(); ++row) {
        const auto date = [&](int column) {
            const QTableWidgetItem* item = m_choices->item(row, column);
            // The cell text is wrapped as a sheet value so the workbook's date parser reads it. A
            // cell without an item reads as empty text.
            return plan::dateOfCell(store::SheetValue{item ? item->text() : QString(), {}, {}});
        };
        const std::optional<QDate> first = date(ChoiceFirst);
        const std::optional<QDate> last = date(ChoiceLast);
        const QString pattern = static_cast<QComboBox*>(m_choices->cellWidget(row, ChoicePattern))->currentText();
        QString fault;
        // The checks run in a fixed order and only the first fault found is told. A row with both
        // dates unreadable and no pattern reports only the dates.
        if (!first || !last)
            fault = QStringLiteral("開始日と終了日は 2026/4/6 の形で入れてください。");
        else if (*last < *first)
            fault = QStringLiteral("終了日が開始日より前です。");
        else if (const QString outside = plan::outsideYear(*first, *last, m_diary.year()); !outside.isEmpty())
            fault = outside;
        else if (m_plan.timetables.pattern(pattern) == nullptr)
            fault = QStringLiteral("日課を選んでください。");
        if (!fault.isEmpty()) {
            if (tell) {
                // `row + 1` counts rows from the top as the teacher sees them.
                m_tell(this, QStringLiteral("日課の指定の上から %1 番目の行を保存できません。%2\n"
                                            "直してから、もう一度保存してください。")
                                 .arg(row + 1)
                                 .arg(fault));
                m_choices->selectRow(row);
            }
            return std::nullopt;
        }
        choices.append({*first, *last, pattern});
    }
    return choices;
}

QLineEdit* TimetableWindow::cell(int weekday, int period) const
{
    // at() checks the range, so a weekday or period outside 1..kWeekdays or 1..kPeriods throws.
    return m_cells.at(static_cast<std::size_t>(weekday - 1)).at(static_cast<std::size_t>(period - 1));
}

void TimetableWindow::refillPatternBox(int select)
{
    // The caller must have run keepShown first, because showPattern overwrites every box of the
    // grid. Rebuilding the names here keeps the box indices in line with m_plan.
    m_patternBox->clear();
    m_patternBox->addItem(kBaseName);
    for (const plan::Timetable& pattern : m_plan.timetables.patterns)
        m_patternBox->addItem(pattern.name);
    m_patternBox->setCurrentIndex(select);
    showPattern(select);
    refillChoiceBoxes();
}

void TimetableWindow::showPattern(int index)
{
    // Index 0 is the base and index n is patterns[n-1]. For example, index 2 shows patterns[1].
    m_shown = index;
    const plan::Timetable& shown =
        index == 0 ? m_plan.timetables.base : m_plan.timetables.patterns.at(index - 1);
    for (int weekday = 1; weekday <= plan::kWeekdays; ++weekday)
        for (int period = 1; period <= plan::kPeriods; ++period)
            cell(weekday, period)->setText(shown.subject(weekday, period));
}

void TimetableWindow::keepShown()
{
    // This writes the trimmed texts into the pattern that m_shown names, so it must run before
    // m_shown changes.
    plan::Timetable& shown = m_shown == 0 ? m_plan.timetables.base : m_plan.timetables.patterns[m_shown - 1];
    for (int weekday = 1; weekday <= plan::kWeekdays; ++weekday)
        for (int period = 1; period <= plan::kPeriods; ++period)
            shown.setSubject(weekday, period, cell(weekday, period)->text().trimmed());
}

// This changes m_plan: the grid is kept, and the shown choices replace the plan's only when every
// row reads. Otherwise the previous choices stay.
plan::Timetables TimetableWindow::timetables()
{
    keepShown();
    if (const auto choices = choicesShown(false))
        m_plan.timetables.choices = *choices;
    return m_plan.timetables;
}

std::optional<QString> TimetableWindow::checkedName(const QString& name, const QString& current)
{
    // `current` is the pattern's own name on a rename, so keeping it passes, and it is empty on an
    // add. Renaming B週 to " B週 " trims to B週 and passes.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == kBaseName ||
        (trimmed != current && m_plan.timetables.pattern(trimmed) != nullptr)) {
        m_tell(this, trimmed.isEmpty() ? QStringLiteral("日課の名前を入れてください。")
                                       : QStringLiteral("日課「%1」はもうあります。別の名前にしてください。").arg(trimmed));
        return std::nullopt;
    }
    // A heading of the sheet as a name would make the sheet read as something else (in a
    // spreadsheet, and in an older Corvelle). A name an older file holds already may stay.
    if (trimmed != current && plan::isTitleOfTimetableSheet(trimmed)) {
        m_tell(this, QStringLiteral("「%1」は時間割のシートの見出しに使う言葉なので、日課の名前にはできません。"
                                    "別の名前（「短縮日課」「B週」など）にしてください。")
                         .arg(trimmed));
        return std::nullopt;
    }
    return trimmed;
}

bool TimetableWindow::addPattern(const QString& name)
{
    const auto checked = checkedName(name, {});
    if (!checked)
        return false;
    keepShown();
    // A pattern differs from the base in a few periods (a 短縮日課 drops the afternoon): it starts
    // as a copy of the base, to be changed where it differs.
    plan::Timetable pattern = m_plan.timetables.base;
    pattern.name = *checked;
    m_plan.timetables.patterns.append(pattern);
    // The box holds the base at 0, so the new last pattern sits at index patterns.size(). With
    // three patterns, that index is 3.
    refillPatternBox(static_cast<int>(m_plan.timetables.patterns.size()));
    return true;
}

bool TimetableWindow::renamePattern(const QString& name)
{
    if (m_shown == 0)
        return false;
    // The rename updates both m_plan's choices and the table. save reads the choices from the
    // table, and timetables may keep m_plan's.
    const QString old = m_plan.timetables.patterns[m_shown - 1].name;
    const auto checked = checkedName(name, old);
    if (!checked)
        return false;
    // This keeps the grid before refillPatternBox(m_shown) redraws it from m_plan.
    keepShown();
    m_plan.timetables.patterns[m_shown - 1].name = *checked;
    for (plan::PatternChoice& choice : m_plan.timetables.choices)
        if (choice.pattern == old)
            choice.pattern = *checked;
    for (int row = 0; row < m_choices->rowCount(); ++row) {
        auto* box = static_cast<QComboBox*>(m_choices->cellWidget(row, ChoicePattern));
        // Renaming the chosen item first lets refillChoiceBoxes find the new name. With the old
        // name it would find none and empty the box.
        if (box->currentText() == old)
            box->setItemText(box->currentIndex(), *checked);
    }
    refillPatternBox(m_shown);
    return true;
}

void TimetableWindow::deletePattern()
{
    if (m_shown == 0)
        return;
    const QString name = m_plan.timetables.patterns[m_shown - 1].name;
    // Without keepShown, the grid edits go with the deleted pattern. Choices naming it leave both
    // m_plan and the table, whose rows are walked from the bottom.
    m_plan.timetables.patterns.removeAt(m_shown - 1);
    m_plan.timetables.choices.removeIf([&](const plan::PatternChoice& choice) { return choice.pattern == name; });
    for (int row = m_choices->rowCount() - 1; row >= 0; --row)
        if (static_cast<QComboBox*>(m_choices->cellWidget(row, ChoicePattern))->currentText() == name)
            m_choices->removeRow(row);
    refillPatternBox(0);
}

bool TimetableWindow::save()
{
    // Returning true lets done close a window whose read failed.
    if (!m_loaded)
        return true; // nothing read, nothing to store
    // The rows are checked before anything changes, so a bad row stores nothing.
    const auto choices = choicesShown(true);
    if (!choices)
        return false; // nothing stored: the teacher was told which row
    keepShown();
    m_plan.timetables.choices = *choices;
    if (!writePlan(this, m_diary, m_plan))
        return false;
    // m_stored follows only a successful store, so changed compares against what the workbook
    // holds.
    m_stored = m_plan.timetables;
    return true;
}

bool TimetableWindow::changed()
{
    if (!m_loaded)
        return false;
    const std::optional<QList<plan::PatternChoice>> choices = choicesShown(false);
    // A choice row that does not read counts as changed, so cancelling asks instead of dropping it
    // silently. The call to timetables also brings in the grid edits.
    return !choices || timetables() != m_stored;
}

std::optional<plan::FillResult> TimetableWindow::fillToYearEnd(QDate from)
{
    const QDate last = m_diary.year().last();
    if (!m_ask(this, QStringLiteral("%1 から年度末（%2）までの授業のある日の空いている時限に、"
                                    "時間割と行事予定から教科を入れます。入力済みの時限はそのままです。\n"
                                    "時間割を保存してから埋めます。よろしいですか？")
                         .arg(from.toString(QStringLiteral("yyyy/MM/dd")), last.toString(QStringLiteral("yyyy/MM/dd")))))
        return std::nullopt;
    // Filling uses m_plan only after it is stored. A bad choice row or a failed store ends here
    // with the teacher already told.
    if (!save())
        return std::nullopt;
    plan::FillResult result;
    try {
        // The range runs from `from` to the year's last day. A store error while filling is
        // reported as a failed store.
        result = plan::fillFromPlan(m_diary, m_plan, from, last);
    } catch (const store::StoreError& error) {
        look::reportProblem(this, diary::failureText(diary::Action::Store, error));
        return std::nullopt;
    }
    m_tell(this, QStringLiteral("%1 日、%2 時限を埋めました。").arg(result.days).arg(result.periods));
    return result;
}

void TimetableWindow::done(int result)
{
    // Closing stores what the window shows, as the diary's windows do when left; a failed store
    // keeps the window open with its texts.
    if (!save())
        return;
    // Only reject reaches QDialog::done without storing, by calling it directly.
    QDialog::done(result);
}

void TimetableWindow::reject()
{
    // changed is false before a load, so a window whose read failed closes without asking.
    if (changed()) {
        switch (m_askLeave(this)) {
        case look::LeaveChoice::Stay:
            return;
        case look::LeaveChoice::Save:
            accept(); // done() stores; a failed store keeps the window open
            return;
        case look::LeaveChoice::Discard:
            break;
        }
    }
    QDialog::done(Rejected); // past done(), which would store
}

void editTimetable(QWidget* parent, const diary::Diary& diary)
{
    // The window is shown only after a successful read, so a failed read leaves the teacher with
    // just the message.
    TimetableWindow window(diary, parent);
    if (window.load())
        window.exec();
}

} // namespace corvelle::planwin
