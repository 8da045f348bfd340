#pragma once

// `corvelle --week-pdf YYYY-MM-DD OUT.pdf` and `corvelle --month-pdf YYYY-MM OUT.pdf`: the week
// plan of the week that holds the date, or the month, as a PDF file on the default paper, for
// scripts and tests. They show no window and need no display, read data.xls of --data-dir (or
// of the usual folder) without writing it or making it, and take no lock: a Corvelle that has
// the diary open is no obstacle, since its saves replace data.xls whole.

#include <QCommandLineOption>
#include <QList>
#include <QStringList>

#include <optional>

namespace corvelle::shell {

// When the command line asks for a PDF, writes it and gives the exit status: 0 when written,
// 1 when the diary or the file failed, 2 for a command line it cannot use; every failure with
// a Japanese message on stderr. No such option: nothing (the program goes on as usual).
std::optional<int> runPrintOptions(int argc, char* argv[]);

// The same for a command line without the program's name, inside a running application.
int printCommand(const QStringList& arguments, const QString& programFolder, const QString& documentsFolder);

// The options, for --help.
QList<QCommandLineOption> printOptions();

} // namespace corvelle::shell
