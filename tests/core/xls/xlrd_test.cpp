// The saved workbook as an independent reader (Debian's python3-xlrd) sees it: every cell that
// was not written is what it was, with its format; the written ones hold the new text.

#include "xlstest.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs the dump; an empty optional when the reader is not installed.
std::optional<QStringList> dump(const QString& file)
{
    QProcess p;
    p.start(kPython, {QStringLiteral(CORVELLE_XLRD_DUMP), file});
    if (!p.waitForFinished(60000))
        return QStringList{QStringLiteral("timeout")};
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 2)
        return std::nullopt;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// "cell\tsheet\trow\tcol\t..." -> ("sheet\trow\tcol", whole line)
QMap<QString, QString> cellsByPlace(const QStringList& lines, QStringList* others)
{
    QMap<QString, QString> cells;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("cell\t")))
            cells.insert(line.section(u'\t', 1, 3), line);
        else
            others->append(line);
    }
    return cells;
}

struct Write {
    int row;
    int col;
    const char* text;
};

TEST(IndependentReader, SeesOnlyTheWrittenCellsChanged)
{
    if (!QFileInfo::exists(kPython))
        GTEST_SKIP() << "no /usr/bin/python3";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString before = dir.filePath(QStringLiteral("before.xls"));
    const QString after = dir.filePath(QStringLiteral("after.xls"));
    const QByteArray original = fixture("rich.xls");
    {
        QFile f(before);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    const std::vector<Write> writes = {
        {400, 3, "新しい行"},        // new cell, new row
        {1, 1, "予定を書き換え"},    // replaces text
        {15, 4, "数を書き換え"},     // replaces a number
        {16, 10, "式を書き換え"},    // replaces a text formula
        {29, 18, "MULRKの中"},       // inside a multi-number record
        {20, 5, "MULBLANKの中"},     // inside a multi-blank record
        {2, 19, "既存の行に新しいセル"},
    };
    Workbook wb = Workbook::parse(original);
    for (const Write& w : writes)
        wb.setCellText(0, w.row, w.col, QString::fromUtf8(w.text));
    {
        QFile f(after);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wb.serialize());
    }

    const std::optional<QStringList> a = dump(before);
    if (!a)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const std::optional<QStringList> b = dump(after);
    ASSERT_TRUE(b.has_value());
    QStringList otherA, otherB;
    QMap<QString, QString> cellsA = cellsByPlace(*a, &otherA);
    QMap<QString, QString> cellsB = cellsByPlace(*b, &otherB);
    EXPECT_EQ(otherA, otherB); // sheet names and column widths
    ASSERT_GT(cellsA.size(), 3000);

    for (const Write& w : writes) {
        const QString place = QStringLiteral("0\t%1\t%2").arg(w.row).arg(w.col);
        const QString line = cellsB.take(place);
        const QStringList f = line.split(u'\t');
        ASSERT_EQ(f.size(), 8) << line.toStdString();
        EXPECT_EQ(f[4], QStringLiteral("1")) << "not a text cell: " << line.toStdString();
        EXPECT_EQ(f[5], QStringLiteral("'%1'").arg(QString::fromUtf8(w.text)));
        const QString old = cellsA.take(place);
        if (!old.isEmpty()) { // an existing cell keeps its font and number format
            EXPECT_EQ(old.section(u'\t', 6), line.section(u'\t', 6)) << line.toStdString();
        }
    }
    // xlrd fills the grid up to the new last row and column with empty cells, which the dump
    // leaves out: the remaining cells must match one to one.
    EXPECT_EQ(cellsA.keys(), cellsB.keys());
    for (auto it = cellsA.cbegin(); it != cellsA.cend(); ++it) {
        EXPECT_EQ(it.value(), cellsB.value(it.key())) << it.key().toStdString();
    }
}

} // namespace
