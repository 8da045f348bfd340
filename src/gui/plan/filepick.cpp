#include "gui/plan/filepick.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

#include <algorithm>

namespace corvelle::planwin {

namespace {

// Qt's own dialog (where the desktop offers none) opens at a size whose list cuts the size, the
// kind and the date at 96 dpi, and the names of a Japanese teacher's files with them: the other
// columns take the width of what they show, the name all the rest, and the dialog is made wide
// enough for a name of some thirty characters beside them.
void fitColumns(QFileDialog& dialog)
{
    const int line = dialog.fontMetrics().height();
    dialog.resize(dialog.sizeHint().expandedTo(QSize(line * 56, line * 30)));
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The places at the left (コンピューター, the home folder) as wide as their names.
    if (auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar")); places && places->model()) {
        int widest = 0;
        for (int row = 0; row < places->model()->rowCount(); ++row)
            widest = std::max(widest, places->sizeHintForIndex(places->model()->index(row, 0)).width());
        places->setMinimumWidth(widest + 2 * places->frameWidth() + line);
    }
}

} // namespace

QString pickFile(QWidget* parent, const FilePick& pick)
{
    QFileDialog dialog(parent, pick.title, pick.folder, pick.filter);
    dialog.setAcceptMode(pick.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(pick.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setViewMode(QFileDialog::Detail);
    if (!pick.name.isEmpty())
        dialog.selectFile(QDir(pick.folder).filePath(pick.name));
    fitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace corvelle::planwin
