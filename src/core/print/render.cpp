#include "core/print/render.h"

#include "core/store/outputfile.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

namespace corvelle::print {

namespace {
constexpr double kLayoutDpi = 96.0;
// A hair, in the layout's dots (see renderPages).
constexpr double kEdge = 0.5;

// The layout of a paged document moves each line that would cross a page's foot onto the next
// page, but a paragraph can still run from one page onto the next. Drawing a page draws every
// paragraph that reaches into it, and Qt then draws the paragraph's lines from the last one
// wholly above the page: that line would be in the page's PDF text, though cut away on paper.
// So each paragraph that runs over a page break is split into two there, which leaves the
// lines where they were. True when some paragraph was split.
bool splitParagraphsAtPageBreaks(QTextDocument& document, double pageHeight)
{
    const auto pageOf = [&](const QTextLine& line, double layoutTop) {
        return static_cast<int>(std::floor((layoutTop + line.y() + line.height() / 2) / pageHeight));
    };
    // Where the first line of each paragraph's next page begins.
    QList<int> breaks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2)
            continue;
        const double layoutTop = document.documentLayout()->blockBoundingRect(block).top() - layout->lineAt(0).y();
        int page = pageOf(layout->lineAt(0), layoutTop);
        for (int i = 1; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (pageOf(line, layoutTop) != page) {
                page = pageOf(line, layoutTop);
                breaks << block.position() + line.textStart();
            }
        }
    }
    if (breaks.isEmpty())
        return false;
    // From the end, so that each break's position still holds; one change, laid out once.
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        cursor.setPosition(*it);
        QTextBlockFormat before = cursor.blockFormat();
        QTextBlockFormat after = before;
        before.setBottomMargin(0); // what keeps a cell tall stays below its last line
        after.setTopMargin(0);
        cursor.setBlockFormat(before);
        cursor.insertBlock(after, cursor.charFormat());
    }
    cursor.endEditBlock();
    return true;
}
// A table after the first (the week's texts, its lesson hours, the reader's boxes) that would
// run over a page break, and fits on a page, starts on the next page whole: a box's label is not
// left on one page and its room to write in on the next.
void keepLaterTablesWhole(QTextDocument& document, double pageHeight)
{
    bool first = true;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        if (first) {
            first = false;
            continue;
        }
        const QRectF box = document.documentLayout()->frameBoundingRect(table);
        if (box.height() >= pageHeight
            || std::floor(box.top() / pageHeight) == std::floor((box.bottom() - 1) / pageHeight))
            continue;
        QTextTableFormat format = table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(format);
    }
}

// Lets the rows that carry kGrowingRoom grow alike until the one page is full (a row whose
// cells all have room grows by what its rooms grow).
void fillPage(QTextDocument& document, double pageHeight)
{
    QList<QTextBlock> rooms;
    QSet<int> rows;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(kGrowingRoom)) {
            rooms << block;
            rows.insert(block.blockFormat().intProperty(kGrowingRoom));
        }
    }
    if (rooms.isEmpty() || document.pageCount() != 1)
        return;
    QList<double> base;
    for (const QTextBlock& block : rooms)
        base << block.blockFormat().lineHeight();
    const auto grow = [&](double by) {
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        for (qsizetype i = 0; i < rooms.size(); ++i) {
            cursor.setPosition(rooms[i].position());
            QTextBlockFormat format = rooms[i].blockFormat();
            format.setLineHeight(base[i] + by, QTextBlockFormat::MinimumHeight);
            cursor.setBlockFormat(format);
        }
        cursor.endEditBlock();
    };
    // The first guess shares the room left; a table's rows may grow by less than their rooms, so a
    // few rounds bring it closer. A round that would spill onto a second page (a row may also
    // take more, where the page's foot moves a line on) is taken back and tried with half as much.
    double by = 0;
    double share = 1;
    for (int round = 0; round < 8; ++round) {
        const double used = document.documentLayout()->blockBoundingRect(document.lastBlock()).bottom();
        const double spare = pageHeight - used - 4 * kEdge;
        if (spare < 1)
            break;
        const double next = by + share * spare / static_cast<double>(rows.size());
        grow(next);
        if (document.pageCount() != 1) {
            grow(by);
            share /= 2;
            continue;
        }
        by = next;
    }
}

// The device documents are laid out on: 96 dots per inch (rules, padding, margins and fonts
// then share one unit), whatever device they are painted on.
QPaintDevice* layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMetre = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

} // namespace

int layOutPages(QTextDocument& document, const Sheet& sheet)
{
    document.documentLayout()->setPaintDevice(layoutDevice());
    document.setPageSize(sheet.page);
    return document.pageCount();
}

PrintError::PrintError(QString message) : std::runtime_error(message.toStdString()), m_message(std::move(message)) {}

namespace {

// Lays one document out on the device's pages and paints them, the first on a new page unless
// it is the device's first (see renderPages).
bool paintDocument(QPainter& painter, QPagedPaintDevice& device, const DocumentMaker& make, bool& firstPage,
                   QList<DrawnCharacter>* outsideBmp)
{
    // The document is laid out for a 96 dpi device and painted scaled to the device's dots, as Qt
    // prints paginated documents.
    const double scale = device.logicalDpiY() / kLayoutDpi;

    // The page number needs a line of its own under the text.
    QFont numberFont;
    numberFont.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    // 8 points in the layout's dots: the painter scales them to the device's, as it does the
    // document (a size in points would be taken in the device's own dots and scaled again).
    numberFont.setPixelSize(qRound(8 * kLayoutDpi / 72.0));
    const double footer = 14.0 * kLayoutDpi / 72.0;
    const QSizeF page(device.width() / scale, device.height() / scale - footer);
    const std::unique_ptr<QTextDocument> document = make(Sheet{kLayoutDpi, page});
    layOutPages(*document, Sheet{kLayoutDpi, page});
    keepLaterTablesWhole(*document, page.height());
    // Each split moves no line; a few rounds settle what a split might still shift.
    for (int round = 0; round < 8 && splitParagraphsAtPageBreaks(*document, page.height()); ++round) {
    }
    fillPage(*document, page.height());
    const int pages = document->pageCount();
    // A table's header rows (the title, the days) repeat on each page it reaches (a long week's
    // table comes in parts, each with its header rows); a page that begins below the last of
    // them carries the document's title at its foot, so that no page of a week stands without
    // its week.
    double headedTo = 0;
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame); table && table->format().headerRowCount() > 0)
            headedTo = document->documentLayout()->frameBoundingRect(frame).bottom();
    }
    const QString title = document->metaInformation(QTextDocument::DocumentTitle);
    if (outsideBmp)
        *outsideBmp += charactersOutsideBmp(*document);
    painter.save();
    painter.scale(scale, scale);
    for (int i = 0; i < pages; ++i) {
        if (!firstPage && !device.newPage()) {
            painter.restore();
            return false;
        }
        firstPage = false;
        painter.save();
        painter.translate(0, -i * page.height());
        const QRectF view(QPointF(0, i * page.height()), page);
        painter.setClipRect(view);
        // The paragraphs are chosen with a clip a hair inside the page: one that ends right at
        // the page's top, or begins right at its foot, belongs to the page next to it. The
        // painter still cuts at the page itself.
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        context.clip = view.adjusted(0, kEdge, 0, -kEdge);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
        if (pages > 1) {
            painter.setFont(numberFont);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("%1 / %2").arg(i + 1).arg(pages));
            if (!title.isEmpty() && i * page.height() >= headedTo - kEdge)
                painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignLeft | Qt::AlignBottom, title);
        }
    }
    painter.restore();
    return true;
}

} // namespace

bool renderDocuments(const QList<DocumentMaker>& makers, QPagedPaintDevice& device, QList<DrawnCharacter>* outsideBmp)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    if (outsideBmp)
        outsideBmp->clear();
    bool firstPage = true;
    for (const DocumentMaker& make : makers)
        if (!paintDocument(painter, device, make, firstPage, outsideBmp))
            return false;
    return painter.end();
}

bool renderPages(const DocumentMaker& make, QPagedPaintDevice& device, QList<DrawnCharacter>* outsideBmp)
{
    return renderDocuments({make}, device, outsideBmp);
}

void writePdfOfDocuments(const QList<DocumentMaker>& makers, const QString& path, const QPageLayout& layout,
                         const QString& title, const QString& diaryFolder)
{
    const auto cannotWrite = [&](const QString& why) {
        return PrintError(QStringLiteral("PDF ファイル「%1」を書き込めませんでした。\n%2").arg(QDir::toNativeSeparators(path), why));
    };
    try {
        // Told before the pages are made, which takes a while.
        store::checkOutputFile(path, diaryFolder);
    } catch (const store::OutputFileError& error) {
        throw cannotWrite(error.message());
    }
    // Made in memory first: its text is completed before the file is written.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QList<DrawnCharacter> outsideBmp;
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(layout);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Corvelle"));
        if (!renderDocuments(makers, writer, &outsideBmp))
            throw cannotWrite(QStringLiteral("PDF を作れませんでした。ディスクに空きがあることを確かめて、やり直してください。"));
    }
    try {
        store::writeOutputFile(path, mapCharactersOutsideBmp(pdf.data(), outsideBmp), diaryFolder);
    } catch (const store::OutputFileError& error) {
        throw cannotWrite(error.message());
    }
}

void writePdfOnLayout(const DocumentMaker& make, const QString& path, const QPageLayout& layout, const QString& title,
                      const QString& diaryFolder)
{
    writePdfOfDocuments({make}, path, layout, title, diaryFolder);
}

void writePdf(const DocumentMaker& make, const QString& path, const PaperChoice& paper, const QString& title,
              const QString& diaryFolder)
{
    writePdfOnLayout(make, path, pageLayout(paper), title, diaryFolder);
}

} // namespace corvelle::print
