#pragma once

// What the commands of the year's plan share (--fill, --timetable-import/-export,
// --calendar-import/-export, --ics-export): finding the diary, holding it while writing, the
// file a CSV comes from or goes to, and their messages.

#include "cli/command.h"
#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"
#include "core/store/lock.h"

#include <QByteArray>
#include <QString>

#include <functional>

#include <memory>
#include <optional>

namespace corvelle::cli::planfiles {

// data.xls of --data-dir or of the usual folder; nothing (and the message written) when missing.
std::optional<store::DiaryStore> existingDiary(const Invocation& invocation);

// The program's hold on the diary while a command writes it: the one-per-diary lock, refused
// (StoreError kind InUse) while a Corvelle or a spreadsheet program has it open.
std::unique_ptr<store::DiaryLock> holdDiary(const store::DiaryStore& store);

// The bytes of an input file (a CSV file); nothing (and the message written) when unreadable.
std::optional<QByteArray> readInput(const QString& path);

// Writes `bytes` to `target`: "-" is standard output, any other name a file written as
// writeOutputFile (command.h) writes it, never one of the diary's own files. Gives the exit
// status (0; 1 for output that could not be written; 2 for one of the diary's files).
int writeOutput(const QString& target, const QByteArray& bytes, const store::DiaryStore& store);

// The refusal of a command line a plan command cannot use, with its usage line.
QString refusal(const Command& command, const ParseFailure& failure);

// "日記を読めませんでした" and the store's message; for exit status 1.
QString storeFailure(const QString& what, const store::StoreError& error);

// An importing command: holding the diary, reads the CSV file `path` with `read` for the year
// data.xls holds (it throws plan::TableError for a row it cannot read or a date outside that
// year, so nothing is taken unless every row reads), then stores what it read into the worksheet
// `sheet` of data.xls with the function `read` returns (which lays the table over the sheet as
// it is: what the teacher keeps beside it stays), in one save with the day's backup; no other
// sheet and no cell of the diary changes. `done` is the line printed after.
using StoreTable = std::function<void(store::DiaryBook& book)>;
int importSheet(const Invocation& invocation, const QString& path, const QString& sheet,
                const std::function<StoreTable(const QByteArray& csv, const diary::SchoolYear& year, QString& done)>& read);

// An exporting command: the worksheet `sheet` of data.xls (nothing when it has none) made into
// bytes by `write` (which may throw plan::TableError), to `target` as writeOutput does, the
// target checked before the diary is read. Reads data.xls once and never writes it; takes no
// lock.
int exportSheet(const Invocation& invocation, const QString& target, const QString& sheet,
                const std::function<QByteArray(const std::optional<store::SheetRows>& rows)>& write);

} // namespace corvelle::cli::planfiles
