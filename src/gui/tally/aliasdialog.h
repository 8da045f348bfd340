#pragma once

// Editing the alias table (略称 → 教科名): a row per alias; rows added, removed, or the standard
// table restored.

#include "core/tally/lessons.h"

#include <QDialog>

class QTableWidget;

namespace corvelle::tally {

class AliasDialog : public QDialog {
    Q_OBJECT
public:
    explicit AliasDialog(const AliasTable& aliases, QWidget* parent = nullptr);

    // The rows as a table: a row with either side empty is dropped.
    AliasTable aliases() const;
    QTableWidget* rows() const { return m_rows; }

    void addRow(const QString& alias = {}, const QString& full = {});
    void restoreStandard();

private:
    void fill(const AliasTable& aliases);
    QTableWidget* m_rows = nullptr;
};

} // namespace corvelle::tally
