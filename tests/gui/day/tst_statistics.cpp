// The statistics button's launcher, run for real on a stand-in for the desktop's document
// launcher put first on PATH: the workbook goes as one argument, nothing waits for the launcher,
// and a launcher that ends in failure (no program set to open .xls files) is told in Japanese.

#include "gui/day/statistics.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using corvelle::day::desktopLauncher;
using corvelle::day::openStatistics;

class StatisticsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_bin;
    QByteArray m_path;
    QStringList m_messages;

    // A stand-in "xdg-open" that writes its arguments, one a line, beside itself, waits a
    // little (as a launcher handing the file over does) and exits with `code`.
    void installLauncher(int code)
    {
        QFile script(QDir(m_bin.path()).filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1\"\nsleep 0.3\nexit %2\n")
                         .arg(QDir(m_bin.path()).filePath("arguments"))
                         .arg(code)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString workbookIn(const QTemporaryDir& dir, const QString& folder)
    {
        QDir(dir.path()).mkpath(folder);
        const QString path = QDir(dir.path()).filePath(folder + "/nikki.xls");
        QFile nikki(path);
        nikki.open(QIODevice::WriteOnly);
        return QDir::cleanPath(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":" + m_path);
    }
    void cleanupTestCase() { qputenv("PATH", m_path); }
    void init()
    {
        m_messages.clear();
        corvelle::look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
        QFile::remove(QDir(m_bin.path()).filePath("xdg-open"));
        QFile::remove(QDir(m_bin.path()).filePath("arguments"));
    }
    void cleanup() { corvelle::look::setErrorPresenter({}); }

    void opensTheWorkbookWithoutWaiting()
    {
        installLauncher(0);
        QTemporaryDir dir;
        const QString path = workbookIn(dir, "my \"diary\" ' $(rm -rf x) ; 日記");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(openStatistics(nullptr, QFileInfo(path).path(), desktopLauncher()));
        QVERIFY2(clock.elapsed() < 250, "the window waited for the launcher");
        QFile arguments(QDir(m_bin.path()).filePath("arguments"));
        QTRY_VERIFY(arguments.exists() && arguments.size() > 0);
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(arguments.readAll()), path + "\n");
        QTest::qWait(500); // the launcher has ended well: nothing to tell
        QCOMPARE(m_messages, QStringList());
    }

    void aLauncherThatFailsIsToldWithWhatToInstall()
    {
        installLauncher(3); // xdg-open's "no program for this file"
        QTemporaryDir dir;
        const QString path = workbookIn(dir, "statistics");
        QVERIFY(openStatistics(nullptr, QFileInfo(path).path(), desktopLauncher()));
        QCOMPARE(m_messages.size(), 0); // told when the launcher ends, not before
        QTRY_COMPARE(m_messages.size(), 1);
        const QString& message = m_messages.first();
        QVERIFY2(message.contains(QStringLiteral("LibreOffice Calc")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("インストール")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("\n「%1」\n").arg(path)), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("xdg-utils")));
    }

    void aLauncherThatCannotStartIsTold()
    {
        QTemporaryDir dir;
        const QString path = workbookIn(dir, "statistics");
        const QByteArray saved = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path())); // no xdg-open anywhere
        const bool started = openStatistics(nullptr, QFileInfo(path).path(), desktopLauncher());
        qputenv("PATH", saved);
        QVERIFY(!started);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("xdg-open")));
        QVERIFY(!m_messages.first().contains(QStringLiteral("xdg-utils")));
        QVERIFY(m_messages.first().contains(QStringLiteral("\n「%1」\n").arg(path)));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    corvelle::look::installApplicationLook(app);
    StatisticsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statistics.moc"
