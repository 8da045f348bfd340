#pragma once

// Daily copies of the diary. Before the first save of a day, data.xls is copied to
// backup/data-YYYYMMDD.xls beside it. Kept: the 14 newest copies and the first copy of each
// month, never more than 30 files (the newest win). Other files in backup/ are never touched.
//
// To restore: close the program and copy a backup over data.xls.

#include <QDate>
#include <QList>
#include <QString>

#include <stdexcept>

namespace corvelle::store {

inline constexpr int kRecentBackups = 14;
inline constexpr int kMaxBackups = 30;

// A copy that could not be made, with the system's error number.
class BackupFailure : public std::runtime_error {
public:
    BackupFailure(int error, const std::string& what) : std::runtime_error(what), m_error(error) {}
    int error() const { return m_error; }

private:
    int m_error;
};

// backup/ beside the workbook, and the day's copy in it ("data.xls" → "data-20020401.xls").
QString backupFolder(const QString& dataPath);
QString backupPath(const QString& dataPath, QDate day);

// The days whose copies stay, of the days `dates` that have one.
QList<QDate> backupsToKeep(QList<QDate> dates);

// Makes today's copy of `dataPath` unless it exists (or there is no workbook yet), then
// removes the copies that no longer stay. Gives whether a copy was made. Throws BackupFailure;
// the workbook is never changed.
bool backUpForDay(const QString& dataPath, QDate today);

} // namespace corvelle::store
