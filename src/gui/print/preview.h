#pragma once

// Printing from the windows: Qt's print preview of the week plan or the month, where the teacher
// chooses the paper (A4, B4 (JIS) or A3; landscape unless turned), then prints or saves a PDF.
// The paper chosen is remembered for the next time. Problems (no printer, a PDF that cannot be
// written, a diary that cannot be read) are told in Japanese through look::reportProblem; the
// windows and their texts are not touched.
//
// The caller stores what its window shows first, so that the print shows it too.

#include "core/diary/diary.h"
#include "core/print/plans.h"
#include "core/print/render.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace corvelle::print {

// The week plan of the week that holds `anyDay` (a day of the diary's year). False when the
// diary could not be read (told to the teacher) and no preview was shown.
bool previewWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay);
// The month that begins on `first` (a month of the diary's year).
bool previewMonth(QWidget* parent, const diary::Diary& diary, QDate first);

// The PDF a preview saves: its file name (no spaces) and the diary's folder, where it goes unless
// the teacher chose another folder last time.
struct PdfTarget {
    QString fileName;    // "週案_2026-12-14.pdf"
    QString diaryFolder; // empty: the home folder
};
// "週案_2026-12-14.pdf" for the diary's week of Monday 2026-12-14 (any day of it, Sunday 12-13
// to Saturday 12-19); "月_2027-01.pdf".
QString weekPdfName(QDate anyDay);
QString monthPdfName(QDate first);
// Where the PDF is suggested: the folder chosen last when it is still there, else the diary's.
QString suggestedPdfPath(const PdfTarget& target);
// Remembers the folder of a PDF the teacher saved.
void rememberPdfFolder(const QString& pdfPath);

// Asks where to save the PDF, starting from the suggested path; empty when the teacher cancels.
// Tests replace it (setPdfPathChooser).
using PdfPathChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
void setPdfPathChooser(PdfPathChooser chooser);
// Writes the PDF to the chosen path, remembers its folder and says where it is, with a button
// that opens the folder. Failures are told. True when the file was written.
bool savePdf(QWidget* parent, const DocumentMaker& make, const QString& title, const PdfTarget& target,
             const PaperChoice& paper);
// Says that the PDF `path` was written (`what`: "PDF を保存しました。") and where, with a button
// that opens its folder.
void tellPdfWritten(QWidget* parent, const QString& path, const QString& what);
// Opens a folder in the desktop's file manager (xdg-open); a failure is told.
void openFolder(QWidget* parent, const QString& folder);

// The preview of any document; `title` names the PDF's document. Shows the preview modally and
// returns when it is closed. `weekOptions`, when given, adds the week's choices to the preview's
// tool bar (検印・コメント欄); the maker reads them at each layout.
void previewDocument(QWidget* parent, const DocumentMaker& make, const QString& title, const PdfTarget& target = {},
                     const std::shared_ptr<WeekOptions>& weekOptions = nullptr);

} // namespace corvelle::print
