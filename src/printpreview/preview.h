#pragma once

// Printing from the windows: Qt's print preview of the week plan or the month, where the teacher
// chooses the paper (A4, B4 (JIS) or A3; landscape unless turned), then prints or saves a PDF.
// The paper chosen is remembered for the next time. Problems (no printer, a PDF that cannot be
// written, a diary that cannot be read) are told in Japanese through look::reportProblem; the
// windows and their texts are not touched.
//
// The caller stores what its window shows first, so that the print shows it too.

#include "diary/diary.h"
#include "print/render.h"

#include <QDate>
#include <QString>

class QWidget;

namespace corvelle::print {

// The week plan of the week that holds `anyDay` (a day of the diary's year). False when the
// diary could not be read (told to the teacher) and no preview was shown.
bool previewWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay);
// The month that begins on `first` (a month of the diary's year).
bool previewMonth(QWidget* parent, const diary::Diary& diary, QDate first);

// The preview of any document; `title` names the PDF's document. Shows the preview modally and
// returns when it is closed.
void previewDocument(QWidget* parent, const DocumentMaker& make, const QString& title);

} // namespace corvelle::print
