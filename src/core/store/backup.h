#pragma once

// Daily copies of the diary, named with the school year they hold. Before the first save of a
// day, data.xls (or a year's data-YYYY.xls) is copied to backup/data-<year>-YYYYMMDD.xls
// beside it, <year> being the calendar year in which its school year begins: a year keeps
// the same copies whether it is in use as data.xls or kept as data-<year>.xls. Kept, for each
// year: the 14 newest copies and the first copy of each month, never more than 30 files (the
// newest win). Other files in backup/ are never touched, nor are the copies named without a
// year (backup/data-YYYYMMDD.xls) that earlier versions made.
//
// To restore: close the program and copy a backup of the year in use over data.xls (of
// another year over its data-<year>.xls).

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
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

// The school year of a workbook for its copies' names: the one that holds the date in its
// first day's row, 2002 for a workbook without one (the diary's first year).
int backupYear(const std::optional<QDate>& firstDay);

// backup/ beside the workbook, and the day's copy in it (data.xls of 2002 →
// "data-2002-20020401.xls"; a workbook of another name keeps its own: "nikki-2002-20020401.xls").
QString backupFolder(const QString& dataPath);
QString backupPath(const QString& dataPath, int year, QDate day);

// The days whose copies stay, of the days `dates` that have one.
QList<QDate> backupsToKeep(QList<QDate> dates);

// Makes today's copy of `dataPath`, which holds school year `year`, unless it exists (or there
// is no workbook yet), then removes the copies of that year that no longer stay. Gives whether
// a copy was made. Throws BackupFailure; the workbook is never changed.
bool backUpForDay(const QString& dataPath, int year, QDate today);

} // namespace corvelle::store
