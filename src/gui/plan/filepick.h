#pragma once

// The file dialog of the plan windows' imports and exports: it opens in the diary's folder (a
// teacher keeps the year's files there, not in the folder the program was started from), an
// export's name already filled in, and the columns of its file list as wide as what they show.

#include <QString>

class QWidget;

namespace corvelle::planwin {

struct FilePick {
    QString title;
    QString folder; // where the dialog opens
    QString name;   // an export's suggested file name (in `folder`); empty for an import
    QString filter;
    bool save = false;
};

// The path chosen; empty when the teacher cancelled.
QString pickFile(QWidget* parent, const FilePick& pick);

} // namespace corvelle::planwin
