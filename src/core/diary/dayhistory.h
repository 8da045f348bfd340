#pragma once

// A day as the daily copies in backup/ kept it (core/store/backup.h): for 以前の内容に戻す, the copies
// whose row of the day differs from what the day window shows.

#include "core/diary/entries.h"
#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvelle::diary {

struct DayBackup {
    QDate copied;   // the day the copy was made, from its name
    QString path;   // the copy
    DayEntry day;   // the day's fields in it
};

// The copies of `year`'s workbook of `store` (backup/<name>-<year>-YYYYMMDD.xls beside it) whose
// fields of `date` differ from `shown`, newest first. Each copy is read through the diary in one
// access that only reads; a copy that cannot be read is left out. Copies named without a year
// (made by earlier versions) are not looked at. A store kept in memory has none.
QList<DayBackup> backupsOfDay(const store::DiaryStore& store, const SchoolYear& year, QDate date, const DayEntry& shown);

// The fields in which two days differ, by their names (予定, 時間1 … 時間7, 内容1 … 内容7, 感想,
// 出欠), in the order of the day window.
QStringList differingFields(const DayEntry& a, const DayEntry& b);
// A field of a day by its name, as differingFields names it.
QString fieldText(const DayEntry& day, const QString& name);

} // namespace corvelle::diary
