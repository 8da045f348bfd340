// Corvelle: a diary and timetable for the school years of a Japanese teacher.
// The options are described for users in packaging/corvelle.1 too: keep the two in step.

#include "cli/commandline.h"
#include "gui/look/fontconfiguration.h"
#include "app/startwindows.h"

#include <QApplication>
#include <QCommandLineParser>

#include <optional>

int main(int argc, char* argv[])
{
    using namespace corvelle;

    // A command, --help and --version answer with no window and no display.
    if (const std::optional<int> status = cli::runCommandLine(argc, argv))
        return *status;

    // Read on another core while the application connects to the display.
    look::startReadingFontConfiguration();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    cli::describe(app, parser);
    shell::StartRequest request;
    if (parser.isSet(cli::dataDirOption().names().constLast()))
        request.dataDir = parser.value(cli::dataDirOption().names().constLast());
    if (parser.isSet(cli::schoolYearOption().names().constLast()))
        request.schoolYear = parser.value(cli::schoolYearOption().names().constLast());
    return shell::startWindows(app, request);
}
