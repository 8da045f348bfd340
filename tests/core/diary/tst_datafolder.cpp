// The folder of data.xls: --data-dir, else the program's folder when the user may write there,
// else Corvelle in the documents folder; made when missing, and a clear Japanese message when
// it cannot be made.

#include "core/diary/datafolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

using corvelle::diary::DataFolder;
using corvelle::diary::prepareDataFolder;

class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void keepsWhatTheFolderHolds();
};

// Paths in the table are relative to a fresh temporary folder ("" = not given, unknown or none);
// one that starts with "/" is taken as it is. The temporary folder holds:
//   program/   a program folder the user owns
//   locked/    a program folder the user may not write (mode 0555)
//   file       a regular file
void DataFolderTest::rule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("reason"); // "" = the folder is ready
    QTest::addColumn<bool>("needsNonRoot");

    QTest::newRow("--data-dir over the program's own folder") << "mine" << "program" << "docs" << "mine" << "" << false;
    QTest::newRow("--data-dir over an installed program") << "mine/diary" << "/usr/bin" << "docs" << "mine/diary" << "" << false;
    QTest::newRow("--data-dir that exists") << "program" << "/usr/bin" << "docs" << "program" << "" << false;
    QTest::newRow("the program's own folder") << "" << "program" << "docs" << "program" << "" << false;
    QTest::newRow("installed in /usr/bin") << "" << "/usr/bin" << "docs" << "docs/Corvelle" << "" << false;
    QTest::newRow("installed in /usr/local/bin") << "" << "/usr/local/bin" << "docs" << "docs/Corvelle" << "" << false;
    QTest::newRow("a program folder the user may not write") << "" << "locked" << "docs" << "docs/Corvelle" << "" << true;
    QTest::newRow("a program folder that is gone") << "" << "gone" << "docs" << "docs/Corvelle" << "" << false;
    QTest::newRow("--data-dir is a file") << "file" << "program" << "docs" << "file" << "同じ名前のファイル" << false;
    QTest::newRow("--data-dir under a file") << "file/diary" << "program" << "docs" << "file/diary" << "同じ名前のファイル" << false;
    QTest::newRow("documents folder under a file") << "" << "/usr/bin" << "file" << "file/Corvelle" << "同じ名前のファイル" << false;
    QTest::newRow("--data-dir in a folder the user may not write") << "locked/diary" << "program" << "docs" << "locked/diary" << "許可がありません" << true;
    QTest::newRow("no documents folder known") << "" << "/usr/bin" << "" << "" << "場所がわかりません" << false;
}

void DataFolderTest::rule()
{
    QFETCH(QString, given);
    QFETCH(QString, program);
    QFETCH(QString, documents);
    QFETCH(QString, expected);
    QFETCH(QString, reason);
    QFETCH(bool, needsNonRoot);
    if (needsNonRoot && ::geteuid() == 0)
        QSKIP("root may write everywhere");

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir top(tmp.path());
    QVERIFY(top.mkdir(QStringLiteral("program")));
    QVERIFY(top.mkdir(QStringLiteral("locked")));
    QFile file(top.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::setPermissions(top.filePath(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    auto at = [&](const QString& path) { return path.startsWith('/') ? path : top.filePath(path); };

    const DataFolder folder = prepareDataFolder(given.isEmpty() ? std::nullopt : std::optional(at(given)),
                                                at(program), documents.isEmpty() ? QString() : at(documents));

    QCOMPARE(folder.path, expected.isEmpty() ? QString() : at(expected));
    if (reason.isEmpty()) {
        QCOMPARE(folder.problem, QString());
        QVERIFY(QFileInfo(folder.path).isDir());
    } else {
        QVERIFY2(folder.problem.contains(reason), qPrintable(folder.problem));
        if (!expected.isEmpty()) {
            QVERIFY2(folder.problem.contains(QStringLiteral("「%1」").arg(at(expected))), qPrintable(folder.problem));
            QVERIFY(!QFileInfo(folder.path).isDir());
        }
    }
    // The documents folder is made only when it is the one chosen.
    if (!expected.startsWith(QStringLiteral("docs")))
        QVERIFY(!top.exists(QStringLiteral("docs")));
}

// A folder that is already there is taken as it is: the diary in it is not touched.
void DataFolderTest::keepsWhatTheFolderHolds()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir top(tmp.path());
    QVERIFY(top.mkpath(QStringLiteral("docs/Corvelle")));
    QFile diary(top.filePath(QStringLiteral("docs/Corvelle/data.xls")));
    QVERIFY(diary.open(QIODevice::WriteOnly));
    diary.write("the teacher's diary");
    diary.close();

    const DataFolder folder = prepareDataFolder(std::nullopt, QStringLiteral("/usr/bin"), top.filePath(QStringLiteral("docs")));
    QCOMPARE(folder.problem, QString());
    QCOMPARE(folder.path, top.filePath(QStringLiteral("docs/Corvelle")));
    QVERIFY(diary.open(QIODevice::ReadOnly));
    QCOMPARE(diary.readAll(), QByteArray("the teacher's diary"));
}

QTEST_GUILESS_MAIN(DataFolderTest)
#include "tst_datafolder.moc"
