#pragma once

// `corvelle --tally [--school 小学校|中学校] [--grade N] [--csv OUT|-]`: the lesson-hour table
// of data.xls in the diary's folder (--data-dir, or the folder the program would use), with no
// window and no display. The diary is read once and never written; the folder and data.xls are
// not made when missing, and the program's one-per-diary lock is not taken, so it runs beside
// an open Corvelle.
//
// Output: with --csv, the CSV file the window saves (UTF-8 with a byte-order mark), to OUT or,
// with "-", to standard output; without it, the same rows separated by tabs on standard output.
// A line on standard error says which year, school and grade were counted and where done ends.
// School and grade default to the window's kept choice.

#include <QCommandLineOption>
#include <QList>

#include <optional>

namespace corvelle::shell {

// The options, for --help.
QList<QCommandLineOption> tallyOptions();

// When the command line holds --tally, writes the table and gives the exit status: 0, or
// non-zero with a Japanese message on standard error (no data.xls, a damaged workbook, an
// unknown school or grade, a CSV file that could not be written). No --tally: nothing.
std::optional<int> runTallyOption(int argc, char* argv[]);

} // namespace corvelle::shell
