#pragma once

// A command of the program's command line: `corvelle --NAME [VALUE…] [options]` does one thing
// with no window and exits. Each command is one file of this folder and one line in
// commandline.cpp.
//
// Every command keeps to the same contract: exit status 0 when done, 1 when the diary or a file
// failed, 2 for a command line it cannot use; each failure with a Japanese message on standard
// error. Those that make something for a person (a PDF, a list, the tally, an export) never write
// data.xls; those that change the diary (--fill, the imports) say so in --help and hold the diary
// as the program does while they write.

#include <QCommandLineOption>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvelle::cli {

// What a command line that names a command holds, read by Qt's parser with the options the
// command declares (commandline.h).
struct Invocation {
    QStringList values;                  // the values right after --NAME, as many as it takes
    std::optional<QString> dataDir;      // --data-dir, for commands that read the diary
    std::optional<QString> schoolYear;   // --school-year, for commands that take it
    QHash<QString, QString> options;     // the command's own options, by name ("" for a flag)
    QString programFolder;               // where the program is, for the data folder's rule
    QString documentsFolder;             // the user's documents folder, for the same rule

    bool isSet(const QString& option) const { return options.contains(option); }
    QString value(const QString& option) const { return options.value(option); }
};

// A command line the parser could not read, handed to the command for its own wording.
struct ParseFailure {
    enum class Kind {
        MissingValues,   // fewer values with --NAME than it takes
        MissingOptionValue, // an option that takes a value is last
        Repeated,        // --NAME twice, or another command that cannot go with it
        Unknown,         // anything the command does not take
    };
    Kind kind;
    QString argument; // as written
    int valuesGiven = 0; // MissingValues: how many of the values of --NAME were there
};

// A value a command takes: the first right after --NAME (or as --NAME=VALUE), the others
// anywhere after it among the options.
struct Value {
    QString name;    // for --help: YYYY-MM-DD
    QString inUsage; // for the Japanese usage line, when it says it otherwise: 年-月-日
};

struct Command {
    QString name;              // --NAME
    QList<Value> values;       // the values it takes
    QString example;           // values of an example for the usage line: "2026-04-06 週案.pdf"
    QString summary;           // one line for --help
    QList<QCommandLineOption> options; // its own options (--help lists them too)
    QStringList aliases;       // other names of --NAME (a single letter is written -X)
    bool takesDataDir = false;
    bool takesSchoolYear = false;
    // Arguments it does not take are ignored rather than refused.
    bool ignoresOtherArguments = false;
    // --help and --version, given with it, answer instead of it.
    bool helpFirst = false;
    // Fonts and pages: a QGuiApplication on the offscreen platform (no screen needed) rather
    // than a QCoreApplication.
    bool drawsPages = false;
    // The Japanese message for a command line it cannot use (exit status 2).
    std::function<QString(const Command& command, const ParseFailure&)> refusal;
    std::function<int(const Invocation&)> run;
};

// How `command` is written, from its declaration, for the usage line of its refusals:
// "corvelle --fill 開始日 終了日 [--data-dir フォルダー]（例: --fill 2026-04-06 2027-03-25）".
// Without the options in brackets when the message names them in its own words.
enum class UsageOptions { Shown, Left };
QString usageLine(const Command& command, UsageOptions options = UsageOptions::Shown);

// The options `command` takes besides --NAME, as written: --data-dir, --school-year, its own.
QStringList optionsOf(const Command& command);

// Writes to standard output or standard error, UTF-8, unbuffered. writeOut gives false when not
// every byte reached standard output (a full disk, a closed pipe): a command whose output is its
// result then ends with outputFailed().
bool writeOut(const QByteArray& bytes);
void writeError(const QString& text); // adds the line end

// Says that the result did not reach standard output, and gives exit status 1.
int outputFailed();

// A file a command makes for a person (`what`: "PDF ファイル", "CSV ファイル"), written by
// store::writeOutputFile: checkOutput is its check before any work, writeOutputFile the write
// at the end. Each gives 0, or writes why not and gives the exit status: 2 for one of the
// diary's own files (an argument no command takes), 1 for any other refusal or failure.
int checkOutput(const QString& what, const QString& path, const QString& diaryFolder);
int writeOutputFile(const QString& what, const QString& path, const QByteArray& bytes, const QString& diaryFolder);

// Writes `text` to standard error and gives `status`.
int fail(const QString& text, int status);

// The school year that --school-year names (its first calendar year), or nothing when the text is
// no year the program keeps diaries for; schoolYearRefusal() is the message for that.
std::optional<int> schoolYearOf(const QString& text);
QString schoolYearRefusal();

} // namespace corvelle::cli
