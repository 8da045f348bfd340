// Corvelle: a diary and timetable for the school years of a Japanese teacher.
// The options are described for users in packaging/corvelle.1 too: keep the two in step.

#include "day/form1.h"
#include "resources/look.h"
#include "shell/datafolder.h"
#include "shell/holidaylist.h"
#include "shell/printcommands.h"
#include "shell/recovery.h"
#include "shell/shell.h"
#include "shell/splash.h"
#include "shell/tallyoption.h"
#include "shell/years.h"
#include "diary/failure.h"
#include "store/diarybook.h"
#include "store/lock.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>
#include <optional>

namespace {

const QCommandLineOption kDataDir(QStringList{QStringLiteral("d"), QStringLiteral("data-dir")},
                                  QStringLiteral("Folder of data.xls (default: the program's folder if you may "
                                                 "write there, else Corvelle in your documents folder)."),
                                  QStringLiteral("DIR"));
const QCommandLineOption kSchoolYear(QStringLiteral("school-year"),
                                     QStringLiteral("Use the school year that begins on 1 April of YYYY, making its diary if "
                                                    "there is none (data.xls becomes that year; the year in use is kept beside "
                                                    "it as data-<year>.xls)."),
                                     QStringLiteral("YYYY"));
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
    parser.addOption(kSchoolYear);
    parser.addOption(kHolidays);
    parser.addOptions(corvelle::shell::printOptions());
    parser.addOptions(corvelle::shell::tallyOptions());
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
    if (const std::optional<int> status = shell::runPrintOptions(argc, argv))
        return *status;
    if (asksOnlyForText(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(app, parser);
        return 0;
    }
    // Before the display is needed: the tally is text only.
    if (const std::optional<int> status = shell::runTallyOption(argc, argv))
        return *status;

    QApplication app(argc, argv);
    QCommandLineParser parser;
    describe(app, parser);
    look::installApplicationLook(app);

    std::optional<int> requestedYear;
    if (parser.isSet(kSchoolYear)) {
        bool ok = false;
        const int year = parser.value(kSchoolYear).toInt(&ok);
        if (!ok || year < diary::SchoolYear::kEarliestStartYear || year > diary::SchoolYear::kLatestStartYear) {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QStringLiteral("--school-year には %1 から %2 までの西暦の年を指定してください。")
                                        .arg(diary::SchoolYear::kEarliestStartYear)
                                        .arg(diary::SchoolYear::kLatestStartYear)));
            return 2;
        }
        requestedYear = year;
    }

    const shell::DataFolder folder = shell::prepareDataFolder(
        parser.isSet(kDataDir) ? std::optional(parser.value(kDataDir)) : std::nullopt,
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!folder.problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"), folder.problem + QStringLiteral("\n\nCorvelle を終了します。"));
        return 1;
    }
    store::DiaryStore store(folder.path);

    // Held until main returns, on every way out: one Corvelle per diary, and spreadsheet
    // programs see that the diary is in use.
    std::unique_ptr<store::DiaryLock> lock;
    try {
        lock = store::DiaryLock::acquire(folder.path);
    } catch (const store::StoreError& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"), error.message() + QStringLiteral("\n\nCorvelle を終了します。"));
        return 1;
    }
    lock->removeOnTerminationSignals();
    // Told after the access that met it, not in the middle of a save.
    store.setWarningHandler([](const QString& text) {
        QTimer::singleShot(0, qApp, [text] { look::reportProblem(QApplication::activeWindow(), text); });
    });

    const QDate today = QDate::currentDate();
    const bool hadDiary = store.exists();
    std::optional<shell::Opening> opening;
    try {
        opening = shell::openDiaryAtStart(store, today, requestedYear,
                                          [](const diary::SchoolYear& inUse, const diary::SchoolYear& todays) {
                                              return shell::askToStartTodaysYear(nullptr, inUse, todays);
                                          });
    } catch (const store::StoreError& error) {
        const QString text = hadDiary ? diary::failureText(diary::Action::Open, error)
                                      : QStringLiteral("日記のファイルを用意できませんでした。\n\n") + error.message()
                                            + QStringLiteral("\n\nCorvelle を終了します。");
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"), text);
        return 1;
    }

    shell::startRecoveryJournal(opening->diary);
    std::unique_ptr<day::Form1> form1 = shell::startUp(opening->diary, opening->day);
    if (!form1)
        return 1;

    // The program ends when the day window, its last loaded window, is unloaded; hidden windows
    // stay loaded meanwhile.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::Shell shell(opening->diary, day::desktopLauncher());
    shell.adoptDayWindow(form1.release());
    QObject::connect(&shell, &shell::Shell::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    return app.exec();
}
