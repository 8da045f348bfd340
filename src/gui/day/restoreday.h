#pragma once

// 以前の内容に戻す: the day window's choice of a daily copy in backup/ whose fields of the shown
// day differ from what the boxes show. A list of those copies, newest first, and for the chosen
// one the fields that differ, as the copy has them and as they are shown. Choosing one puts its
// fields into the boxes (restoreIntoBox); nothing is stored until the window stores as always.

#include "core/diary/dayhistory.h"

#include <QDialog>

#include <functional>
#include <optional>

class QListWidget;
class QPlainTextEdit;

namespace corvelle::day {

class RestoreDialog : public QDialog {
    Q_OBJECT
public:
    RestoreDialog(QWidget* parent, QDate day, QList<diary::DayBackup> backups, diary::DayEntry shown);

    // The copy chosen in the list; nothing when none is.
    std::optional<qsizetype> chosen() const;

    QListWidget* backupList() const { return m_list; }
    QPlainTextEdit* preview() const { return m_preview; }

private:
    void showPreview();

    QList<diary::DayBackup> m_backups;
    diary::DayEntry m_shown;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_preview = nullptr;
};

// Asks which copy to take (the index in `backups`); nothing when the teacher cancels.
using BackupChooser = std::function<std::optional<qsizetype>(QWidget* parent, QDate day, const QList<diary::DayBackup>& backups,
                                                             const diary::DayEntry& shown)>;
// Tests replace the dialog; an empty chooser is the dialog again.
void setBackupChooser(BackupChooser chooser);
std::optional<qsizetype> chooseBackup(QWidget* parent, QDate day, const QList<diary::DayBackup>& backups,
                                      const diary::DayEntry& shown);

// Puts `text` in place of the box's text as one edit, which Ctrl+Z takes back; a box that holds
// it already is left alone.
void restoreIntoBox(QPlainTextEdit* box, const QString& text);

// Adds 以前の内容に戻す… to the box's context menu.
void addRestoreAction(QPlainTextEdit* box, const std::function<void()>& restore);

} // namespace corvelle::day
