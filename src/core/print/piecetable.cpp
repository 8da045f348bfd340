#include "core/print/piecetable.h"

#include "core/print/render.h"

#include <QTextCursor>
#include <QTextTable>

#include <algorithm>

namespace corvelle::print {

int charsPerLine(double percent)
{
    constexpr double kPrintWidthMm = 277.0;
    constexpr double kCharMm = 9.0 * 25.4 / 72.0;
    return std::max(4, static_cast<int>(kPrintWidthMm * percent / 100.0 / kCharMm) - 1);
}

namespace {

// How much of a line a character takes, in full-width characters: half for the half-width ones,
// nothing for a mark joined to the one before it (a combining mark, a variation selector).
double widthOf(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return 0;
    default:
        break;
    }
    if (c == 0x200D) // the joiner of an emoji sequence
        return 0;
    return c < 0x0100 || (c >= 0xFF61 && c <= 0xFF9F) ? 0.5 : 1.0;
}

} // namespace

QList<QStringList> cellPieces(const QStringList& texts, int charsPerLine)
{
    const double perLine = std::max(1, charsPerLine);
    QList<QStringList> pieces;
    QStringList piece(texts.size());
    int lines = 0; // begun in this piece
    for (qsizetype t = 0; t < texts.size(); ++t) {
        const QString& text = texts[t];
        if (text.isEmpty())
            continue;
        qsizetype from = 0; // where this text's part in the piece begins
        // Begins a line; a new piece, when this one is full, at `splitAt`.
        const auto beginLine = [&](qsizetype splitAt) {
            if (lines == kPieceLines) {
                piece[t] += text.mid(from, splitAt - from);
                pieces << piece;
                piece = QStringList(texts.size());
                from = splitAt;
                lines = 0;
            }
            ++lines;
        };
        // Each text is a paragraph of its own: it begins a line.
        beginLine(0);
        qsizetype lineStart = 0;
        qsizetype lastBreak = -1; // in the line: after its last space or full-width character
        double used = 0;          // of the line, in full-width characters
        bool mayBreakAfter = false; // the character before was a space or full-width
        for (qsizetype i = 0; i < text.size();) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                i += c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
                if (i < text.size())
                    beginLine(i);
                lineStart = i;
                lastBreak = -1;
                used = 0;
                mayBreakAfter = false;
                continue;
            }
            // A character outside the BMP is one, of two code units never parted.
            qsizetype next = i + 1;
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && next < text.size() && text[next].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[next++]);
            const double width = widthOf(code);
            if (width > 0 && used + width > perLine) {
                // A piece that ends inside a line ends where the line may break, not in a word.
                const bool mayBreak = width == 1.0 || mayBreakAfter;
                beginLine(mayBreak || lastBreak <= lineStart ? i : lastBreak);
                lineStart = i;
                lastBreak = -1;
                used = 0;
            }
            used += width;
            if (width == 1.0 || QChar::isSpace(code) || (width == 0 && lastBreak == i))
                lastBreak = next;
            if (width > 0)
                mayBreakAfter = width == 1.0 || QChar::isSpace(code);
            i = next;
        }
        piece[t] += text.mid(from);
    }
    if (lines > 0 || pieces.isEmpty())
        pieces << piece;
    return pieces;
}

namespace {

// The workbook may keep CR LF or a lone CR; the document breaks lines at LF only.
QString plain(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void addRoom(QTextTable* table, int row, int column, const TableShape& shape, double height, int group)
{
    QTextCursor cursor = table->cellAt(row, column).lastCursorPosition();
    QTextBlockFormat room;
    room.setLineHeight(height, QTextBlockFormat::MinimumHeight);
    room.setProperty(kGrowingRoom, group);
    cursor.insertBlock(room, shape.roomText);
}

// A row's pieces: for each cell, its texts in each piece (labels whole, in the first).
struct RowPieces {
    QList<QList<QStringList>> cells;
    int count = 1;
};

RowPieces piecesOf(const Row& row)
{
    RowPieces out;
    for (const Cell& cell : row.cells) {
        QStringList texts;
        for (const auto& text : cell.texts)
            texts << text.first;
        out.cells << (cell.charsPerLine > 0 ? cellPieces(texts, cell.charsPerLine) : QList<QStringList>{texts});
        out.count = std::max(out.count, static_cast<int>(out.cells.last().size()));
    }
    return out;
}

// A cell's texts in piece `k`.
Texts textsIn(const Cell& cell, const QList<QStringList>& pieces, int k)
{
    Texts out;
    const bool label = cell.charsPerLine <= 0;
    if (label && k > 0 && !cell.repeated)
        return out;
    const QStringList& texts = pieces.value(label ? 0 : k);
    for (qsizetype i = 0; i < texts.size(); ++i)
        out.append({texts[i], cell.texts[i].second});
    return out;
}

} // namespace

void fillCell(QTextTable* table, int row, int column, const Texts& texts, Qt::Alignment alignment)
{
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(alignment);
    cursor.setBlockFormat(block);
    bool first = true;
    for (const auto& [text, format] : texts) {
        QString t = plain(text);
        if (t.endsWith(QLatin1Char('\n')))
            t.chop(1);
        if (t.isEmpty())
            continue;
        if (!first)
            cursor.insertBlock(block);
        cursor.insertText(t, format);
        first = false;
    }
}

PrintedTable addPieceTable(QTextCursor& cursor, const TableShape& shape, const QList<Row>& rows, const QList<int>& breaks)
{
    // The printed rows first, so that each part is made with all its rows at once (a table
    // grown a row at a time lays out its grid again at each).
    struct Printed {
        int row, piece;
    };
    QList<RowPieces> pieces;
    QList<Printed> printed;
    for (int r = 0; r < rows.size(); ++r) {
        pieces << piecesOf(rows[r]);
        for (int k = 0; k < pieces.last().count; ++k)
            printed.push_back({r, k});
    }
    // The parts: [begin, end) of the printed rows.
    QList<std::pair<int, int>> parts;
    int begin = 0;
    for (int p = 1; p <= printed.size(); ++p) {
        if (p == printed.size() || p - begin == kPartRows || breaks.contains(p)) {
            parts.push_back({begin, p});
            begin = p;
        }
    }
    if (parts.isEmpty())
        parts.push_back({0, 0});

    // Every part is made before any is filled: each table made has Qt go over the whole document
    // again (QTextDocumentPrivate::scan_frames), which costs little while it holds no text.
    PrintedTable out;
    const int columns = static_cast<int>(shape.format.columnWidthConstraints().size());
    for (const auto& [from, to] : parts) {
        QTextTableFormat format = shape.format;
        format.setHeaderRowCount(shape.headerRows);
        cursor.movePosition(QTextCursor::End);
        if (!out.parts.isEmpty()) {
            // The part goes on on the next page; the paragraph between the parts takes no room.
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextBlockFormat between;
            between.setLineHeight(0, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(between);
        }
        out.parts << cursor.insertTable(shape.headerRows + (to - from), columns, format);
    }
    if (shape.header)
        for (QTextTable* table : out.parts)
            shape.header(table);
    for (qsizetype part = 0; part < parts.size(); ++part) {
        QTextTable* table = out.parts[part];
        for (int p = parts[part].first; p < parts[part].second; ++p) {
            const int tableRow = shape.headerRows + p - parts[part].first;
            const Row& row = rows[printed[p].row];
            const RowPieces& rowPieces = pieces[printed[p].row];
            for (int c = 0; c < row.cells.size() && c < columns; ++c) {
                const Cell& cell = row.cells[c];
                fillCell(table, tableRow, c, textsIn(cell, rowPieces.cells[c], printed[p].piece), cell.alignment);
                if (cell.shaded) {
                    QTextTableCellFormat shaded = table->cellAt(tableRow, c).format().toTableCellFormat();
                    shaded.setBackground(shape.shade);
                    table->cellAt(tableRow, c).setFormat(shaded);
                }
                const bool lastPiece = printed[p].piece == rowPieces.count - 1;
                if (lastPiece && row.room > 0 && (c == 0 || row.roomInEveryCell))
                    addRoom(table, tableRow, c, shape, row.room, row.roomGroup);
            }
            out.rows.push_back({table, tableRow});
        }
    }
    cursor.movePosition(QTextCursor::End);
    return out;
}

} // namespace corvelle::print
