// 以前の内容に戻す: the daily copies in backup/ whose row of the shown day differs from the boxes
// are offered, newest first, with the differing fields; the chosen copy's fields go into the
// boxes as edits Ctrl+Z takes back, and the next store writes them. The copies are only read.

#include "gui/day/daywindow.h"
#include "gui/day/restoreday.h"
#include "core/diary/yearfiles.h"
#include "gui/look/problems.h"
#include "core/store/backup.h"
#include "support/controls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace corvelle;

namespace {

const QDate kDay(2026, 6, 2);

QByteArray folderDigest(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile f(file.filePath());
        if (f.open(QIODevice::ReadOnly))
            hash.addData(file.fileName().toUtf8() + f.readAll() + file.lastModified().toString(Qt::ISODateWithMs).toUtf8());
    }
    return hash.result();
}

} // namespace

class TestRestore : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.emplace().isValid());
        m_told.clear();
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_told << text; });
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        store::DiaryStore store(m_dir->path());
        diary::createDiaryIfMissing(store, year);
        const diary::Diary diary(store, year);
        // Each day's first save copies the workbook as it was: 8 June the empty day, 9 June the
        // first texts, 10 June the second; the day now holds the third.
        m_first.schedule = QStringLiteral("遠足");
        m_first.subjects[0] = QStringLiteral("国語");
        m_first.contents[2] = QStringLiteral("漢字\nテスト");
        m_first.impressions = QStringLiteral("よく歩いた");
        m_second = m_first;
        m_second.schedule = QStringLiteral("遠足（雨で中止）");
        m_second.contents[2].clear();
        m_second.attendance = QStringLiteral("欠席1");
        m_third = m_second;
        m_third.attendance = QStringLiteral("欠席2");
        for (const auto& [copied, day] : {std::pair{QDate(2026, 6, 8), m_first}, {QDate(2026, 6, 9), m_second},
                                          {QDate(2026, 6, 10), m_third}}) {
            store.setClock([copied] { return copied; });
            diary.writeDay(kDay, day);
        }
        store.setClock({});
        QVERIFY(QFileInfo::exists(store::backupPath(store.path(), 2026, QDate(2026, 6, 9))));

        m_window = std::make_unique<day::DayWindow>(diary);
        QVERIFY(m_window->load(kDay));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        day::setBackupChooser({});
        look::setErrorPresenter({});
        m_window.reset();
        m_dir.reset();
    }

    void putsTheCopiedDayIntoTheBoxesAndTheNextStoreWritesIt()
    {
        const QString backups = store::backupFolder(QDir(m_dir->path()).filePath(QStringLiteral("data.xls")));
        const QByteArray copiesBefore = folderDigest(backups);
        // The teacher has typed in the attendance meanwhile: the copy is compared with that.
        test::box(m_window.get(), "Text2")->setFocus();
        QTest::keyClick(test::box(m_window.get(), "Text2"), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(test::box(m_window.get(), "Text2"), QStringLiteral("x"));

        QStringList listed, preview;
        day::setBackupChooser([&](QWidget* parent, QDate day, const QList<diary::DayBackup>& offered, const diary::DayEntry& shown) {
            day::RestoreDialog dialog(parent, day, offered, shown);
            for (int row = 0; row < dialog.backupList()->count(); ++row)
                listed << dialog.backupList()->item(row)->text();
            preview = dialog.preview()->toPlainText().split(QStringLiteral("\n\n"));
            return std::optional<qsizetype>(); // cancelled
        });
        m_window->restoreFromBackup();

        QCOMPARE(listed, (QStringList{QStringLiteral("2026年6月10日（水）の控え（出欠）"),
                                      QStringLiteral("2026年6月9日（火）の控え（予定・内容3・出欠）"),
                                      QStringLiteral("2026年6月8日（月）の控え（予定・時間1・感想・出欠）")}));
        QCOMPARE(preview, QStringList{QStringLiteral("【出欠】\n控え: 欠席1\nいま: 欠席2x")});
        QCOMPARE(test::box(m_window.get(), "Text2")->toPlainText(), QStringLiteral("欠席2x"));

        // The copy of 9 June, chosen in the list.
        day::setBackupChooser([](QWidget*, QDate, const QList<diary::DayBackup>& offered, const diary::DayEntry&) {
            for (qsizetype i = 0; i < offered.size(); ++i)
                if (offered[i].copied == QDate(2026, 6, 9))
                    return std::optional<qsizetype>(i);
            return std::optional<qsizetype>();
        });
        m_window->restoreFromBackup();
        QCOMPARE(test::box(m_window.get(), "Text1")->toPlainText(), m_first.schedule);
        QCOMPARE(test::box(m_window.get(), "Text4", 2)->toPlainText(), m_first.contents[2]);
        QCOMPARE(test::box(m_window.get(), "Text2")->toPlainText(), QString());
        QCOMPARE(test::box(m_window.get(), "Text5")->toPlainText(), m_first.impressions);

        // Each box takes its restore back, and brings it again.
        test::box(m_window.get(), "Text1")->setFocus();
        QTest::keyClick(test::box(m_window.get(), "Text1"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(test::box(m_window.get(), "Text1")->toPlainText(), m_second.schedule);
        QTest::keyClick(test::box(m_window.get(), "Text1"), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(test::box(m_window.get(), "Text1")->toPlainText(), m_first.schedule);
        test::box(m_window.get(), "Text2")->setFocus();
        QTest::keyClick(test::box(m_window.get(), "Text2"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(test::box(m_window.get(), "Text2")->toPlainText(), QStringLiteral("欠席2x"));

        // The store on 11 June keeps its own copy; those made before are only read.
        store::DiaryStore clock = m_window->diary().store();
        clock.setClock([] { return QDate(2026, 6, 11); });
        QVERIFY(m_window->storeShownDay());
        diary::DayEntry expected = m_first;
        expected.attendance = QStringLiteral("欠席2x");
        QCOMPARE(m_window->diary().readDay(kDay), expected);
        QVERIFY(QDir(backups).remove(QStringLiteral("data-2026-20260611.xls")));
        QCOMPARE(folderDigest(backups), copiesBefore);
        QVERIFY(m_told.isEmpty());
    }

    void saysSoWhenNoCopyDiffers()
    {
        // No copies at all: the teacher is told, and nothing is asked or changed.
        bool asked = false;
        day::setBackupChooser([&](QWidget*, QDate, const QList<diary::DayBackup>&, const diary::DayEntry&) {
            asked = true;
            return std::optional<qsizetype>();
        });
        QDir(store::backupFolder(QDir(m_dir->path()).filePath(QStringLiteral("data.xls")))).removeRecursively();
        m_window->restoreFromBackup();
        QVERIFY(!asked);
        QCOMPARE(m_told.size(), 1);
        QVERIFY(m_told[0].contains(QStringLiteral("控えは、backup フォルダーにありません")));
        QCOMPARE(test::box(m_window.get(), "Text1")->toPlainText(), m_third.schedule);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<day::DayWindow> m_window;
    diary::DayEntry m_first, m_second, m_third;
    QStringList m_told;
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
