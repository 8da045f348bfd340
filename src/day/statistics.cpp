#include "day/statistics.h"

#include "resources/look.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace corvelle::day {

namespace {
const QString kLauncher = QStringLiteral("xdg-open");
}

DocumentLauncher desktopLauncher()
{
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

QString statisticsWorkbookPath(const QString& folder)
{
    // Absolute, so that no folder name can be taken for an option of the launcher.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("nikki.xls")));
}

bool openStatistics(QWidget* parent, const QString& folder, const DocumentLauncher& launcher)
{
    const QString path = statisticsWorkbookPath(folder);
    if (!QFileInfo(path).isFile()) {
        look::reportProblem(parent, QStringLiteral("統計のブック「%1」が見つかりません。\n\n"
                                                   "nikki.xls を data.xls と同じフォルダーに置いてから、もう一度「統計」を押してください。")
                                        .arg(path));
        return false;
    }
    if (!launcher(kLauncher, {path})) {
        look::reportProblem(parent, QStringLiteral("統計のブック「%1」を開くプログラム（%2）を起動できませんでした。\n\n"
                                                   "xdg-utils がインストールされているか、.xls を開く表計算ソフトが設定されているか確かめてください。")
                                        .arg(path, kLauncher));
        return false;
    }
    return true;
}

} // namespace corvelle::day
