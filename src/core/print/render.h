#pragma once

// Putting a document on paper: page after page on any paged device (a printer, the print
// preview, a PDF file), and the PDF file of the command line.

#include "core/print/paper.h"
#include "core/print/pdf/pdftext.h"

#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QTextFormat>

#include <functional>
#include <memory>
#include <stdexcept>

class QPagedPaintDevice;
class QTextDocument;

namespace corvelle::print {

// A paragraph of a document that is room to write in by hand (a minimum line height) carries
// this block property, an int naming the row it keeps tall. When the document is shorter than
// one page, renderPages lets each such row grow by the same height until the page is full.
inline constexpr int kGrowingRoom = QTextFormat::UserProperty + 1;

// What a document is built for: the dots per inch of its lengths, and the room for it on one
// page, in those dots (without the line of the page number). An empty page: no pages, as on a
// screen.
struct Sheet {
    double dpi = 96;
    QSizeF page;
};

// Builds the document to print on a sheet (each print lays out a document of its own). A maker
// may lay its document out on the sheet's pages (layOutPages) to choose how tightly to set it.
using DocumentMaker = std::function<std::unique_ptr<QTextDocument>(const Sheet& sheet)>;

// Lays the document out on the sheet's pages as renderPages does (in the layout's dots, on its
// paint device) and returns how many pages it takes.
int layOutPages(QTextDocument& document, const Sheet& sheet);

// A print that could not be made. message() is Japanese, for the teacher.
class PrintError : public std::runtime_error {
public:
    explicit PrintError(QString message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Lays the document out on the device's pages and paints every page, with "n / N" under each
// page when there is more than one, and beside it the document's title (its DocumentTitle) on a
// page that begins below the last table with header rows, which do not reach it; a document
// shorter than a page fills it (kGrowingRoom). The device keeps its page layout. False when the
// device cannot be painted on (a printer that refuses, a file that cannot be opened).
// `outsideBmp`, when given, receives the characters outside the BMP drawn, for
// mapCharactersOutsideBmp.
bool renderPages(const DocumentMaker& make, QPagedPaintDevice& device, QList<DrawnCharacter>* outsideBmp = nullptr);

// Several documents one after the other on the device, each beginning on a page of its own and
// paged as renderPages pages it (its page numbers its own).
bool renderDocuments(const QList<DocumentMaker>& makers, QPagedPaintDevice& device,
                     QList<DrawnCharacter>* outsideBmp = nullptr);

// Writes the PDF file `path` on the paper chosen: made whole in memory, then written as every
// file for a person is (core/store/outputfile.h): never through a link, never over one of the files
// of the diary in `diaryFolder` (tools and tests that write elsewhere leave it empty), the old
// file replaced only once every byte is written. Throws PrintError.
void writePdf(const DocumentMaker& make, const QString& path, const PaperChoice& paper, const QString& title,
              const QString& diaryFolder = {});
// The same on any page layout (the one a print dialog set up).
void writePdfOnLayout(const DocumentMaker& make, const QString& path, const QPageLayout& layout, const QString& title,
                      const QString& diaryFolder);
// The documents one after the other in one PDF file (renderDocuments), written as writePdf writes.
void writePdfOfDocuments(const QList<DocumentMaker>& makers, const QString& path, const QPageLayout& layout,
                         const QString& title, const QString& diaryFolder);

} // namespace corvelle::print
