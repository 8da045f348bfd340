#include "gui/day/statistics.h"

#include "gui/look/problems.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace corvelle::day {

namespace {
const QString kLauncher = QStringLiteral("xdg-open");
}

#ifdef Q_OS_WIN
// Windows opens a document with the program registered for its type (ShellExecute, which
// QDesktopServices calls); no launcher program runs, so the opening is its whole outcome.
DocumentLauncher desktopLauncher()
{
    return DocumentLauncher([](const QString&, const QStringList& arguments, DocumentLauncher::Finished finished) {
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(arguments.value(0)));
        if (finished)
            finished(opened);
        return true;
    });
}
#else
DocumentLauncher desktopLauncher()
{
    return DocumentLauncher([](const QString& program, const QStringList& arguments, DocumentLauncher::Finished finished) {
        // No parent: the process outlives the window, and is never killed by Corvelle's end.
        auto* process = new QProcess;
        process->setProgram(program);
        process->setArguments(arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(process, &QProcess::finished, process,
                         [process, finished](int exitCode, QProcess::ExitStatus status) {
                             if (finished)
                                 finished(status == QProcess::NormalExit && exitCode == 0);
                             process->deleteLater();
                         });
        process->start();
        // Only the start is waited for (the program is found and executed), never its end.
        if (!process->waitForStarted()) {
            delete process;
            return false;
        }
        return true;
    });
}
#endif

QString statisticsWorkbookPath(const QString& folder)
{
    // Absolute, so that no folder name can be taken for an option of the launcher.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("nikki.xls")));
}

bool openStatistics(QWidget* parent, const QString& folder, const DocumentLauncher& launcher)
{
    const QString path = statisticsWorkbookPath(folder);
    // The path on a line of its own: a long one is not broken in the middle of a sentence.
    const QString pathLine = QStringLiteral("\n「%1」\n").arg(path);
    if (!QFileInfo(path).isFile()) {
        look::reportProblem(parent, QStringLiteral("統計のブック nikki.xls が見つかりません：%1\n"
                                                   "nikki.xls を data.xls と同じフォルダーに置いてから、もう一度「統計」を押してください。")
                                        .arg(pathLine));
        return false;
    }
    QPointer<QWidget> window(parent);
    const auto finished = [window, pathLine](bool succeeded) {
        if (succeeded)
            return;
        look::reportProblem(window, QStringLiteral("統計のブックを開けませんでした：%1\n"
                                                   ".xls のファイルを開く表計算ソフトが見つかりません。LibreOffice Calc などの表計算ソフトを"
                                                   "インストールしてから、もう一度「統計」を押してください。")
                                        .arg(pathLine));
    };
    if (!launcher.start(kLauncher, {path}, finished)) {
        look::reportProblem(parent, QStringLiteral("統計のブックを開くためのプログラム（%1）を起動できませんでした：%2\n"
                                                   "このプログラムはデスクトップでファイルを開くための標準の部品です。"
                                                   "Corvelle をインストールし直すか、コンピューターの管理者に相談してください。")
                                        .arg(kLauncher, pathLine));
        return false;
    }
    return true;
}

} // namespace corvelle::day
