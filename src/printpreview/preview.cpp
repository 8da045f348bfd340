#include "printpreview/preview.h"

#include "diary/failure.h"
#include "print/plans.h"
#include "look/problems.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QToolBar>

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

// What to print and its title, read from the diary in one access.
struct Printable {
    DocumentMaker make;
    QString title;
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
    previewDocument(parent, printable->make, printable->title);
    return true;
}

} // namespace

void previewDocument(QWidget* parent, const DocumentMaker& make, const QString& title)
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        look::reportProblem(parent, QStringLiteral("プリンターが見つかりません。\n\n"
                                                   "このまま PDF ファイルとして保存できます。紙に印刷するには、"
                                                   "プリンターをつないで設定してから、もう一度印刷してください。"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("Corvelle"));
    PaperChoice choice = rememberedPaper();
    printer.setPageLayout(pageLayout(choice));

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー — ") + title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&dialog, make](QPrinter* p) {
        QList<DrawnCharacter> outsideBmp;
        if (!renderPages(make, *p, &outsideBmp))
            look::reportProblem(&dialog, printFailure(*p));
        else if (p->outputFormat() == QPrinter::PdfFormat && !p->outputFileName().isEmpty()
                 && !completePdfText(p->outputFileName(), outsideBmp))
            look::reportProblem(&dialog, QStringLiteral("PDF ファイルは保存しましたが、𠮷 などの拡張漢字や絵文字を、PDF の中の文字として"
                                                        "書き足せませんでした。印刷した見た目はそのままですが、PDF から文字をコピーしたり"
                                                        "検索したりすると、これらの文字は抜けます。\n\n"
                                                        "保存先を確かめてから、もう一度 PDF に保存してください。"));
    });

    // The three papers of a school, in the preview's own tool bar.
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
        auto* paperBox = new QComboBox(toolBar);
        paperBox->setObjectName(QStringLiteral("paperChoice"));
        for (const PaperChoice& c : kChoices)
            paperBox->addItem(choiceName(c));
        const auto at = std::find(kChoices.begin(), kChoices.end(), choice);
        paperBox->setCurrentIndex(at == kChoices.end() ? 0 : static_cast<int>(at - kChoices.begin()));
        toolBar->addSeparator();
        toolBar->addWidget(new QLabel(QStringLiteral(" 用紙: "), toolBar));
        toolBar->addWidget(paperBox);
        QObject::connect(paperBox, &QComboBox::currentIndexChanged, &dialog, [&dialog, &printer](int index) {
            if (index < 0 || index >= static_cast<int>(kChoices.size()))
                return;
            printer.setPageLayout(pageLayout(kChoices[static_cast<std::size_t>(index)]));
            if (auto* widget = dialog.findChild<QPrintPreviewWidget*>())
                widget->updatePreview();
        });
    }
    dialog.exec();
    // The page setup of the preview may have changed it too.
    if (const std::optional<PaperChoice> chosen = choiceOf(printer.pageLayout()))
        rememberPaper(*chosen);
}

bool previewWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay)
{
    return readAndPreview(parent, [&] {
        auto plan = std::make_shared<const WeekPlan>(readWeekPlan(diary, anyDay));
        return Printable{[plan](double dpi) { return weekDocument(*plan, dpi); }, weekTitle(*plan)};
    });
}

bool previewMonth(QWidget* parent, const diary::Diary& diary, QDate first)
{
    return readAndPreview(parent, [&] {
        auto plan = std::make_shared<const MonthPlan>(readMonthPlan(diary, first));
        return Printable{[plan](double dpi) { return monthDocument(*plan, dpi); }, monthTitle(*plan)};
    });
}

} // namespace corvelle::print
