#pragma once

// The program's one command line: the options of the windows (--data-dir, --school-year), the
// commands (command.h) and --help / --version, read by one parser.

#include "cli/command.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <optional>

namespace corvelle::cli {

// Every command, in the order they are looked for: the first one the command line names runs.
const QList<Command>& commands();

// The options every part of the program shares.
QCommandLineOption dataDirOption();
QCommandLineOption schoolYearOption();

// When the command line names a command, or asks for --help or --version, answers it with no
// window and no display, and gives the exit status. Otherwise nothing: the windows start.
std::optional<int> runCommandLine(int argc, char* argv[]);

// Reads `arguments` (without the program's name) for `command`: the invocation, or the reason
// it cannot be read.
struct Parsed {
    std::optional<Invocation> invocation;
    std::optional<ParseFailure> failure;
};
Parsed parse(const Command& command, const QStringList& arguments);

// Describes every option on `parser` and lets it process the application's command line:
// --help, --version and mistakes end the program there.
void describe(QCoreApplication& app, QCommandLineParser& parser);

} // namespace corvelle::cli
