// The print preview as the teacher first sees it, on a laptop's screen of 1366 × 768: the paper,
// 検印・コメント欄 and 「PDF に保存」 are on screen at the size it opens at (none behind a tool bar's
// » menu), the preview fits the screen, and without a printer a line in the preview says so,
// with no window to close first.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "gui/print/preview.h"
#include "gui/tally/gradedialog.h"
#include "support/settingsapart.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace corvelle;

namespace {

struct Sample {
    Sample() : store(dir.path()), year(diary::SchoolYear::starting(2026)), diary(store, year)
    {
        diary::createDiaryIfMissing(store, year);
    }
    QTemporaryDir dir;
    store::DiaryStore store;
    diary::SchoolYear year;
    diary::Diary diary;
};

// Where a control shows: its tool bar's button for an action, else the widget itself.
QWidget* shownAs(QObject* control)
{
    if (auto* action = qobject_cast<QAction*>(control)) {
        for (QObject* holder : action->associatedObjects())
            if (auto* bar = qobject_cast<QToolBar*>(holder))
                return bar->widgetForAction(action);
        return nullptr;
    }
    return qobject_cast<QWidget*>(control);
}

// Runs `act` on the preview as soon as it is shown (it runs in a nested event loop), then closes it.
void onThePreview(QObject* context, std::function<void(QPrintPreviewDialog*)> act)
{
    QTimer::singleShot(0, context, [act] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
        dialog->reject();
    });
}

} // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::keepSettingsApart();
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_reported << text; });
        QCOMPARE(QApplication::primaryScreen()->size(), QSize(1366, 768));
        // The year's class, asked at the first print of a year: the last choice.
        tally::setGradeQuestion([](QWidget*, const diary::SchoolYear&, tally::GradeChoice proposed) { return std::optional(proposed); });
    }

    // Each choice of the week's preview is on screen, within its tool bar and not in its » menu,
    // and the preview within the screen.
    void theChoicesAreOnScreen_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("paper") << QStringLiteral("paperChoice");
        QTest::newRow("検印・コメント欄") << QStringLiteral("stampBoxes");
        QTest::newRow("PDF に保存") << QStringLiteral("savePdf");
    }
    void theChoicesAreOnScreen()
    {
        QFETCH(QString, control);
        Sample sample;
        bool checked = false;
        onThePreview(this, [&](QPrintPreviewDialog* dialog) {
            QVERIFY(QApplication::primaryScreen()->availableGeometry().contains(dialog->frameGeometry()));
            QWidget* shown = shownAs(dialog->findChild<QObject*>(control));
            QVERIFY2(shown, qPrintable(control));
            QVERIFY2(shown->isVisible(), qPrintable(control));
            auto* bar = qobject_cast<QToolBar*>(shown->parentWidget());
            QVERIFY(bar);
            QVERIFY(bar->rect().contains(shown->geometry()));
            for (auto* extension : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbarext_button")))
                QVERIFY2(!extension->isVisible(), "the tool bar's » menu shows");
            checked = true;
        });
        QVERIFY(print::previewWeek(nullptr, sample.diary, QDate(2026, 6, 15)));
        QVERIFY(checked);
    }

    // With no printer the preview says so in a line of its own, each time it opens; nothing
    // else is shown to be closed first.
    void noPrinterIsSaidInThePreview()
    {
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has a printer");
        Sample sample;
        m_reported.clear();
        for (int time = 0; time < 2; ++time) {
            QString said;
            onThePreview(this, [&](QPrintPreviewDialog* dialog) {
                auto* line = dialog->findChild<QLabel*>(QStringLiteral("noPrinter"));
                QVERIFY(line);
                QVERIFY(line->isVisible());
                said = line->text();
            });
            QVERIFY(print::previewMonth(nullptr, sample.diary, QDate(2026, 6, 1)));
            QVERIFY2(said.contains(QStringLiteral("プリンターが見つかりません")) && said.contains(QStringLiteral("PDF")),
                     qPrintable(said));
        }
        QVERIFY2(m_reported.isEmpty(), qPrintable(m_reported.join(QLatin1Char('\n'))));
    }

private:
    QStringList m_reported;
};

int main(int argc, char** argv)
{
    // The offscreen platform's screen: a laptop's.
    QTemporaryDir dir;
    QFile screens(dir.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly)
        || screens.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
               < 0)
        return 2;
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    look::installApplicationLook(app);
    PreviewWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewwindow.moc"
