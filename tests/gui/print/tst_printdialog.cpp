// Qt's print dialog, opened by the preview's Print: its "Print to File (PDF)" suggests the path
// 「PDF に保存」 suggests (the folder chosen last, else the diary's; a name without spaces), and a PDF
// it writes is told with its place and remembered like one saved with 「PDF に保存」. Without a
// printer (as here) PDF is the dialog's only destination; a print on paper needs a printer.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "gui/print/preview.h"
#include "gui/tally/gradedialog.h"
#include "gui/look/problems.h"
#include "support/settingsapart.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace corvelle;

namespace {

const QString kPdfFolderKey = QStringLiteral("print/pdfFolder");

QSettings programSettings() { return QSettings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle")); }

// Runs `act` once on the modal window of type T (named `name`, when given) as soon as it is the
// active modal window: windows open in nested event loops, so this polls. Gives up after 10 s.
template <typename T>
void whenShown(std::function<void(T*)> act, const QString& name = {})
{
    auto* timer = new QTimer;
    auto* ticks = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, act, name] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        const bool found = window && (name.isEmpty() || window->objectName() == name);
        if (!found && ++*ticks < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        delete ticks;
        if (found)
            act(window);
    });
    timer->start(10);
}

// Qt's own Print action in the preview's tool bar.
QAction* printAction(QPrintPreviewDialog* preview)
{
    for (QAction* action : preview->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Print"))
            return action;
    return nullptr;
}

} // namespace

class PrintDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::keepSettingsApart();
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_reported << text; });
        // The year's class, asked at the first print of a year: the last choice.
        tally::setGradeQuestion([](QWidget*, const diary::SchoolYear&, tally::GradeChoice proposed) { return std::optional(proposed); });
    }

    // Each row opens the preview of a week or a month, presses Print, and in Qt's dialog either
    // cancels, prints to the suggested file, or prints to a file typed in another folder.
    void printToFile_data()
    {
        QTest::addColumn<bool>("month");
        // "": no folder chosen yet; "before": one chosen before the preview opened; "preview":
        // one chosen with 「PDF に保存」 in the same preview, just before Print.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("action"); // "cancel", "suggested" or "typed"
        QTest::addColumn<QString>("fileName");
        QTest::newRow("week in the diary's folder, cancelled") << false << "" << "cancel" << "週案_2026-12-14.pdf";
        QTest::newRow("month in the folder chosen last") << true << "before" << "suggested" << "月_2027-01.pdf";
        QTest::newRow("week to a folder typed in the dialog") << false << "" << "typed" << "週案_2026-12-14.pdf";
        QTest::newRow("month in the folder just saved to") << true << "preview" << "suggested" << "月_2027-01.pdf";
    }

    void printToFile()
    {
        QFETCH(bool, month);
        QFETCH(QString, chosen);
        QFETCH(QString, action);
        QFETCH(QString, fileName);

        QTemporaryDir diaryFolder, chosenFolder, typed;
        store::DiaryStore store(diaryFolder.path());
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        diary::createDiaryIfMissing(store, year);
        diary::Diary diary(store, year);
        {
            QSettings settings = programSettings();
            if (chosen == QStringLiteral("before"))
                settings.setValue(kPdfFolderKey, chosenFolder.path());
            else
                settings.remove(kPdfFolderKey);
        }
        const QString expectedFolder = chosen.isEmpty() ? diaryFolder.path() : chosenFolder.path();
        const QString suggestion = QDir(expectedFolder).filePath(fileName);
        const QString written = action == QStringLiteral("typed") ? typed.filePath(QStringLiteral("週の計画.pdf")) : suggestion;

        QString proposed, told;
        bool printFound = false, openFolderButton = false;
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            QAction* print = printAction(preview);
            printFound = print != nullptr;
            if (!print) {
                preview->reject();
                return;
            }
            if (chosen == QStringLiteral("preview")) {
                print::setPdfPathChooser([&](QWidget*, const QString&) { return chosenFolder.filePath(QStringLiteral("先.pdf")); });
                whenShown<QMessageBox>([](QMessageBox* box) { box->accept(); }, QStringLiteral("pdfWritten"));
                preview->findChild<QAction*>(QStringLiteral("savePdf"))->trigger();
                print::setPdfPathChooser({});
            }
            whenShown<QPrintDialog>([&](QPrintDialog* dialog) {
                auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                proposed = file ? file->text() : QString();
                if (action == QStringLiteral("cancel") || !file) {
                    dialog->reject();
                    return;
                }
                if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                    printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
                file->setText(written);
                whenShown<QMessageBox>(
                    [&](QMessageBox* box) {
                        told = box->text();
                        openFolderButton = box->findChild<QPushButton*>(QStringLiteral("openFolder")) != nullptr;
                        box->accept();
                    },
                    QStringLiteral("pdfWritten"));
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            print->trigger();
            if (preview->isVisible())
                preview->reject();
        });
        m_reported.clear();
        if (month)
            QVERIFY(print::previewMonth(nullptr, diary, QDate(2027, 1, 1)));
        else
            QVERIFY(print::previewWeek(nullptr, diary, QDate(2026, 12, 17)));

        QVERIFY(printFound);
        QCOMPARE(proposed, suggestion);
        const QString remembered = programSettings().value(kPdfFolderKey).toString();
        if (action == QStringLiteral("cancel")) {
            QVERIFY(told.isEmpty());
            QVERIFY(remembered.isEmpty());
            QVERIFY(!QFile::exists(suggestion));
            return;
        }
        QVERIFY2(told.contains(written) && told.contains(QStringLiteral("PDF を保存しました。")), qPrintable(told));
        QVERIFY(openFolderButton);
        QCOMPARE(remembered, QFileInfo(written).absolutePath());
        QFile pdf(written);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        for (const QString& problem : std::as_const(m_reported))
            QVERIFY2(problem.contains(QStringLiteral("プリンターが見つかりません")), qPrintable(problem));
    }

    // A PDF the print dialog saves over data.xls, or to a link to it, is refused like one saved
    // with 「PDF に保存」: told, nothing written, data.xls as it was, nothing remembered.
    void printToFileNeverReplacesTheDiary_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("data.xls itself") << false;
        QTest::newRow("a link to data.xls") << true;
    }
    void printToFileNeverReplacesTheDiary()
    {
        QFETCH(bool, link);
        QTemporaryDir diaryFolder, elsewhere;
        store::DiaryStore store(diaryFolder.path());
        const diary::SchoolYear year = diary::SchoolYear::starting(2026);
        diary::createDiaryIfMissing(store, year);
        diary::Diary diary(store, year);
        programSettings().remove(kPdfFolderKey);
        // The year's class, asked at the first print, is stored before: only the PDF is in question.
        QVERIFY(tally::yearGradeOrAsk(nullptr, diary));
        const QString target = link ? elsewhere.filePath(QStringLiteral("週案.pdf")) : store.path();
        if (link)
            QVERIFY(QFile::link(store.path(), target));
        const auto bytesOf = [&] {
            QFile file(store.path());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = bytesOf();

        bool printed = false;
        QString told;
        whenShown<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
            QAction* print = printAction(preview);
            if (!print) {
                preview->reject();
                return;
            }
            whenShown<QPrintDialog>([&](QPrintDialog* dialog) {
                auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                if (!file) {
                    dialog->reject();
                    return;
                }
                if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
                    printers->setCurrentIndex(printers->count() - 1); // Print to File (PDF)
                file->setText(target);
                // Qt asks whether to overwrite the file that is there: yes.
                whenShown<QMessageBox>([](QMessageBox* box) {
                    if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                        yes->click();
                    else
                        box->accept();
                });
                whenShown<QMessageBox>([&](QMessageBox* box) { told = box->text(); box->accept(); }, QStringLiteral("pdfWritten"));
                printed = true;
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            print->trigger();
            if (preview->isVisible())
                preview->reject();
        });
        m_reported.clear();
        QVERIFY(print::previewWeek(nullptr, diary, QDate(2026, 12, 17)));
        QVERIFY(printed);
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QCOMPARE(bytesOf(), before);
        QCOMPARE(QFileInfo(target).isSymLink(), link);
        QVERIFY(programSettings().value(kPdfFolderKey).toString().isEmpty());
        const QStringList refusals = m_reported.filter(QStringLiteral("を書き込めませんでした"));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(link ? QStringLiteral("シンボリックリンク") : QStringLiteral("日記（data.xls）そのもの")),
                 qPrintable(refusals.first()));
    }

    // 「PDF に保存」 to data.xls, chosen in its file dialog: told, nothing written.
    void savePdfNeverReplacesTheDiary()
    {
        QTemporaryDir diaryFolder;
        store::DiaryStore store(diaryFolder.path());
        diary::createDiaryIfMissing(store, diary::SchoolYear::starting(2026));
        QFile file(store.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        print::setPdfPathChooser([&](QWidget*, const QString&) { return store.path(); });
        QString told;
        whenShown<QMessageBox>([&](QMessageBox* box) { told = box->text(); box->accept(); }, QStringLiteral("pdfWritten"));
        m_reported.clear();
        const bool saved = print::savePdf(nullptr, [](const print::Sheet&) { return std::make_unique<QTextDocument>(QStringLiteral("週案")); },
                                          QStringLiteral("週案"), print::PdfTarget{QStringLiteral("週案.pdf"), diaryFolder.path()}, {});
        print::setPdfPathChooser({});
        QVERIFY(!saved);
        QVERIFY2(told.isEmpty(), qPrintable(told));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY2(m_reported.first().contains(QStringLiteral("日記（data.xls）そのもの")), qPrintable(m_reported.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

private:
    QStringList m_reported;
};

QTEST_MAIN(PrintDialogTest)
#include "tst_printdialog.moc"
