#include "print/render.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace corvelle::print {

namespace {
constexpr double kLayoutDpi = 96.0;
} // namespace

PrintError::PrintError(QString message) : std::runtime_error(message.toStdString()), m_message(std::move(message)) {}

bool renderPages(const DocumentMaker& make, QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The document is laid out for a 96 dpi device (its rules, padding, margins and fonts then
    // share one unit) and painted scaled to the device's dots, as Qt prints paginated documents.
    static QImage layoutDevice = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    const std::unique_ptr<QTextDocument> document = make(kLayoutDpi);
    document->documentLayout()->setPaintDevice(&layoutDevice);
    const double scale = device.logicalDpiY() / kLayoutDpi;

    // The page number needs a line of its own under the text.
    QFont numberFont;
    numberFont.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    numberFont.setPointSizeF(8);
    const double footer = 14.0 * kLayoutDpi / 72.0;
    const QSizeF page(device.width() / scale, device.height() / scale - footer);
    document->setPageSize(page);
    const int pages = document->pageCount();
    painter.scale(scale, scale);
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage())
            return false;
        painter.save();
        painter.translate(0, -i * page.height());
        document->drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
        if (pages > 1) {
            painter.setFont(QFont(numberFont, &layoutDevice));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
        }
    }
    return painter.end();
}

void writePdf(const DocumentMaker& make, const QString& path, const PaperChoice& paper, const QString& title)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto cannotWrite = [&](const QString& why) {
        return PrintError(QStringLiteral("PDF ファイル「%1」を書き込めませんでした。\n%2\n\n"
                                         "保存先のフォルダーがあって書き込めること、ディスクに空きがあることを確かめてください。")
                              .arg(shown, why));
    };
    if (QFileInfo(path).isDir())
        throw cannotWrite(QStringLiteral("同じ名前のフォルダーがあります。"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(pageLayout(paper));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Corvelle"));
        if (!renderPages(make, writer)) {
            file.cancelWriting();
            throw cannotWrite(file.errorString());
        }
    }
    if (!file.commit())
        throw cannotWrite(file.errorString());
}

} // namespace corvelle::print
