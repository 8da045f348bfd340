/*
 * Sweeps away the temporary files that cut-short saves left behind, and counts how many it
 * removed; a file that cannot be removed is passed over. There are three places: the folder
 * itself, its backup/ subfolder, and the folder of each data.xls or data-YYYY.xls that is a link
 * to another folder. In that last folder, only the temporaries named after the link's target are
 * removed.
 */
#include "core/store/temporaries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvelle::store {

namespace {

const QRegularExpression& temporaryName()
{
    // ".data.xls.XXXXXX" (six letters and digits), also for a year's "data-2002.xls".
    static const QRegularExpression re(QStringLiteral(R"(^\.data(-\d{4})?\.xls\.[A-Za-z0-9]{6}$)"));
    return re;
}

const QRegularExpression& backupTemporaryName()
{
    // A backup copy carries eight digits after the workbook's name: ".data-" + four digits + "-" +
    // eight digits + ".xls." + six letters or digits.
    static const QRegularExpression re(QStringLiteral(R"(^\.data(-\d{4})?-\d{8}\.xls\.[A-Za-z0-9]{6}$)"));
    return re;
}

int removeMatching(const QString& folder, const QRegularExpression& pattern)
{
    int removed = 0;
    const QDir dir(folder);
    // Hidden is needed because every temporary name begins with a dot. NoSymLinks keeps links out
    // of the list, so a link is never removed here.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (pattern.match(entry).hasMatch() && QFile::remove(dir.filePath(entry)))
            ++removed;
    }
    return removed;
}

} // namespace

bool isTemporaryOf(const QString& entry, const QString& fileName)
{
    static const QRegularExpression suffix(QStringLiteral(R"(^[A-Za-z0-9]{6}$)"));
    const QString prefix = QLatin1Char('.') + fileName + QLatin1Char('.');
    // With fileName "data.xls", the entry ".data.xls.a1B2c3" has the prefix ".data.xls." followed
    // by "a1B2c3", which matches.
    return entry.startsWith(prefix) && suffix.match(entry.mid(prefix.size())).hasMatch();
}

int removeTemporaries(const QString& folder)
{
    int removed = removeMatching(folder, temporaryName())
                + removeMatching(QDir(folder).filePath(QStringLiteral("backup")), backupTemporaryName());
    // A save of a workbook that is a link writes its temporary file beside the link's target.
    static const QRegularExpression workbook(QStringLiteral(R"(^data(-\d{4})?\.xls$)"));
    const QDir dir(folder);
    // Canonical, so that a folder reached through a link compares equal to the folder its targets
    // lie in.
    const QString here = QDir(dir.canonicalPath()).absolutePath();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System)) {
        const QFileInfo info(dir.filePath(entry));
        if (!info.isSymLink() || !workbook.match(entry).hasMatch())
            continue;
        const QFileInfo target(info.canonicalFilePath());
        // An empty path means the target cannot be resolved. A target in this same folder was
        // already swept above.
        if (target.filePath().isEmpty() || target.absolutePath() == here)
            continue;
        const QDir targetDir(target.absolutePath());
        for (const QString& name : targetDir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            // Matched against the target's own file name, which may differ from the link's name.
            if (isTemporaryOf(name, target.fileName()) && QFile::remove(targetDir.filePath(name)))
                ++removed;
        }
    }
    return removed;
}

} // namespace corvelle::store
