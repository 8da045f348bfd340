// Corvelle: a diary and timetable for one school year.

#include "day/form1.h"
#include "resources/look.h"
#include "shell/holidaylist.h"
#include "shell/shell.h"
#include "shell/splash.h"
#include "store/diarybook.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include <cstring>
#include <memory>

namespace {

const QCommandLineOption kDataDir(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")},
                                  QStringLiteral("Folder of data.xls (default: the program's folder)."),
                                  QStringLiteral("DIR"));
const QCommandLineOption kHolidays(QStringLiteral("holidays"),
                                   QStringLiteral("Print the national holidays of a year (2000-2099) and exit."),
                                   QStringLiteral("YYYY"));

void describe(QCoreApplication& app, QCommandLineParser& parser)
{
    QCoreApplication::setApplicationName(QStringLiteral("Corvelle"));
    QCoreApplication::setApplicationVersion(QStringLiteral("ver1.3"));
    parser.setApplicationDescription(QStringLiteral("Corvelle: the diary and timetable of a school year."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(kDataDir);
    parser.addOption(kHolidays);
    parser.process(app); // --help, --version and mistakes end the program here
}

// --help and --version answer without a display.
bool asksOnlyForText(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    using namespace corvelle;

    if (const std::optional<int> status = shell::runHolidaysOption(argc, argv))
        return *status;
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(app, parser);
        return 0;
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    describe(app, parser);
    look::installApplicationLook(app);

    const QString folder = QDir(parser.isSet(kDataDir) ? parser.value(kDataDir) : QCoreApplication::applicationDirPath()).absolutePath();
    store::DiaryStore store(folder);
    try {
        store.createIfMissing();
    } catch (const store::StoreError& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"),
                              QStringLiteral("日記のファイルを用意できませんでした。\n\n") + error.message()
                                  + QStringLiteral("\n\nCorvelle を終了します。"));
        return 1;
    }

    std::unique_ptr<day::Form1> form1 = shell::startUp(store, QDate::currentDate());
    if (!form1)
        return 1;

    // The program ends when the day window, its last loaded window, is unloaded; hidden windows
    // stay loaded meanwhile.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::Shell shell(store, day::desktopLauncher());
    shell.adoptDayWindow(form1.release());
    QObject::connect(&shell, &shell::Shell::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    return app.exec();
}
