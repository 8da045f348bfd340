// The application's look at start-up: no icon theme is read, so Qt's own icons are drawn on every
// desktop and the windows never wait for a theme's index (the calendar's month arrows ask first).

#include "look/application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTest>

class TestApplicationLook : public QObject {
    Q_OBJECT

private slots:
    void noIconThemeIsRead()
    {
        // An empty list is no answer: Qt then searches the system's folders.
        const QStringList folders = QIcon::themeSearchPaths();
        QVERIFY(!folders.isEmpty());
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
    corvelle::look::installApplicationLook(app);
    TestApplicationLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
