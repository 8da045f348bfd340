/*
 * Chooses the folder that holds the diary and creates it, turning any failure into a message for
 * the teacher. chooseDataFolder tries the given folder, then a writable program folder outside
 * /usr, then a Corvelle folder in the documents folder, and returns a cleaned absolute path.
 * prepareDataFolder calls it and creates the folder with its parents through std::filesystem. It
 * pairs the path with a problem text that cannotMake builds from reason's account of the error
 * code; an empty problem means the folder exists.
 */
#include "core/diary/datafolder.h"

#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace corvelle::diary {

namespace {

bool isProgramsOwnFolder(const QString& folder)
{
    // Cleaned and made absolute first, so a relative or dotted path such as /usr/bin/.. (which
    // cleans to /usr) is judged by where it really lies.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // /usr and anything below it are refused before writability is asked, so even a user who may
    // write there never gets it; the trailing slash keeps a name like /usrlocal from matching.
    if (path == QStringLiteral("/usr") || path.startsWith(QStringLiteral("/usr/")))
        return false;
    return platform::programFolderWritable(path);
}

QString reason(const std::error_code& error)
{
    switch (error.value()) {
    case EACCES:
    case EPERM:
        return QStringLiteral("そこにフォルダーを作る許可がありません。");
    case EROFS:
        return QStringLiteral("書き込みのできない場所です。");
    case ENOSPC:
    // Matched beside ENOSPC, so a full quota gets the same text as a full disk.
    case platform::kQuotaExceeded:
        return QStringLiteral("ディスクに空きがありません。");
    // Also reached through the ENOTDIR that prepareDataFolder makes when the path exists but is
    // not a folder.
    case EEXIST:
    case ENOTDIR:
        return QStringLiteral("同じ名前のファイルがあって、フォルダーを作れません。");
    case ENAMETOOLONG:
        return QStringLiteral("フォルダーの名前が長すぎます。");
    default:
        // Any other code is shown with the C library's text for it, decoded from the local 8-bit
        // encoding.
        return QStringLiteral("予期しないエラーです（%1）。").arg(QString::fromLocal8Bit(std::strerror(error.value())));
    }
}

QString cannotMake(const QString& folder, const QString& why)
{
    return QStringLiteral("日記（data.xls）を置くフォルダー「%1」を作れませんでした。\n%2\n\n"
                          "場所と書き込みの許可を確かめるか、--data-dir で別のフォルダーを指定して起動し直してください。")
        .arg(QDir::toNativeSeparators(folder), why);
}

} // namespace

QString chooseDataFolder(const std::optional<QString>& given, const QString& programFolder,
                         const QString& documentsFolder)
{
    QString chosen;
    if (given)
        chosen = *given;
    else if (isProgramsOwnFolder(programFolder))
        chosen = programFolder;
    else if (documentsFolder.isEmpty())
        return QString();
    else
        chosen = QDir(documentsFolder).filePath(QStringLiteral("Corvelle"));
    return QDir::cleanPath(QDir(chosen).absolutePath());
}

DataFolder prepareDataFolder(const std::optional<QString>& given, const QString& programFolder,
                             const QString& documentsFolder)
{
    const QString chosen = chooseDataFolder(given, programFolder, documentsFolder);
    if (chosen.isEmpty())
        return {QString(), cannotMake(QStringLiteral("Corvelle"), QStringLiteral("ドキュメントのフォルダーの場所がわかりません。"))};

    std::error_code error;
    // QFile::encodeName gives the file system the same bytes Qt uses for the name; the error_code
    // overload reports failure in `error` instead of throwing filesystem_error.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(chosen).toStdString()), error);
    // Reporting no error does not prove a folder is there, so a path that exists as something else
    // is turned into ENOTDIR and gets the matching message.
    if (!error && !QFileInfo(chosen).isDir())
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return {chosen, cannotMake(chosen, reason(error))};
    return {chosen, QString()};
}

} // namespace corvelle::diary
