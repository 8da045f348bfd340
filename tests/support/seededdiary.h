#pragma once

// Diaries whose days hold texts chosen by the test, so that each test sees which cell a window
// read or wrote from what the window shows. One set for every window test.

#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace corvelle::test {

// What a seeded cell holds, by its worksheet row and column.
using CellText = std::function<QString(int row, int column)>;

// The columns from `first` to `last`.
QList<int> columnRange(int first, int last);

// Writes text(row, column) into `columns` of the rows of the days from `first` to `last` of
// `year` (the day before the year's first, its origin, is row 1), in one access saved once.
void seedDays(const store::DiaryStore& store, const diary::SchoolYear& year, QDate first, QDate last,
              const QList<int>& columns, const CellText& text);

// Writes one day's cells, column -> text, in one access saved once.
void seedDay(const store::DiaryStore& store, const diary::SchoolYear& year, QDate day,
             const QHash<int, QString>& texts);

// A diary kept in memory whose days from `first` to `last` are seeded as seedDays() does.
store::DiaryStore seededStore(const diary::SchoolYear& year, QDate first, QDate last, const QList<int>& columns,
                              const CellText& text);

} // namespace corvelle::test
