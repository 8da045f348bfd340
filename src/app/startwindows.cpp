#include "app/startwindows.h"

#include "cli/command.h"
#include "gui/day/daywindow.h"
#include "core/diary/datafolder.h"
#include "core/diary/failure.h"
#include "app/recovery.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "app/shell.h"
#include "app/splash.h"
#include "app/years.h"
#include "core/store/diarybook.h"
#include "core/store/lock.h"

#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <future>
#include <memory>

namespace corvelle::shell {

int startWindows(QApplication& app, const StartRequest& request)
{
    look::installApplicationLook(app);

    std::optional<int> requestedYear;
    if (request.schoolYear) {
        requestedYear = cli::schoolYearOf(*request.schoolYear);
        if (!requestedYear)
            return cli::fail(cli::schoolYearRefusal(), 2);
    }

    const diary::DataFolder folder = diary::prepareDataFolder(
        request.dataDir, QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!folder.problem.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"), folder.problem + QStringLiteral("\n\nCorvelle を終了します。"));
        return 1;
    }
    store::DiaryStore store(folder.path);

    // Held until the windows are done, on every way out: one Corvelle per diary, and spreadsheet
    // programs see that the diary is in use. Its files are made and synced on another thread
    // while the splash is made here; the splash is shown only once the diary is open.
    std::future<std::unique_ptr<store::DiaryLock>> locking = std::async(std::launch::async, [path = folder.path] {
        return store::DiaryLock::acquire(path, {}, store::DiaryLock::OfficeLockWrite::Beside);
    });
    auto splash = std::make_unique<Splash>();
    std::unique_ptr<store::DiaryLock> lock;
    try {
        lock = locking.get();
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
    std::optional<Opening> opening;
    try {
        opening = openDiaryAtStart(store, today, requestedYear,
                                   [](const diary::SchoolYear& inUse, const diary::SchoolYear& todays) {
                                       return askToStartTodaysYear(nullptr, inUse, todays);
                                   });
    } catch (const store::StoreError& error) {
        const QString text = hadDiary ? look::problemText(diary::Action::Open, error)
                                      : QStringLiteral("日記のファイルを用意できませんでした。\n\n") + error.message()
                                            + QStringLiteral("\n\nCorvelle を終了します。");
        QMessageBox::critical(nullptr, QStringLiteral("Corvelle"), text);
        return 1;
    }
    if (!opening->notice.isEmpty())
        QMessageBox::information(nullptr, QStringLiteral("Corvelle"), opening->notice);

    startRecoveryJournal(opening->diary);
    std::unique_ptr<day::DayWindow> days = startUp(std::move(splash), opening->diary, opening->day);
    if (!days)
        return 1;

    // The program ends when the day window, its last loaded window, is unloaded; hidden windows
    // stay loaded meanwhile.
    QApplication::setQuitOnLastWindowClosed(false);
    Shell shell(opening->diary, day::desktopLauncher());
    shell.adoptDayWindow(days.release());
    QObject::connect(&shell, &Shell::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    return app.exec();
}

} // namespace corvelle::shell
