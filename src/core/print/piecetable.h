#pragma once

// A table of a printed document whose cells may hold far more than a page: a cell of the diary
// holds up to 32,767 characters, in as many lines. Every line is printed, and painting a page
// still costs what the page holds rather than what the table holds. (Qt paints a page by going
// over every paragraph of each cell the page reaches, and over the header rows of a table once
// for every page the table covers.) So a cell is printed in pieces of at most kPieceLines lines,
// each piece in a table row of its own, and a table of more than kPartRows such rows goes on as
// a new table, on a new page, with its header rows again.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextTableFormat>

#include <functional>
#include <utility>

class QTextCursor;
class QTextTable;

namespace corvelle::print {

inline constexpr int kPieceLines = 20;
inline constexpr int kPartRows = 60;

// Full-width characters a column holds on the default paper (A4 landscape, 10 mm margins:
// 277 mm) in 9-point type, `percent` of the width, less padding. What pieces are counted in.
int charsPerLine(double percent);

// The texts of one cell, each a paragraph of its own, in pieces of at most kPieceLines lines as
// they wrap in a column of `charsPerLine` full-width characters (a half-width character takes
// half). Each piece has one part of each text (most of them empty); a text's parts, one after
// the other, are the text. A piece ends at a line's end (its line break stays at the end of its
// part) or where the line wraps: after a space or beside a full-width character, or inside a
// word only when its line holds no other place to break. Always one piece at least. Linear in
// the texts' length.
QList<QStringList> cellPieces(const QStringList& texts, int charsPerLine);

using Texts = QList<std::pair<QString, QTextCharFormat>>;

// A cell of a row: its texts, each a paragraph of its own (an empty one is left out).
struct Cell {
    Texts texts;
    // How its texts wrap (charsPerLine); 0: a label, never in pieces, in the row's first piece,
    // or in each piece when `repeated`.
    int charsPerLine = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool shaded = false;
    bool repeated = false;
};

// A row as the diary has it; printed as one table row for each piece of its longest cell.
struct Row {
    QList<Cell> cells;
    // An empty paragraph this high (in the layout's dots) below the texts of the last piece,
    // room to write in by hand, in the first cell or in every cell. It grows with the rooms of
    // the same group when the document fills its page (kGrowingRoom, render.h).
    double room = 0;
    bool roomInEveryCell = false;
    int roomGroup = 0;
};

struct TableShape {
    QTextTableFormat format; // its column widths among them
    int headerRows = 0;
    // Fills the header rows of each part of the table.
    std::function<void(QTextTable*)> header;
    QColor shade;
    QTextCharFormat roomText; // the type of the rooms' empty paragraphs
};

// The table as printed: its parts, and where each printed row (a piece of a row, the header
// rows apart) went: its part and its row there.
struct PrintedTable {
    QList<QTextTable*> parts;
    QList<std::pair<QTextTable*, int>> rows;
};

// Adds the table at the cursor, then leaves the cursor at the document's end. A part begins at
// every kPartRows printed rows, and before each printed row whose index is in `breaks`.
PrintedTable addPieceTable(QTextCursor& cursor, const TableShape& shape, const QList<Row>& rows,
                           const QList<int>& breaks = {});

// Writes texts into a cell, each its own paragraph, empty ones left out. A part of a text that
// ends in a line break (one piece's end) leaves it out: the next row goes on.
void fillCell(QTextTable* table, int row, int column, const Texts& texts, Qt::Alignment alignment = Qt::AlignLeft);

} // namespace corvelle::print
