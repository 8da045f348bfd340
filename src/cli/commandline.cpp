/*
 * Holds the table of commands and parses a command line that names one of them with Qt's
 * QCommandLineParser. Parser failures become ParseFailure kinds, so each command words its own
 * Japanese refusal. The chosen command then runs under a QCoreApplication, or under an offscreen
 * QGuiApplication when it draws pages. runCommandLine ties this together: it finds the command,
 * answers --help or --version, parses, builds the application, fills in the folders and runs. The
 * file also holds the shared helpers for standard output, standard error and output files, with
 * their exit statuses.
 */
#include "cli/commandline.h"

#include "core/diary/schoolyear.h"
#include "core/store/outputfile.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvelle::cli {

// The commands, each made in its own file. A new command: its file, and one line here.
Command holidaysCommand();
Command weekPdfCommand();
Command monthPdfCommand();
Command tallyCommand();
Command fillCommand();
Command timetableImportCommand();
Command timetableExportCommand();
Command calendarImportCommand();
Command calendarExportCommand();
Command findCommand();
Command icsExportCommand();
Command tallyPdfCommand();
Command handoverCommand();

const QList<Command>& commands()
{
    // Built once, on the first call. This order is the order --help lists the commands in, and the
    // order namedCommand searches them in.
    static const QList<Command> all{holidaysCommand(), weekPdfCommand(), monthPdfCommand(), tallyCommand(),
                                        fillCommand(), timetableImportCommand(), timetableExportCommand(),
                                        calendarImportCommand(), calendarExportCommand(), findCommand(),
                                        icsExportCommand(), tallyPdfCommand(), handoverCommand()};
    return all;
}

namespace {

// Only the first failure is kept; later failures never overwrite it.
int g_outputError = 0; // why standard output failed, for outputFailed()

int outputFileFailure(const QString& what, const QString& path, const store::OutputFileError& error)
{
    // A path that is one of the diary's own files is a command line the program cannot use, hence
    // status 2 for it and 1 for every other failure.
    return fail(QStringLiteral("%1「%2」を書き込めませんでした。\n%3").arg(what, QDir::toNativeSeparators(path), error.message()),
                error.kind() == store::OutputFileError::Kind::DiaryFile ? 2 : 1);
}

} // namespace

bool writeOut(const QByteArray& bytes)
{
    // Cleared first, so an errno left over from earlier work is not reported as the cause.
    errno = 0;
    const std::size_t written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    // Fails if the flush fails, if fewer bytes were taken than given, or if the stream's error
    // flag is set.
    if (std::fflush(stdout) == 0 && written == static_cast<std::size_t>(bytes.size()) && !std::ferror(stdout))
        return true;
    if (g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
    return false;
}

int outputFailed()
{
    // Names the recorded cause, or EIO when writeOut never recorded one.
    return fail(QStringLiteral("結果を標準出力に書き込めませんでした（%1）。出力先のディスクの空きや、"
                               "出力をつないだ先を確かめてください。")
                    .arg(QString::fromLocal8Bit(std::strerror(g_outputError != 0 ? g_outputError : EIO))),
                1);
}

int checkOutput(const QString& what, const QString& path, const QString& diaryFolder)
{
    try {
        store::checkOutputFile(path, diaryFolder);
    } catch (const store::OutputFileError& error) {
        return outputFileFailure(what, path, error);
    }
    return 0;
}

int writeOutputFile(const QString& what, const QString& path, const QByteArray& bytes, const QString& diaryFolder)
{
    try {
        store::writeOutputFile(path, bytes, diaryFolder);
    } catch (const store::OutputFileError& error) {
        return outputFileFailure(what, path, error);
    }
    return 0;
}

void writeError(const QString& text)
{
    // Failures of standard error itself are not checked: there is nowhere left to report them.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

int fail(const QString& text, int status)
{
    writeError(text);
    return status;
}

std::optional<int> schoolYearOf(const QString& text)
{
    bool ok = false;
    // Only plain digits are read: "2026" in range gives 2026, while "2026年" or "R8" gives nothing.
    const int year = text.toInt(&ok);
    if (!ok || year < diary::SchoolYear::kEarliestStartYear || year > diary::SchoolYear::kLatestStartYear)
        return std::nullopt;
    return year;
}

QString schoolYearRefusal()
{
    return QStringLiteral("--school-year には %1 から %2 までの西暦の年を指定してください。")
        .arg(diary::SchoolYear::kEarliestStartYear)
        .arg(diary::SchoolYear::kLatestStartYear);
}

QCommandLineOption dataDirOption()
{
    return QCommandLineOption(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")},
                              QStringLiteral("Folder of data.xls (default: the program's folder if you may "
                                             "write there, else Corvelle in your documents folder)."),
                              QStringLiteral("DIR"));
}

QCommandLineOption schoolYearOption()
{
    return QCommandLineOption(QStringLiteral("school-year"),
                              QStringLiteral("Use the school year that begins on 1 April of YYYY, making its diary if "
                                             "there is none (data.xls becomes that year; the year in use is kept beside "
                                             "it as data-<year>.xls)."),
                              QStringLiteral("YYYY"));
}

namespace {

// One-letter names get a single dash ("d" → "-d"), longer ones two ("data-dir" → "--data-dir").
QString written(const QString& name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

// The option `argument` names as the commands' parser reads it: "data-dir" of --data-dir,
// --data-dir=DIR and -data-dir; nothing for a value ("-" included).
QString optionNameOf(const QString& argument)
{
    // "-", "--", an empty argument and anything not starting with a dash are values and give an
    // empty name.
    if (argument.size() < 2 || !argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("--"))
        return QString();
    // "--data-dir=x" and "-data-dir" both give "data-dir"; "-d" gives "d".
    return argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
}

bool names(const QString& argument, const QCommandLineOption& option) { return option.names().contains(optionNameOf(argument)); }

QStringList namesOf(const Command& command) { return QStringList{command.name} + command.aliases; }

// --NAME on the command line, with the first of its values.
QCommandLineOption optionOf(const Command& command)
{
    // Only the first value is the option's own; any others reach the parser as positional
    // arguments.
    return QCommandLineOption(namesOf(command), command.summary,
                              command.values.isEmpty() ? QString() : command.values.constFirst().name);
}

QList<QCommandLineOption> sharedOptionsOf(const Command& command)
{
    QList<QCommandLineOption> options;
    if (command.takesDataDir)
        options << dataDirOption();
    if (command.takesSchoolYear)
        options << schoolYearOption();
    return options;
}

// The Japanese word for the value of a shared option in a usage line.
QString usageValueOf(const QCommandLineOption& option)
{
    // Options are compared by their names, since QCommandLineOption has no equality of its own.
    if (option.names() == dataDirOption().names())
        return QStringLiteral("フォルダー");
    if (option.names() == schoolYearOption().names())
        return QStringLiteral("西暦年");
    return option.valueName();
}

bool asksForHelpOrVersion(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // Exact matches only: "--help=1" is not counted as asking for help.
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (argument == QLatin1String(option))
                return true;
        }
    }
    return false;
}

const Command* namedCommand(const QStringList& arguments)
{
    // Commands form the outer loop, so when two commands are named, the one earlier in commands()
    // wins, whatever the order of the arguments.
    for (const Command& command : commands()) {
        for (const QString& argument : arguments) {
            if (namesOf(command).contains(optionNameOf(argument)))
                return &command;
        }
    }
    return nullptr;
}

// --help and --version, with every option described; Qt's parser prints them and ends here.
int answerHelp(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    describe(app, parser);
    return 0;
}

// The argument Qt's parser could not read, when it names no unknown option: an option that
// takes a value last on the line with none, or a flag given one (--all-years=1).
QString unreadable(const QList<QCommandLineOption>& options, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        for (const QCommandLineOption& option : options) {
            if (!names(argument, option))
                continue;
            // A value counts as given only inline with '='; a value in the next argument cannot be
            // told apart here.
            const bool valueGiven = argument.contains(QLatin1Char('='));
            // A flag given a value is the culprit, and so is a valued option with no '=' that is
            // the very last argument (compared by address within `arguments`). When nothing
            // matches, the last argument is named.
            if (option.valueName().isEmpty() ? valueGiven : !valueGiven && &argument == &arguments.constLast())
                return argument;
        }
    }
    return arguments.constLast();
}

} // namespace

QStringList optionsOf(const Command& command)
{
    QStringList names;
    // The last name is used, so "d"/"data-dir" is written "--data-dir".
    for (const QCommandLineOption& option : sharedOptionsOf(command) + command.options)
        names << written(option.names().constLast());
    return names;
}

QString usageLine(const Command& command, UsageOptions options)
{
    QStringList words{QStringLiteral("corvelle"), written(command.name)};
    for (const Value& value : command.values)
        words << (value.inUsage.isEmpty() ? value.name : value.inUsage);
    if (options == UsageOptions::Shown) {
        for (const QCommandLineOption& option : sharedOptionsOf(command) + command.options) {
            const QString name = written(option.names().constLast());
            // A valued option is shown with its Japanese value word, for example "[--data-dir
            // フォルダー]"; a flag as "[--all-years]".
            words << QStringLiteral("[%1]").arg(option.valueName().isEmpty() ? name : name + QLatin1Char(' ') + usageValueOf(option));
        }
    }
    QString line = words.join(QLatin1Char(' '));
    // The example follows in Japanese brackets, after --NAME as written by the command.
    if (!command.example.isEmpty())
        line += QStringLiteral("（例: %1 %2）").arg(written(command.name), command.example);
    return line;
}

Parsed parse(const Command& command, const QStringList& arguments)
{
    const auto refuse = [](ParseFailure::Kind kind, const QString& argument, int valuesGiven = 0) {
        return Parsed{std::nullopt, ParseFailure{kind, argument, valuesGiven}};
    };
    const QCommandLineOption self = optionOf(command);
    // The command's own option comes first, so unreadable() checks it before the others.
    const QList<QCommandLineOption> options = QList<QCommandLineOption>{self} + sharedOptionsOf(command) + command.options;
    QCommandLineParser parser;
    // -d and --data-dir alike; -grades is one option, never the letters g, r, a…
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(options);
    // The parser skips the first argument as the program name, hence the "corvelle" put in front.
    const bool understood = parser.parse(QStringList{QStringLiteral("corvelle")} + arguments);

    // --NAME as written (the first time), and how often.
    QString name;
    qsizetype times = 0;
    // optionNames() lists every occurrence, so an alias and the name together count as two times.
    for (const QString& found : parser.optionNames()) {
        if (self.names().contains(found)) {
            if (times++ == 0)
                name = written(found);
        }
    }
    if (times == 0) // the value of another option (--data-dir --tally): no command at all
        return refuse(ParseFailure::Kind::MissingValues, written(command.name));

    const qsizetype wanted = command.values.size();
    QStringList values = parser.positionalArguments();
    // The first value is the one Qt took as --NAME's own, and the rest follow as positional
    // arguments.
    if (wanted > 0)
        values.prepend(parser.values(self).value(0));
    // Checked before `understood`, so unknown options never refuse such a command.
    if (command.ignoresOtherArguments) {
        // Only the values count, and only when --NAME has them.
        if (wanted > 0 && parser.values(self).isEmpty())
            return refuse(ParseFailure::Kind::MissingValues, name);
        Invocation invocation;
        invocation.values = values.mid(0, wanted);
        return Parsed{std::move(invocation), std::nullopt};
    }

    if (!understood) {
        // The unknown name is matched back to the argument as the teacher wrote it, dashes and '='
        // included.
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString unknown = parser.unknownOptionNames().constFirst();
            for (const QString& argument : arguments) {
                if (optionNameOf(argument) == unknown)
                    return refuse(ParseFailure::Kind::Unknown, argument);
            }
        }
        const QString argument = unreadable(options, arguments);
        // --NAME itself was last and had no value.
        if (names(argument, self))
            return refuse(ParseFailure::Kind::MissingValues, argument, 0);
        // An '=' here means a flag was given a value, which is refused as an argument it does not
        // take.
        if (argument.contains(QLatin1Char('=')))
            return refuse(ParseFailure::Kind::Unknown, argument);
        return refuse(ParseFailure::Kind::MissingOptionValue, argument);
    }
    // Only commands with values refuse a repeat; a flag command given twice runs once.
    if (times > 1 && wanted > 0)
        return refuse(ParseFailure::Kind::Repeated, name);
    // Qt's parser takes whatever follows --NAME as its value; another option there means the
    // values are missing (--find --all-years).
    if (wanted > 0) {
        for (const QCommandLineOption& option : options) {
            // values is not empty here, because wanted > 0 put --NAME's value at its front.
            if (names(values.constFirst(), option))
                return refuse(ParseFailure::Kind::MissingValues, name, 0);
        }
    }
    // The first surplus value is named, for example a third date given to a command of two.
    if (values.size() > wanted)
        return refuse(ParseFailure::Kind::Unknown, values.at(wanted));
    if (values.size() < wanted)
        return refuse(ParseFailure::Kind::MissingValues, name, static_cast<int>(values.size()));

    Invocation invocation;
    invocation.values = values;
    if (command.takesDataDir && parser.isSet(dataDirOption()))
        invocation.dataDir = parser.value(dataDirOption());
    if (command.takesSchoolYear && parser.isSet(schoolYearOption()))
        invocation.schoolYear = parser.value(schoolYearOption());
    for (const QCommandLineOption& option : command.options) {
        if (parser.isSet(option))
            invocation.options.insert(option.names().constLast(), option.valueName().isEmpty() ? QString() : parser.value(option));
    }
    return Parsed{std::move(invocation), std::nullopt};
}

void describe(QCoreApplication& app, QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvelle"));
    // CORVELLE_VERSION is joined to "ver" as a string literal, so it has to be defined as one when
    // the file is built.
    QCoreApplication::setApplicationVersion(QStringLiteral("ver" CORVELLE_VERSION));
    parser.setApplicationDescription(QStringLiteral("Corvelle: the diary and timetable of a school year."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(dataDirOption());
    parser.addOption(schoolYearOption());
    QStringList described;
    for (const Command& command : commands()) {
        parser.addOption(optionOf(command));
        // An option two commands share (--school of --tally and --tally-pdf) is described once.
        for (const QCommandLineOption& option : command.options) {
            // Checked by first name, then every name is recorded, so a second command's copy of
            // the option is skipped.
            if (!described.contains(option.names().constFirst()))
                parser.addOption(option);
            described << option.names();
        }
    }
    // Qt's parser would refuse a command line in English: the teacher is told in Japanese.
    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        QStringList written;
        for (const QString& name : unknown)
            written << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        writeError(QStringLiteral("Corvelle を起動できません。%1\n使えるオプションは corvelle --help で確かめられます。")
                       .arg(unknown.isEmpty() ? QStringLiteral("オプションの後に値がありません。")
                                              : QStringLiteral("%1 というオプションはありません。").arg(written.join(QStringLiteral("、")))));
        std::exit(2);
    }
    // With everything valid, process() answers --help or --version.
    parser.process(app);
}

std::optional<int> runCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Command* command = namedCommand(arguments);
    const bool help = asksForHelpOrVersion(arguments);
    // A command that is not helpFirst takes the line to parse(), where the help option is no
    // option of its own.
    if (help && (!command || command->helpFirst))
        return answerHelp(argc, argv);
    if (!command)
        return std::nullopt;

    const Parsed parsed = parse(*command, arguments);
    if (!parsed.invocation)
        return fail(command->refusal(*command, *parsed.failure), 2);

    int appArgc = 1;
    // The application sees only the program name, so Qt never reads the command's own arguments as
    // options of its own.
    char* appArgv[] = {argv[0], nullptr};
    std::optional<QCoreApplication> core;
    std::optional<QGuiApplication> gui;
    if (command->drawsPages) {
        // Fonts and PDF pages need a GUI application, but never a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error is the teacher's messages only; Qt's own notes about the session (no
        // runtime folder, say) are no failure of the command.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Debug, info and warning messages are dropped; only critical and fatal ones reach
            // standard error.
            if (type == QtCriticalMsg || type == QtFatalMsg)
                writeError(text);
        });
        gui.emplace(appArgc, appArgv);
    } else {
        core.emplace(appArgc, appArgv);
    }
    Invocation invocation = *parsed.invocation;
    // Filled only after the application exists, which applicationDirPath() needs.
    invocation.programFolder = QCoreApplication::applicationDirPath();
    invocation.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return command->run(invocation);
}

} // namespace corvelle::cli
