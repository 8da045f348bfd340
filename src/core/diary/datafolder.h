#pragma once

// Where the diary lives. data.xls (and the teacher's nikki.xls beside it) are kept in one folder:
// - the folder given with --data-dir, whatever else holds;
// - otherwise the program's own folder, when the user may write there (the start command's
//   ~/Corvelle, or a program copied anywhere the teacher owns), as the program always kept it;
// - otherwise, when the program is installed for everyone (/usr/bin), "Corvelle" in the user's
//   documents folder.
// A folder under /usr is never the program's own, even for root: the diary must not end up among
// the system's files.

#include <QString>

#include <optional>

namespace corvelle::diary {

struct DataFolder {
    QString path;    // absolute; the folder exists when `problem` is empty
    QString problem; // what the teacher is told, in Japanese, when the folder could not be made
};

// The folder the rule above chooses, as an absolute path, without making it; empty when it would
// be in the documents folder and that is unknown.
QString chooseDataFolder(const std::optional<QString>& given, const QString& programFolder,
                         const QString& documentsFolder);

// Chooses the folder by the rule above and makes it (with its parents) when it is missing.
// `programFolder` is the program's folder, `documentsFolder` the user's documents folder.
DataFolder prepareDataFolder(const std::optional<QString>& given, const QString& programFolder,
                             const QString& documentsFolder);

} // namespace corvelle::diary
