/*
 * Makes the day's copy of a workbook in backup/ and prunes that year's older copies. backUpForDay
 * reads the workbook through readRegularFile and writes the copy with replaceFileAtomically, under
 * a name that backupPath builds from stem, backupFolder and the school year. It then lists the
 * folder, picks out that year's copies and removes every one whose date backupsToKeep drops.
 * Failures to read, to make the folder or to write all become a BackupFailure carrying a system
 * error number.
 */
#include "core/store/backup.h"

#include "core/platform/platform.h"
#include "core/store/atomicfile.h"
#include "core/store/safefile.h"
#include "core/xls/compoundfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvelle::store {

namespace {

// "data" for data.xls and the years' data-YYYY.xls; a workbook of another name keeps its own.
QString stem(const QString& dataPath)
{
    // The year suffix is optional, so "data.xls" and "data-2025.xls" both give "data", while
    // "data-25.xls" keeps "data-25".
    static const QRegularExpression year(QStringLiteral(R"(^data(-\d{4})?\.xls$)"));
    const QString name = QFileInfo(dataPath).fileName();
    return year.match(name).hasMatch() ? QStringLiteral("data") : QFileInfo(dataPath).completeBaseName();
}

[[noreturn]] void fail(int error, const char* what)
{
    throw BackupFailure(error, std::string(what) + ": " + std::strerror(error));
}

} // namespace

QString backupFolder(const QString& dataPath) { return QFileInfo(dataPath).dir().filePath(QStringLiteral("backup")); }

int backupYear(const std::optional<QDate>& firstDay)
{
    constexpr int kFirstYear = 2002; // the diary's first year, also for a workbook without dates
    // A missing or invalid first day falls back to the diary's first year.
    if (!firstDay || !firstDay->isValid())
        return kFirstYear;
    // School years begin on April 1.
    const int year = firstDay->month() >= 4 ? firstDay->year() : firstDay->year() - 1;
    return year >= 2000 && year <= 2098 ? year : kFirstYear;
}

QString backupPath(const QString& dataPath, int year, QDate day)
{
    return QDir(backupFolder(dataPath)).filePath(stem(dataPath) + QStringLiteral("-%1-").arg(year)
                                                 + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xls"));
}

QList<QDate> backupsToKeep(QList<QDate> dates)
{
    std::sort(dates.begin(), dates.end());
    // Sorting and removing duplicates let the first-of-month test compare neighbours; a repeated
    // date would otherwise take two places.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    QList<QDate> keep;
    // The index of the first of the newest dates. With 20 dates it is 6, so indices 6 to 19 are
    // recent; with fewer than 14 dates it is 0 and every date is recent.
    const qsizetype recentFrom = std::max<qsizetype>(0, dates.size() - kRecentBackups);
    for (qsizetype i = 0; i < dates.size(); ++i) {
        const bool recent = i >= recentFrom;
        const bool firstOfMonth = i == 0 || dates[i - 1].year() != dates[i].year() || dates[i - 1].month() != dates[i].month();
        if (recent || firstOfMonth)
            keep.append(dates[i]);
    }
    // keep is in ascending order, so erasing from the front drops the oldest and leaves the newest
    // 30.
    if (keep.size() > kMaxBackups)
        keep.erase(keep.begin(), keep.end() - kMaxBackups);
    return keep;
}

bool backUpForDay(const QString& dataPath, int year, QDate today)
{
    const QString target = backupPath(dataPath, year, today);
    // Today's copy already exists, so nothing is read or pruned.
    if (QFileInfo::exists(target))
        return false;

    QByteArray bytes;
    try {
        bytes = readRegularFile(dataPath, xls::kMaxFileBytes);
    } catch (const FileReadError& error) {
        if (error.kind() == FileReadError::Kind::Missing)
            return false; // the first save makes the workbook: nothing to keep yet
        fail(error.error(), error.what());
    }
    // The workbook's permissions are taken here and applied to the copy below.
    const platform::FileStatus source = platform::status(dataPath, platform::Follow::Links);
    if (!source.exists())
        fail(source.error != 0 ? source.error : ENOENT, "looking at the workbook");

    const QString folder = backupFolder(dataPath);
    // When something that is not a folder already has the name, ENOTDIR is reported; otherwise
    // EACCES.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        fail(QFileInfo::exists(folder) ? ENOTDIR : EACCES, "making the backup folder");
    try {
        replaceFileAtomically(target, bytes);
    } catch (const SaveFailure& failure) {
        fail(failure.error(), failure.what());
    }
    // The copy is as private as the diary.
    platform::setPermissions(target, source.permissions & 0666);

    // This year's copies only: other years and the copies named without a year stay as they are.
    const QRegularExpression name(QLatin1Char('^') + QRegularExpression::escape(stem(dataPath))
                                  + QStringLiteral(R"(-%1-(\d{8})\.xls$)").arg(year));
    const QDir dir(folder);
    QList<QDate> dates;
    QHash<QDate, QString> files;
    // Links in backup/ are neither counted nor removed. Names whose eight digits are not a real
    // date, such as 20261341, give an invalid QDate and are left alone.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::NoSymLinks)) {
        const auto match = name.match(entry);
        const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd")) : QDate();
        if (day.isValid()) {
            dates.append(day);
            files.insert(day, entry);
        }
    }
    const QList<QDate> keep = backupsToKeep(dates);
    // Each date has exactly one file, because the name holds the date, so removing by date removes
    // one file.
    for (const QDate day : dates) {
        if (!keep.contains(day))
            QFile::remove(dir.filePath(files.value(day)));
    }
    return true;
}

} // namespace corvelle::store
