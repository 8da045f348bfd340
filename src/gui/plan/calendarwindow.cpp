/*
 * Edits the year plan's school calendar as a table, one row per entry. load() reads the plan and
 * fills the rows through show() and setRow(). entries() turns the rows back into sheet rows and
 * hands them to plan::calendarFromRows, so the table, the workbook and CSV files share one reader.
 * Storing happens in done(): accept() stores, and a row that does not read keeps the window open.
 * reject() compares shownTexts() with the snapshot m_storedTexts, taken at load and after each
 * store, and asks before discarding. CSV import only replaces the table, while both exports sort
 * by first day and write through store::writeOutputFile.
 */
#include "gui/plan/calendarwindow.h"

#include "gui/look/problems.h"
#include "core/plan/csv.h"
#include "core/plan/ical.h"
#include "core/plan/sheets.h"
#include "gui/plan/filepick.h"
#include "gui/plan/planwindows.h"
#include "core/store/outputfile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace corvelle::planwin {

namespace {

// The kinds each row's combo box offers, in this order; setRow picks the entry's kind by its name
// among them.
constexpr std::array kKinds{plan::EntryKind::Closed, plan::EntryKind::Event, plan::EntryKind::DaySwap,
                            plan::EntryKind::Short, plan::EntryKind::SchoolDay};

QString dateText(QDate date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }

// The export's suggested name: 行事予定 and the filter's extension (「CSV ファイル (*.csv)」).
QString exportName(const QString& filter)
{
    // Captures the extension after "(*" in a filter: "CSV ファイル (*.csv)" gives ".csv", so the name
    // is "行事予定.csv"; a filter without it, such as "(*)", gives "行事予定" alone.
    static const QRegularExpression extension(QStringLiteral("\\(\\*(\\.\\w+)"));
    return QStringLiteral("行事予定") + extension.match(filter).captured(1);
}

// The entries by their first day (entries of one day as they were): the order a teacher reads an
// exported calendar in.
plan::SchoolCalendar inDateOrder(plan::SchoolCalendar calendar)
{
    // Compares only first days, and being stable, keeps entries of one day in the order the table
    // had them.
    std::stable_sort(calendar.entries.begin(), calendar.entries.end(),
                     [](const plan::CalendarEntry& a, const plan::CalendarEntry& b) { return a.first < b.first; });
    return calendar;
}

} // namespace

CalendarWindow::CalendarWindow(diary::Diary diary, QWidget* parent) : QDialog(parent), m_diary(std::move(diary))
{
    setObjectName(QStringLiteral("CalendarWindow"));
    setWindowTitle(QStringLiteral("行事予定 — %1").arg(m_diary.year().caption()));
    // Empty functions install the defaults: the file picker, tellInfo and the leave question;
    // tests may call setDialogs again with their own.
    setDialogs({}, {});

    // The table starts empty; rows come only from show() or addRow().
    m_table = new QTableWidget(0, kColumns, this);
    m_table->setObjectName(QStringLiteral("Entries"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("種別"),
                                        QStringLiteral("内容"), QStringLiteral("曜日"), QStringLiteral("時限数")});
    // Only the 内容 column stretches with the window; the others keep fixed widths in pixels.
    m_table->horizontalHeader()->setSectionResizeMode(Text, QHeaderView::Stretch);
    m_table->setColumnWidth(First, 100);
    m_table->setColumnWidth(Last, 100);
    m_table->setColumnWidth(Kind, 90);
    m_table->setColumnWidth(Weekday, 50);
    m_table->setColumnWidth(Periods, 60);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setMinimumSize(640, 360);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("行を追加"), this);
    auto* remove = new QPushButton(QStringLiteral("行を削除"), this);
    auto* importButton = new QPushButton(QStringLiteral("CSV 読み込み"), this);
    auto* exportButton = new QPushButton(QStringLiteral("CSV 書き出し"), this);
    auto* icsButton = new QPushButton(QStringLiteral("iCalendar 書き出し"), this);
    auto* close = new QPushButton(QStringLiteral("保存して閉じる"), this);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setToolTip(QStringLiteral("保存せずに閉じます（変更があれば、保存するかどうかを聞きます）"));
    importButton->setToolTip(QStringLiteral("CSV ファイル（開始日,終了日,種別,内容,曜日,時限数）の行事予定で、この表を置き換えます"));
    icsButton->setToolTip(QStringLiteral("行事と休業日を、カレンダーのアプリで読める形式（.ics）で保存します"));
    for (auto* button : {add, remove, importButton, exportButton, icsButton})
        buttons->addWidget(button);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] {
        const QDate today = QDate::currentDate();
        // A new row is dated today while today lies in the school year, else on the year's first
        // day.
        addRow(today >= m_diary.year().first() && today <= m_diary.year().last() ? today : m_diary.year().first());
    });
    connect(remove, &QPushButton::clicked, this, &CalendarWindow::deleteSelectedRows);
    connect(importButton, &QPushButton::clicked, this, [this] {
        // False asks for a file to open; an empty path means the pick was cancelled and nothing
        // happens.
        const QString path = m_pickFile(this, QStringLiteral("CSV ファイル (*.csv);;すべてのファイル (*)"), false);
        if (!path.isEmpty())
            importCsv(path);
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path = m_pickFile(this, QStringLiteral("CSV ファイル (*.csv)"), true);
        if (!path.isEmpty())
            exportCsv(path);
    });
    connect(icsButton, &QPushButton::clicked, this, [this] {
        const QString path = m_pickFile(this, QStringLiteral("iCalendar ファイル (*.ics)"), true);
        if (!path.isEmpty())
            exportIcs(path);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the table must not press a button of the window (the first one adds a row).
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

void CalendarWindow::setDialogs(PickFile pickFile, Tell tell)
{
    // The default picker starts in the diary's own folder and, when saving, suggests 行事予定 with the
    // filter's extension.
    m_pickFile = pickFile ? std::move(pickFile) : PickFile([this](QWidget* parent, const QString& filter, bool save) {
        return planwin::pickFile(parent, FilePick{save ? QStringLiteral("書き出し先") : QStringLiteral("読み込むファイル"),
                                                  m_diary.store().folder(), save ? exportName(filter) : QString(), filter, save});
    });
    m_tell = tell ? std::move(tell) : Tell(tellInfo);
    // Unlike the other two, a leave question already set is kept by later calls.
    if (!m_askLeave)
        m_askLeave = [](QWidget* parent) { return look::askLeaveChanged(parent, QStringLiteral("行事予定")); };
}

bool CalendarWindow::load()
{
    // On failure m_loaded stays false, so save() stores nothing and reject() never asks.
    if (!readPlan(this, m_diary, m_plan))
        return false;
    m_loaded = true;
    show(m_plan.calendar);
    // Snapshot for reject(): taken after show(), so it reads the cells exactly as shownTexts()
    // will later.
    m_storedTexts = shownTexts();
    return true;
}

void CalendarWindow::show(const plan::SchoolCalendar& calendar)
{
    // Clears every row before refilling, so show() replaces the table rather than adding to it.
    m_table->setRowCount(0);
    for (const plan::CalendarEntry& entry : calendar.entries) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        setRow(row, entry);
    }
}

void CalendarWindow::setRow(int row, const plan::CalendarEntry& entry)
{
    m_table->setItem(row, First, new QTableWidgetItem(dateText(entry.first)));
    m_table->setItem(row, Last, new QTableWidgetItem(dateText(entry.last)));
    // The kind is a cell widget, not an item: item(row, Kind) stays null, and every reader takes
    // the text from the combo box instead.
    auto* kind = new QComboBox(m_table);
    for (plan::EntryKind k : kKinds)
        kind->addItem(plan::kindName(k));
    kind->setCurrentText(plan::kindName(entry.kind));
    m_table->setCellWidget(row, Kind, kind);
    m_table->setItem(row, Text, new QTableWidgetItem(entry.text));
    m_table->setItem(row, Weekday, new QTableWidgetItem(plan::weekdayName(entry.weekday)));
    // A period count of zero or less shows as an empty cell.
    m_table->setItem(row, Periods, new QTableWidgetItem(entry.periods > 0 ? QString::number(entry.periods) : QString()));
}

void CalendarWindow::addRow(QDate date)
{
    // In date order: after the last row that starts on `date` or before (a row whose date does
    // not read stays where it is).
    int row = m_table->rowCount();
    // Walks up from the bottom. With rows dated 4/1, 4/10 and 5/3 and `date` 4/10, row 2 (5/3) is
    // later so row becomes 2, row 1 (4/10) is not, and the new row goes in at 2, after 4/10.
    for (; row > 0; --row) {
        const QTableWidgetItem* first = m_table->item(row - 1, First);
        // The cell's text is wrapped as a sheet value so dates read here exactly as in the
        // workbook; a missing item reads as empty, hence as no date.
        const std::optional<QDate> day = plan::dateOfCell(store::SheetValue{first ? first->text() : QString(), {}, {}});
        if (!day || *day <= date)
            break;
    }
    m_table->insertRow(row);
    // A one-day Event on `date` with empty text and zero counts.
    setRow(row, plan::CalendarEntry{date, date, plan::EntryKind::Event, {}, 0, 0});
    m_table->selectRow(row);
    // The cursor goes to 内容 so the teacher can type the entry's text at once.
    m_table->setCurrentCell(row, Text);
}

void CalendarWindow::deleteSelectedRows()
{
    // selectedIndexes() gives one index per selected cell; the set keeps each row once and sorted.
    std::set<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    // With nothing selected, the current row alone is deleted; with no current row either, nothing
    // is.
    if (rows.empty() && m_table->currentRow() >= 0)
        rows.insert(m_table->currentRow());
    // Removing from the highest row down keeps the lower rows' indices valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        m_table->removeRow(*it);
}

std::optional<plan::SchoolCalendar> CalendarWindow::entries()
{
    // The table read as the sheet is: one reader for the workbook, the CSV files and this table.
    store::SheetRows rows{{store::SheetValue{QStringLiteral("開始日"), {}, {}}, store::SheetValue{QStringLiteral("終了日"), {}, {}},
                           store::SheetValue{QStringLiteral("種別"), {}, {}}, store::SheetValue{QStringLiteral("内容"), {}, {}},
                           store::SheetValue{QStringLiteral("曜日"), {}, {}}, store::SheetValue{QStringLiteral("時限数"), {}, {}}}};
    // Texts are trimmed, as shownTexts() trims them, so both read a cell alike.
    const auto text = [this](int row, int column) {
        const QTableWidgetItem* item = m_table->item(row, column);
        return item ? item->text().trimmed() : QString();
    };
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QList<store::SheetValue> cells;
        for (int column = 0; column < kColumns; ++column) {
            QString value = column == Kind ? static_cast<QComboBox*>(m_table->cellWidget(row, Kind))->currentText()
                                           : text(row, column);
            cells.append(store::SheetValue{value, {}, {}});
        }
        rows.append(cells);
    }
    try {
        return plan::calendarFromRows(rows);
    } catch (const plan::TableError& error) {
        // The header is line 1: the table's row n is line n + 1.
        m_tell(this, QStringLiteral("表の上から %1 番目の行を読めません。直してから、もう一度保存してください。\n"
                                    "（シート「行事予定」では %2 行目）\n\n%3")
                         .arg(error.line() - 1)
                         .arg(error.line())
                         .arg(error.message()));
        // Line n is table row n - 2; an error on the header line selects no row.
        if (error.line() >= 2)
            m_table->selectRow(error.line() - 2);
        return std::nullopt;
    }
}

bool CalendarWindow::save()
{
    if (!m_loaded)
        return true; // nothing read, nothing to store
    const std::optional<plan::SchoolCalendar> calendar = entries();
    if (!calendar)
        return false;
    // Works on a copy: m_plan and the snapshot change only once writePlan succeeds, so a failed
    // store leaves both as they were.
    plan::YearPlan plan = m_plan;
    plan.calendar = *calendar;
    if (!writePlan(this, m_diary, plan))
        return false;
    m_plan = plan;
    m_storedTexts = shownTexts();
    return true;
}

// Reads the cells as entries() does (trimmed texts, the combo's kind), so spaces added around a
// text count as no change.
QList<QStringList> CalendarWindow::shownTexts() const
{
    QList<QStringList> rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < kColumns; ++column) {
            const QTableWidgetItem* item = m_table->item(row, column);
            texts << (column == Kind ? static_cast<QComboBox*>(m_table->cellWidget(row, Kind))->currentText()
                                     : item ? item->text().trimmed() : QString());
        }
        rows << texts;
    }
    return rows;
}

bool CalendarWindow::importCsv(const QString& path)
{
    try {
        // On a throw show() is never reached, so the table keeps its rows; the file is read
        // against the school year.
        show(plan::readCalendarCsv(plan::readCsvFile(path), m_diary.year()));
    } catch (const plan::TableError& error) {
        m_tell(this, QStringLiteral("「%1」を読み込めませんでした。表は変わっていません。\n\n%2")
                         .arg(QFileInfo(path).fileName(), error.message()));
        return false;
    }
    // The count is the table's rows after the import; nothing is stored until the window closes.
    m_tell(this, QStringLiteral("%1 件の行事予定を読み込みました。閉じると保存されます。").arg(m_table->rowCount()));
    return true;
}

bool CalendarWindow::exportCsv(const QString& path)
{
    const std::optional<plan::SchoolCalendar> calendar = entries();
    // When entries() fails it has already told the teacher and selected the row, and no file is
    // written.
    return calendar && writeFile(path, plan::calendarCsv(inDateOrder(*calendar)));
}

bool CalendarWindow::exportIcs(const QString& path)
{
    const std::optional<plan::SchoolCalendar> calendar = entries();
    return calendar && writeFile(path, plan::calendarIcs(inDateOrder(*calendar)));
}

bool CalendarWindow::writeFile(const QString& path, const QByteArray& bytes)
{
    // Never one of the diary's own files, never through a link, and whole or not at all.
    try {
        // The diary's folder is passed so that writeOutputFile can refuse the diary's own files.
        store::writeOutputFile(path, bytes, m_diary.store().folder());
    } catch (const store::OutputFileError& error) {
        m_tell(this, QStringLiteral("「%1」に書き出せませんでした。\n%2").arg(QDir::toNativeSeparators(path), error.message()));
        return false;
    }
    m_tell(this, QStringLiteral("行事予定を「%1」に書き出しました。").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    return true;
}

// Every close through done() stores first; reject() alone goes past it when the teacher discards.
void CalendarWindow::done(int result)
{
    // A row that does not read, or a failed store, keeps the window open with the table as typed.
    if (!save())
        return;
    QDialog::done(result);
}

void CalendarWindow::reject()
{
    // Asks only when a plan was loaded and the table differs from what was last stored.
    if (m_loaded && shownTexts() != m_storedTexts) {
        switch (m_askLeave(this)) {
        case look::LeaveChoice::Stay:
            return;
        case look::LeaveChoice::Save:
            accept(); // done() stores; a row that does not read keeps the window open
            return;
        case look::LeaveChoice::Discard:
            break;
        }
    }
    QDialog::done(Rejected); // past done(), which would store
}

void editCalendar(QWidget* parent, const diary::Diary& diary)
{
    CalendarWindow window(diary, parent);
    // When the plan cannot be read the window never opens.
    if (window.load())
        window.exec();
}

} // namespace corvelle::planwin
