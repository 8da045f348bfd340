/*
 * Reads and writes the class block, cells I1:J2 of the 「時間割」 sheet, known only by its two labels
 * in column I. withClassCells fills it when it is the block or empty; keepingClassCells carries
 * the held sheet's block into rows about to be written over it.
 */
#include "core/plan/yearclass.h"

namespace corvelle::plan {

namespace {

using store::SheetRows;
using store::SheetValue;

constexpr int kLabelColumn = 8; // I, 0-based
constexpr int kValueColumn = 9; // J
const QString kSchoolLabel = QStringLiteral("学校");
const QString kGradeLabel = QStringLiteral("学年");

QString cellAt(const SheetRows& rows, int r, int c)
{
    // A missing row or cell reads as empty text; texts are trimmed.
    return r < rows.size() && c < rows[r].size() ? rows[r][c].text.trimmed() : QString();
}

bool hasLabels(const SheetRows& rows)
{
    return cellAt(rows, 0, kLabelColumn) == kSchoolLabel && cellAt(rows, 1, kLabelColumn) == kGradeLabel;
}

void put(SheetRows& rows, int r, int c, const SheetValue& value)
{
    // Grows the rows, then the row's cells, with empty values up to the one set.
    while (rows.size() <= r)
        rows.append(QList<SheetValue>());
    while (rows[r].size() <= c)
        rows[r].append(SheetValue());
    rows[r][c] = value;
}

SheetValue valueOf(const QString& text)
{
    bool number = false;
    const int n = text.toInt(&number);
    // "5" becomes the number 5; "5年" stays text.
    return number ? SheetValue::ofNumber(n) : SheetValue{text, {}, {}};
}

} // namespace

std::optional<ClassCells> classCellsOf(const SheetRows& rows)
{
    if (!hasLabels(rows))
        return std::nullopt;
    return ClassCells{cellAt(rows, 0, kValueColumn), cellAt(rows, 1, kValueColumn)};
}

std::optional<SheetRows> withClassCells(SheetRows rows, const ClassCells& cells)
{
    // Without both labels, any text in the four cells is the teacher's, and the block is refused.
    if (!hasLabels(rows))
        for (int r = 0; r < 2; ++r)
            for (const int c : {kLabelColumn, kValueColumn})
                if (!cellAt(rows, r, c).isEmpty())
                    return std::nullopt;
    put(rows, 0, kLabelColumn, SheetValue{kSchoolLabel, {}, {}});
    put(rows, 0, kValueColumn, valueOf(cells.school));
    put(rows, 1, kLabelColumn, SheetValue{kGradeLabel, {}, {}});
    put(rows, 1, kValueColumn, valueOf(cells.grade));
    return rows;
}

SheetRows keepingClassCells(const std::optional<SheetRows>& held, SheetRows rows)
{
    // A held sheet without the labels leaves `rows` as given.
    if (!held || !hasLabels(*held))
        return rows;
    for (int r = 0; r < 2; ++r)
        for (const int c : {kLabelColumn, kValueColumn})
            put(rows, r, c, c < (*held)[r].size() ? (*held)[r][c] : SheetValue());
    return rows;
}

} // namespace corvelle::plan
