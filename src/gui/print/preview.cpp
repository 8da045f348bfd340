#include "gui/print/preview.h"

#include "core/diary/failure.h"
#include "core/diary/schoolyear.h"
#include "core/print/plans.h"
#include "gui/look/problems.h"
#include "gui/tally/gradedialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QChildEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPaintEngine>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <optional>

namespace corvelle::print {

namespace {

const std::array<PaperChoice, 6> kChoices{{
    {Paper::A4, QPageLayout::Landscape},
    {Paper::JisB4, QPageLayout::Landscape},
    {Paper::A3, QPageLayout::Landscape},
    {Paper::A4, QPageLayout::Portrait},
    {Paper::JisB4, QPageLayout::Portrait},
    {Paper::A3, QPageLayout::Portrait},
}};

QString choiceName(const PaperChoice& choice)
{
    return paperName(choice.paper) + (choice.orientation == QPageLayout::Landscape ? QStringLiteral(" 横") : QStringLiteral(" 縦"));
}

QString printFailure(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("PDF ファイル「%1」を書き込めませんでした。\n\n"
                              "保存先のフォルダーがあって書き込めること、ディスクに空きがあることを確かめて、"
                              "もう一度保存してください。")
            .arg(QDir::toNativeSeparators(printer.outputFileName()));
    return QStringLiteral("プリンター「%1」に印刷できませんでした。\n\n"
                          "プリンターの電源と接続を確かめて、もう一度印刷してください。PDF として保存することもできます。")
        .arg(printer.printerName());
}

const QString kPdfFolderKey = QStringLiteral("print/pdfFolder");

QSettings programSettings() { return QSettings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle")); }

PdfPathChooser& pathChooser()
{
    static PdfPathChooser chooser;
    return chooser;
}

// What to print and its title, read from the diary.
struct Printable {
    DocumentMaker make;
    QString title;
    PdfTarget pdf;
    std::shared_ptr<WeekOptions> weekOptions;
};

// Qt's print dialog (the preview's Print) offers "Print to File (PDF)" with a path of its own: the
// home folder (or the current folder), named after the document. It gets the path 「PDF に保存」
// suggests instead. The printer must not carry that path when printers exist: a .pdf name makes
// PDF the destination the dialog starts with, and the print engine writes to any file name it
// holds instead of printing. So the path goes into the dialog's file box each time the dialog
// shows (Qt creates the dialog on the first Print, as a child of the preview). The box is found
// by its name in Qt's form ("filename"); a Qt without it keeps its own suggestion (with no
// printer, the printer's file name set in previewDocument).
class PrintDialogPdfPath : public QObject {
public:
    PrintDialogPdfPath(QPrintPreviewDialog* preview, PdfTarget target) : QObject(preview), m_target(std::move(target))
    {
        preview->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            // Polished once, just before its first show: the dialog is whole by then.
            if (auto* dialog = qobject_cast<QPrintDialog*>(static_cast<QChildEvent*>(event)->child()))
                dialog->installEventFilter(this);
        } else if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(watched))
                if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                    box->setText(suggestedPdfPath(m_target));
        }
        return false;
    }

private:
    PdfTarget m_target;
};

bool readAndPreview(QWidget* parent, const std::function<Printable()>& read)
{
    std::optional<Printable> printable;
    const bool ok = look::attempt(
        diary::Action::Load, [&] { printable = read(); },
        [&](const QString& text) {
            look::reportProblem(parent, QStringLiteral("印刷する内容を日記から読めませんでした。\n\n") + text);
        });
    if (!ok)
        return false;
    previewDocument(parent, printable->make, printable->title, printable->pdf, printable->weekOptions);
    return true;
}

} // namespace

QString weekPdfName(QDate anyDay)
{
    const QDate monday = diary::monday_of(anyDay);
    return QStringLiteral("週案_%1.pdf").arg(monday.toString(QStringLiteral("yyyy-MM-dd")));
}

QString monthPdfName(QDate first) { return QStringLiteral("月_%1.pdf").arg(first.toString(QStringLiteral("yyyy-MM"))); }

QString suggestedPdfPath(const PdfTarget& target)
{
    QString folder = programSettings().value(kPdfFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = target.diaryFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(target.fileName);
}

void rememberPdfFolder(const QString& pdfPath)
{
    QSettings settings = programSettings();
    settings.setValue(kPdfFolderKey, QFileInfo(pdfPath).absolutePath());
}

void setPdfPathChooser(PdfPathChooser chooser) { pathChooser() = std::move(chooser); }

void openFolder(QWidget* parent, const QString& folder)
{
    // The folder is one argument of its own: no shell reads it.
    auto* process = new QProcess(parent);
    const auto failed = [parent, folder, process](const QString& why) {
        look::reportProblem(parent, QStringLiteral("フォルダー「%1」を開けませんでした（%2）。\n\n"
                                                   "ファイルマネージャーで、このフォルダーを開いてください。")
                                        .arg(QDir::toNativeSeparators(folder), why));
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, parent, [failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            failed(QStringLiteral("xdg-open を起動できません"));
    });
    QObject::connect(process, &QProcess::finished, parent, [failed, process](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            failed(QStringLiteral("xdg-open が失敗しました: %1").arg(code));
        else
            process->deleteLater();
    });
    process->start(QStringLiteral("xdg-open"), {folder});
}

void tellPdfWritten(QWidget* parent, const QString& path, const QString& what)
{
    const QString folder = QFileInfo(path).absolutePath();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Corvelle"),
                    QStringLiteral("%1\n\n%2").arg(what, QDir::toNativeSeparators(path)), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("pdfWritten"));
    QPushButton* open = box.addButton(QStringLiteral("フォルダーを開く"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("openFolder"));
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == open)
        openFolder(parent, folder);
}

bool savePdf(QWidget* parent, const DocumentMaker& make, const QString& title, const PdfTarget& target,
             const PaperChoice& paper)
{
    const QString suggested = suggestedPdfPath(target);
    const QString path = pathChooser() ? pathChooser()(parent, suggested)
                                       : QFileDialog::getSaveFileName(parent, QStringLiteral("PDF に保存"), suggested,
                                                                      QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    try {
        writePdf(make, path, paper, title, target.diaryFolder);
    } catch (const PrintError& error) {
        look::reportProblem(parent, error.message());
        return false;
    }
    rememberPdfFolder(path);
    tellPdfWritten(parent, path, QStringLiteral("PDF を保存しました。"));
    return true;
}

void previewDocument(QWidget* parent, const DocumentMaker& make, const QString& title, const PdfTarget& target,
                     const std::shared_ptr<WeekOptions>& weekOptions)
{
    QPrinter printer(QPrinter::HighResolution);
    // The print job's name (and the PDF's title): the file's name without spaces.
    printer.setDocName(target.fileName.isEmpty() ? title : QFileInfo(target.fileName).completeBaseName());
    printer.setCreator(QStringLiteral("Corvelle"));
    PaperChoice choice = rememberedPaper();
    printer.setPageLayout(pageLayout(choice));
    // With no printer Qt's printer writes PDF (its only destination), and the print dialog starts
    // from the printer's file name: Qt's own way to suggest the path, whatever its dialog's form.
    if (!target.fileName.isEmpty() && printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(suggestedPdfPath(target));

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー — ") + title);
    if (!target.fileName.isEmpty())
        new PrintDialogPdfPath(&dialog, target);
    // The preview paints through the same signal as the print: it draws into pictures (its own
    // paint engine, of type Picture), a print into the printer's engine. A PDF that Qt's print
    // dialog saves is written as 「PDF に保存」 writes one (writePdfOnLayout): made whole, then
    // put in its file without following a link or replacing one of the diary's files; the
    // printer, which would open any name it holds and write into it, never paints then. It is
    // told once the preview closes.
    QString printedPdf;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&dialog, &printedPdf, make, title, target](QPrinter* p) {
        const bool preview = p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture;
        if (!preview && p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()) {
            try {
                writePdfOnLayout(make, p->outputFileName(), p->pageLayout(), title, target.diaryFolder);
                printedPdf = p->outputFileName();
            } catch (const PrintError& error) {
                look::reportProblem(&dialog, error.message());
            }
            return;
        }
        if (!renderPages(make, *p))
            look::reportProblem(&dialog, printFailure(*p));
    });

    // The choices of this program, in a tool bar of their own under Qt's: the paper, the week's
    // boxes and 「PDF に保存」 stay on screen. (Beside Qt's own tools, some 700 dots, they went into
    // the tool bar's » menu at the size Qt opens the preview at.)
    auto* window = dialog.findChild<QMainWindow*>();
    auto* toolBar = new QToolBar(QStringLiteral("用紙と保存"), &dialog);
    toolBar->setObjectName(QStringLiteral("printChoices"));
    toolBar->setMovable(false);
    if (window) {
        window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, toolBar);
    } else if (dialog.layout()) {
        dialog.layout()->setMenuBar(toolBar); // a Qt whose preview is laid out otherwise
    }
    {
        auto* paperBox = new QComboBox(toolBar);
        paperBox->setObjectName(QStringLiteral("paperChoice"));
        for (const PaperChoice& c : kChoices)
            paperBox->addItem(choiceName(c));
        const auto at = std::find(kChoices.begin(), kChoices.end(), choice);
        paperBox->setCurrentIndex(at == kChoices.end() ? 0 : static_cast<int>(at - kChoices.begin()));
        toolBar->addWidget(new QLabel(QStringLiteral(" 用紙: "), toolBar));
        toolBar->addWidget(paperBox);
        QObject::connect(paperBox, &QComboBox::currentIndexChanged, &dialog, [&dialog, &printer](int index) {
            if (index < 0 || index >= static_cast<int>(kChoices.size()))
                return;
            printer.setPageLayout(pageLayout(kChoices[static_cast<std::size_t>(index)]));
            if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
                widget->updatePreview();
        });
        if (weekOptions) {
            auto* stamps = new QCheckBox(QStringLiteral("検印・コメント欄"), toolBar);
            stamps->setObjectName(QStringLiteral("stampBoxes"));
            stamps->setChecked(weekOptions->stampBoxes);
            toolBar->addSeparator();
            toolBar->addWidget(stamps);
            QObject::connect(stamps, &QCheckBox::toggled, &dialog, [&dialog, weekOptions](bool on) {
                weekOptions->stampBoxes = on;
                rememberWeekOptions(*weekOptions);
                if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
                    widget->updatePreview();
            });
        }
        if (!target.fileName.isEmpty()) {
            toolBar->addSeparator();
            QAction* save = toolBar->addAction(QStringLiteral("PDF に保存"));
            save->setObjectName(QStringLiteral("savePdf"));
            QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &printer, make, title, target] {
                savePdf(&dialog, make, title, target, choiceOf(printer.pageLayout()).value_or(rememberedPaper()));
            });
        }
    }
    // Without a printer, a line of the preview says what can be done instead (each time, and no
    // window to close first).
    if (window && QPrinterInfo::availablePrinterNames().isEmpty()) {
        auto* noPrinter = new QLabel(QStringLiteral("プリンターが見つかりません。このまま「PDF に保存」で PDF ファイルにできます。"
                                                    "紙に印刷するには、プリンターをつないで設定してから、もう一度印刷してください。"),
                                     window);
        noPrinter->setObjectName(QStringLiteral("noPrinter"));
        window->statusBar()->setSizeGripEnabled(false); // the preview has its own
        window->statusBar()->addWidget(noPrinter, 1);
    }
    // Qt opens the preview at some 900 × 500, the page small and the tools cut: it opens at most
    // of the screen instead.
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    dialog.resize(std::min(1280, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
    const bool printed = dialog.exec() == QDialog::Accepted;
    // The page setup of the preview may have changed it too.
    if (const std::optional<PaperChoice> chosen = choiceOf(printer.pageLayout()))
        rememberPaper(*chosen);
    // A PDF written by Qt's print dialog (which closes the preview, accepted, once it printed) is
    // told like one saved with 「PDF に保存」; a print on paper is not.
    if (printed && !printedPdf.isEmpty()) {
        rememberPdfFolder(printedPdf);
        tellPdfWritten(parent, printedPdf, QStringLiteral("PDF を保存しました。"));
    }
}

bool previewWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay)
{
    // The 時数 table is of the year's class, asked once when the workbook has none.
    const std::optional<tally::GradeChoice> grade = tally::yearGradeOrAsk(parent, diary);
    if (!grade)
        return false;
    return readAndPreview(parent, [&] {
        HoursChoice choice = keptHoursChoice();
        choice.grade = *grade;
        auto plan = std::make_shared<const WeekPlan>(readWeekPlan(diary, anyDay, choice));
        auto options = std::make_shared<WeekOptions>(rememberedWeekOptions());
        return Printable{[plan, options](const Sheet& sheet) { return weekDocument(*plan, sheet, *options); },
                         weekTitle(*plan) + QStringLiteral("　時数：") + tally::gradeCaption(*grade),
                         PdfTarget{weekPdfName(anyDay), diary.store().folder()}, options};
    });
}

bool previewMonth(QWidget* parent, const diary::Diary& diary, QDate first)
{
    return readAndPreview(parent, [&] {
        auto plan = std::make_shared<const MonthPlan>(readMonthPlan(diary, first));
        return Printable{[plan](const Sheet& sheet) { return monthDocument(*plan, sheet); }, monthTitle(*plan),
                         PdfTarget{monthPdfName(first), diary.store().folder()}, nullptr};
    });
}

} // namespace corvelle::print
