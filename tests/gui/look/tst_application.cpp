// The application's look at start-up: no icon theme is read, so Qt's own icons are drawn on every
// desktop and the windows never wait for a theme's index (the calendar's month arrows ask first).

#include "gui/look/application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTest>

namespace {

// Qt's own folders for icon themes, before the look is installed: on a desktop, the system's
// (/usr/share/icons, ~/.local/share/icons) and Qt's resources.
QStringList& defaultThemeFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

class TestApplicationLook : public QObject {
    Q_OBJECT

private slots:
    void noIconThemeIsRead()
    {
        // An empty list is no answer: Qt then goes back to its own folders.
        const QStringList folders = QIcon::themeSearchPaths();
        QVERIFY(!folders.isEmpty());
        QVERIFY2(folders != defaultThemeFolders(), qPrintable(folders.join(QStringLiteral(", "))));
        for (const QString& path : folders) {
            const QDir folder(path);
            for (const QString& theme : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                QVERIFY2(!QFileInfo::exists(folder.filePath(theme + QStringLiteral("/index.theme"))),
                         qPrintable(folder.filePath(theme)));
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    defaultThemeFolders() = QIcon::themeSearchPaths();
    corvelle::look::installApplicationLook(app);
    TestApplicationLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
