/*
 * Builds the 以前の内容に戻す choice and puts the chosen copy's fields into the day window's boxes.
 * chooseBackup either calls a chooser set through setBackupChooser or runs RestoreDialog modally,
 * and returns the chosen list row, which is also an index into the backups it was given. The
 * dialog labels each copy with its copied date and the fields that differ from the shown texts. It
 * previews the current copy's differing fields beside the shown ones. restoreIntoBox writes a
 * field as one undoable edit, and addRestoreAction adds the menu entry that starts the choice.
 */
#include "gui/day/restoreday.h"

#include "core/diary/schoolyear.h"
#include "gui/look/units.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace corvelle::day {

namespace {

BackupChooser& chooserHook()
{
    // A function-local static, made on first use; while it is empty, chooseBackup falls back to
    // the dialog.
    static BackupChooser chooser;
    return chooser;
}

// An empty field shows as （空） in the preview, so that a cleared field reads as a word rather than
// a blank line under 控え: or いま:.
QString shownOnOneLine(const QString& text) { return text.isEmpty() ? QStringLiteral("（空）") : text; }

} // namespace

RestoreDialog::RestoreDialog(QWidget* parent, QDate day, QList<diary::DayBackup> backups, diary::DayEntry shown)
    : QDialog(parent), m_backups(std::move(backups)), m_shown(std::move(shown))
{
    setObjectName(QStringLiteral("RestoreDialog"));
    setWindowTitle(QStringLiteral("以前の内容に戻す"));
    auto* caption = new QLabel(QStringLiteral("%1年%2 の内容を、backup フォルダーの控えから戻します。"
                                              "戻した内容は、保存するまで data.xls に書かれません（Ctrl+Z で取り消せます）。")
                                   .arg(day.year())
                                   .arg(diary::dayCaption(day)),
                               this);
    caption->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("backups"));
    // Rows are added in the order of m_backups, so row i stands for m_backups[i]; chosen() relies
    // on this to return the row as the index.
    for (const diary::DayBackup& backup : m_backups)
        m_list->addItem(QStringLiteral("%1年%2の控え（%3）")
                            .arg(backup.copied.year())
                            .arg(diary::dayCaption(backup.copied), diary::differingFields(backup.day, m_shown).join(QStringLiteral("・"))));
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setReadOnly(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* restore = buttons->addButton(QStringLiteral("この内容に戻す"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("restore"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);

    auto* panes = new QHBoxLayout;
    panes->addWidget(m_list, 2);
    panes->addWidget(m_preview, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(panes, 1);
    layout->addWidget(buttons);
    resize(look::px(10000), look::px(6000));

    // Connected before setCurrentRow(0), so that selecting the first row fills the preview as soon
    // as the dialog opens.
    connect(m_list, &QListWidget::currentRowChanged, this, &RestoreDialog::showPreview);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With no backups, no row is current; chosen() then gives nothing, and accepting the dialog
    // returns no index.
    if (!m_backups.isEmpty())
        m_list->setCurrentRow(0);
}

std::optional<qsizetype> RestoreDialog::chosen() const
{
    const int row = m_list->currentRow();
    // currentRow() is -1 when no item is current, for example in an empty list; both ends of the
    // range are checked.
    if (row < 0 || row >= m_backups.size())
        return std::nullopt;
    return row;
}

void RestoreDialog::showPreview()
{
    const std::optional<qsizetype> row = chosen();
    if (!row) {
        m_preview->clear();
        return;
    }
    const diary::DayEntry& copy = m_backups[*row].day;
    QStringList parts;
    // Only the differing fields appear, so a copy equal to the shown texts leaves the preview
    // empty.
    for (const QString& field : diary::differingFields(copy, m_shown))
        parts << QStringLiteral("【%1】\n控え: %2\nいま: %3")
                     .arg(field, shownOnOneLine(diary::fieldText(copy, field)), shownOnOneLine(diary::fieldText(m_shown, field)));
    m_preview->setPlainText(parts.join(QStringLiteral("\n\n")));
}

void setBackupChooser(BackupChooser chooser) { chooserHook() = std::move(chooser); }

std::optional<qsizetype> chooseBackup(QWidget* parent, QDate day, const QList<diary::DayBackup>& backups,
                                      const diary::DayEntry& shown)
{
    // A set hook replaces the dialog entirely, and its answer is returned unchecked.
    if (chooserHook())
        return chooserHook()(parent, day, backups, shown);
    RestoreDialog dialog(parent, day, backups, shown);
    // Cancel or closing the dialog gives nothing; an accepted dialog with no current row also
    // gives nothing, through chosen().
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

void restoreIntoBox(QPlainTextEdit* box, const QString& text)
{
    // Equal text makes no edit, so the box's undo history gains no empty step.
    if (box->toPlainText() == text)
        return;
    // An edit of the document rather than a load: the box keeps its history, and this is one
    // step of it.
    QTextCursor cursor(box->document());
    cursor.beginEditBlock();
    // Selecting the whole document and inserting replaces all the text; the edit block makes the
    // removal and the insertion a single Ctrl+Z step.
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}

void addRestoreAction(QPlainTextEdit* box, const std::function<void()>& restore)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, box, [box, restore](const QPoint& at) {
        QMenu* menu = box->createStandardContextMenu(at);
        // A new menu is built at each request, and it deletes itself once closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* action = menu->addAction(QStringLiteral("以前の内容に戻す…"));
        action->setObjectName(QStringLiteral("restoreDay"));
        // A read-only box still lists the entry, but greyed out.
        action->setEnabled(!box->isReadOnly());
        QObject::connect(action, &QAction::triggered, box, restore);
        // The request's position is in viewport coordinates, so it is mapped from the viewport;
        // popup() does not block.
        menu->popup(box->viewport()->mapToGlobal(at));
    });
}

} // namespace corvelle::day
