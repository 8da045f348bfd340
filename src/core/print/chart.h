#pragma once

// The picture of the year's lesson hours (時数の進み具合): one small chart per subject, all on
// the same time axis from April to March, each with the periods done week by week (a solid
// line), the forecast to 31 March (dashed), the standard (a dash-dot level) and today (a dotted
// upright). Above them the year's total against the standard and the subjects heading below
// their standard with their shortfall. Told apart by line styles and marks, never by colour
// alone, so that it reads on a black-and-white print.
//
// One function draws it onto any painter: the lesson-hour window's tab, a printer, a PDF. Lengths
// are in dots of 96 to the inch; the painter's transformation maps them to its device. Our own
// small chart code: Qt Charts is GPL-3 only, and no charting library of Debian for C++ with a
// licence that suits this program draws onto a QPainter (see the README).

#include "core/print/render.h"
#include "core/tally/progress.h"

#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;

namespace corvelle::print {

// "2026年度　時数の進み具合　小学校 4年"
QString progressTitle(const tally::YearProgress& progress);

// Draws the picture into `area`.
void drawProgress(QPainter& painter, const QRectF& area, const tally::YearProgress& progress);

// The picture as a document of one page, for the print preview, a printer and the PDF
// (renderPages, writePdf): A4 portrait is what it is laid out for.
std::unique_ptr<QTextDocument> progressDocument(const tally::YearProgress& progress, const Sheet& sheet);

} // namespace corvelle::print
