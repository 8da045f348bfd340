#include "cli/commandline.h"

#include "core/diary/schoolyear.h"
#include "core/store/outputfile.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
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
    static const QList<Command> all{holidaysCommand(), weekPdfCommand(), monthPdfCommand(), tallyCommand(),
                                        fillCommand(), timetableImportCommand(), timetableExportCommand(),
                                        calendarImportCommand(), calendarExportCommand(), findCommand(),
                                        icsExportCommand(), tallyPdfCommand(), handoverCommand()};
    return all;
}

namespace {

int g_outputError = 0; // why standard output failed, for outputFailed()

int outputFileFailure(const QString& what, const QString& path, const store::OutputFileError& error)
{
    return fail(QStringLiteral("%1「%2」を書き込めませんでした。\n%3").arg(what, QDir::toNativeSeparators(path), error.message()),
                error.kind() == store::OutputFileError::Kind::DiaryFile ? 2 : 1);
}

} // namespace

bool writeOut(const QByteArray& bytes)
{
    errno = 0;
    const std::size_t written = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    if (std::fflush(stdout) == 0 && written == static_cast<std::size_t>(bytes.size()) && !std::ferror(stdout))
        return true;
    if (g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
    return false;
}

int outputFailed()
{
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

// `argument` as one of `names`: nothing when it is none of them; the text after '=' (or an
// empty optional inside) when it is.
std::optional<std::optional<QString>> matchOption(const QString& argument, const QStringList& names)
{
    for (const QString& name : names) {
        const QString written = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        if (argument == written)
            return std::optional<QString>();
        if (name.size() > 1 && argument.startsWith(written + QLatin1Char('=')))
            return std::optional<QString>(argument.mid(written.size() + 1));
    }
    return std::nullopt;
}

QStringList namesOf(const Command& command) { return QStringList{command.name} + command.aliases; }

// Whether `argument` is an option `command` takes (its own name included): such an argument is
// never taken as one of the values after --NAME, so that a missing value is told as missing.
bool isOptionOf(const Command& command, const QString& argument)
{
    QList<QStringList> names{namesOf(command)};
    if (command.takesDataDir)
        names << dataDirOption().names();
    if (command.takesSchoolYear)
        names << schoolYearOption().names();
    for (const QCommandLineOption& option : command.options)
        names << option.names();
    for (const QStringList& n : std::as_const(names))
        if (matchOption(argument, n))
            return true;
    return false;
}

bool asksForHelpOrVersion(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (argument == QLatin1String(option))
                return true;
        }
    }
    return false;
}

const Command* namedCommand(const QStringList& arguments)
{
    for (const Command& command : commands()) {
        for (const QString& argument : arguments) {
            if (matchOption(argument, namesOf(command)))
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

} // namespace

Parsed parse(const Command& command, const QStringList& arguments)
{
    Invocation invocation;
    bool named = false;
    const auto refuse = [](ParseFailure::Kind kind, const QString& argument, int valuesGiven = 0) {
        return Parsed{std::nullopt, ParseFailure{kind, argument, valuesGiven}};
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (const auto given = matchOption(argument, namesOf(command))) {
            if (named) {
                // A flag given twice is harmless; the first values given are the ones used.
                if (command.ignoresOtherArguments || command.valueNames.isEmpty())
                    continue;
                return refuse(ParseFailure::Kind::Repeated, argument);
            }
            named = true;
            QStringList values;
            if (*given)
                values << **given;
            while (values.size() < command.valueNames.size() && i + 1 < arguments.size()
                   && (command.ignoresOtherArguments || !isOptionOf(command, arguments[i + 1])))
                values << arguments[++i];
            if (values.size() < command.valueNames.size())
                return refuse(ParseFailure::Kind::MissingValues, argument, static_cast<int>(values.size()));
            invocation.values = values;
            continue;
        }
        if (command.ignoresOtherArguments)
            continue;
        // The shared options and the command's own, each with its value.
        std::optional<QString>* shared = nullptr;
        std::optional<QString> sharedValue;
        std::optional<std::optional<QString>> match;
        if (command.takesDataDir && (match = matchOption(argument, dataDirOption().names())))
            shared = &invocation.dataDir;
        else if (command.takesSchoolYear && (match = matchOption(argument, schoolYearOption().names())))
            shared = &invocation.schoolYear;
        const QCommandLineOption* own = nullptr;
        if (!shared) {
            for (const QCommandLineOption& option : command.options) {
                if ((match = matchOption(argument, option.names()))) {
                    own = &option;
                    break;
                }
            }
        }
        if (!shared && !own)
            return refuse(ParseFailure::Kind::Unknown, argument);
        const bool takesValue = shared || !own->valueName().isEmpty();
        QString value = match->value_or(QString());
        if (takesValue && !*match) {
            if (i + 1 >= arguments.size())
                return refuse(ParseFailure::Kind::MissingOptionValue, argument);
            value = arguments[++i];
        }
        if (shared)
            *shared = value;
        else
            invocation.options.insert(own->names().constLast(), value);
    }
    if (!named)
        return refuse(ParseFailure::Kind::MissingValues, QStringLiteral("--") + command.name);
    return Parsed{std::move(invocation), std::nullopt};
}

void describe(QCoreApplication& app, QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvelle"));
    QCoreApplication::setApplicationVersion(QStringLiteral("ver" CORVELLE_VERSION));
    parser.setApplicationDescription(QStringLiteral("Corvelle: the diary and timetable of a school year."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(dataDirOption());
    parser.addOption(schoolYearOption());
    QStringList described;
    for (const Command& command : commands()) {
        parser.addOption(QCommandLineOption(namesOf(command), command.summary, command.valueNames.value(0)));
        // An option two commands share (--school of --tally and --tally-pdf) is described once.
        for (const QCommandLineOption& option : command.options) {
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
    parser.process(app);
}

std::optional<int> runCommandLine(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Command* command = namedCommand(arguments);
    const bool help = asksForHelpOrVersion(arguments);
    if (help && (!command || command->helpFirst))
        return answerHelp(argc, argv);
    if (!command)
        return std::nullopt;

    const Parsed parsed = parse(*command, arguments);
    if (!parsed.invocation)
        return fail(command->refusal(*parsed.failure), 2);

    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    std::optional<QCoreApplication> core;
    std::optional<QGuiApplication> gui;
    if (command->drawsPages) {
        // Fonts and PDF pages need a GUI application, but never a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Standard error is the teacher's messages only; Qt's own notes about the session (no
        // runtime folder, say) are no failure of the command.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                writeError(text);
        });
        gui.emplace(appArgc, appArgv);
    } else {
        core.emplace(appArgc, appArgv);
    }
    Invocation invocation = *parsed.invocation;
    invocation.programFolder = QCoreApplication::applicationDirPath();
    invocation.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return command->run(invocation);
}

} // namespace corvelle::cli
