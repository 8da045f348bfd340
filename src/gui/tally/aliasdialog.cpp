/*
 * A dialog that edits an AliasTable as a two-column table of 略称 and 教科名. The constructor builds
 * the table and the buttons, then calls fill. fill rebuilds every row from a table, and addRow
 * appends one row of two items. Rows can be added, removed, or reset to AliasTable::standard().
 * The caller reads aliases() after exec() returns Accepted; it builds a new table from the rows as
 * they stand, and the table passed in is never changed.
 */
#include "gui/tally/aliasdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace corvelle::tally {

AliasDialog::AliasDialog(const AliasTable& aliases, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AliasDialog"));
    setWindowTitle(QStringLiteral("教科の略称"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("日記の教科欄の略称と、数えるときの教科名です。"), this));

    // Starts with no rows; fill adds them at the end of the constructor.
    m_rows = new QTableWidget(0, 2, this);
    m_rows->setObjectName(QStringLiteral("AliasRows"));
    m_rows->setHorizontalHeaderLabels({QStringLiteral("略称"), QStringLiteral("教科名")});
    m_rows->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_rows->verticalHeader()->hide();
    layout->addWidget(m_rows);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("行を追加"), this);
    auto* remove = new QPushButton(QStringLiteral("行を削除"), this);
    auto* standard = new QPushButton(QStringLiteral("最初の表に戻す"), this);
    add->setObjectName(QStringLiteral("AddAlias"));
    remove->setObjectName(QStringLiteral("RemoveAlias"));
    standard->setObjectName(QStringLiteral("StandardAliases"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(standard);
    layout->addLayout(buttons);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);

    // Appends an empty row, makes its alias cell current and opens that cell for editing.
    connect(add, &QPushButton::clicked, this, [this] {
        addRow();
        m_rows->setCurrentCell(m_rows->rowCount() - 1, 0);
        m_rows->editItem(m_rows->item(m_rows->rowCount() - 1, 0));
    });
    // currentRow() is -1 when no cell is current, and then nothing is removed.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_rows->currentRow() >= 0)
            m_rows->removeRow(m_rows->currentRow());
    });
    connect(standard, &QPushButton::clicked, this, &AliasDialog::restoreStandard);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fill(aliases);
    resize(360, 420);
}

void AliasDialog::fill(const AliasTable& aliases)
{
    // Clearing first means restoreStandard replaces the rows instead of appending the standard
    // ones after them.
    m_rows->setRowCount(0);
    // One row per entry, in the order the entries' iterator gives.
    for (auto it = aliases.entries().cbegin(); it != aliases.entries().cend(); ++it)
        addRow(it.key(), it.value());
}

void AliasDialog::addRow(const QString& alias, const QString& full)
{
    const int row = m_rows->rowCount();
    m_rows->insertRow(row);
    m_rows->setItem(row, 0, new QTableWidgetItem(alias));
    m_rows->setItem(row, 1, new QTableWidgetItem(full));
}

void AliasDialog::restoreStandard() { fill(AliasTable::standard()); }

// Each row with both items goes through AliasTable::set in row order, so what happens to an empty
// side or a repeated alias is up to set. addRow always creates both items, so the null check only
// skips rows without them.
AliasTable AliasDialog::aliases() const
{
    AliasTable table;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QTableWidgetItem* alias = m_rows->item(row, 0);
        const QTableWidgetItem* full = m_rows->item(row, 1);
        if (alias && full)
            table.set(alias->text(), full->text());
    }
    return table;
}

} // namespace corvelle::tally
