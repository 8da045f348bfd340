#include "core/plan/csv.h"

#include "core/plan/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace corvelle::plan {

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The line (1-based) that holds the byte at `offset`.
int lineAt(QByteArrayView bytes, qsizetype offset)
{
    return int(bytes.first(std::min(offset, bytes.size())).count('\n')) + 1;
}

// The line of the first bytes that are not UTF-8. A multi-byte character never holds a line
// feed, so each line reads alone.
int firstLineNotUtf8(QByteArrayView bytes)
{
    int line = 1;
    for (qsizetype at = 0; at < bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes.sliced(at, end - at)); // decodes when made a QString
        if (utf8.hasError())
            return line;
        at = end + 1;
    }
    return line;
}

// A spreadsheet opening a CSV file takes a field that begins with = + - @ for a formula (some
// after a TAB or a CR too), and a formula may send the sheet's cells away. Such a field is
// written after an apostrophe, which spreadsheets show as text with it; so is a field that
// itself begins with an apostrophe, so that reading takes exactly one off and every text comes
// back as it was.
bool beginsLikeFormula(QStringView field)
{
    return !field.isEmpty() && QStringView(u"=+-@\t\r'").contains(field.front());
}

QString asText(const QString& field) { return beginsLikeFormula(field) ? u'\'' + field : field; }

QString fromText(const QString& field)
{
    return field.startsWith(u'\'') && beginsLikeFormula(QStringView(field).mid(1)) ? field.mid(1) : field;
}

store::SheetRows sheetRowsOf(const CsvTable& table)
{
    store::SheetRows rows;
    for (const QStringList& r : table.rows) {
        QList<store::SheetValue> row;
        for (const QString& f : r)
            row.append(store::SheetValue{fromText(f), {}, {}});
        rows.append(row);
    }
    return rows;
}

// The table's row numbers in an error become the file's line numbers. `head` is the row the
// table starts with.
template<typename T, typename Read>
T readMapped(const QByteArray& bytes, const QString& head, Read read)
{
    const CsvTable table = parseCsv(decodeCsv(bytes));
    // What a failed download, a full disk or a wrong pick leaves holds no table, not an empty one.
    if (table.rows.isEmpty())
        throw TableError(0, QStringLiteral("ファイルが空です。表は「%1」の行で始めます。中身のある CSV ファイルを選んでください。").arg(head));
    try {
        return read(sheetRowsOf(table));
    } catch (const TableError& e) {
        if (e.line() < 1 || e.line() > table.lines.size())
            throw;
        const int line = table.lines[e.line() - 1];
        QString message = e.message();
        const QString rowWord = QStringLiteral("%1行目").arg(e.line());
        if (message.startsWith(rowWord))
            message.replace(0, rowWord.size(), QStringLiteral("%1行目").arg(line));
        throw TableError(line, message);
    }
}

QString quoted(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    QString f = field;
    f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + f + u'"';
}

QByteArray csvOf(const store::SheetRows& rows)
{
    QString text;
    for (const QList<store::SheetValue>& row : rows) {
        QStringList fields;
        for (const store::SheetValue& v : row)
            fields.append(quoted(asText(v.date ? v.date->toString(Qt::ISODate) : v.text)));
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    return kBom + text.toUtf8();
}

} // namespace

QByteArray readCsvFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).isDir())
        throw TableError(0, QStringLiteral("「%1」はフォルダーです。CSV ファイルを選んでください。").arg(name));
    // A FIFO or a device would wait or never end: only a file is read.
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        throw TableError(0, QStringLiteral("「%1」はファイルではありません。CSV ファイルを選んでください。").arg(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TableError(0, QStringLiteral("ファイル「%1」を開けません（%2）。").arg(name, file.errorString()));
    // Never more than the limit and one byte: a device or a pipe may have no end.
    QByteArray bytes = file.read(kMaxCsvBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw TableError(0, QStringLiteral("ファイル「%1」を読めません（%2）。").arg(name, file.errorString()));
    if (bytes.size() > kMaxCsvBytes)
        throw TableError(0, QStringLiteral("ファイル「%1」が大きすぎます（8 MiB まで）。時間割か行事予定の CSV ファイルを選んでください。").arg(name));
    return bytes;
}

QString decodeCsv(const QByteArray& bytes)
{
    if (bytes.size() > kMaxCsvBytes)
        throw TableError(0, QStringLiteral("ファイルが大きすぎます（8 MiB まで）。時間割か行事予定の CSV ファイルを選んでください。"));
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        const int line = int(QByteArrayView(bytes.constData(), nul).count('\n')) + 1;
        throw TableError(line, QStringLiteral("%1行目：文字でないデータ（NUL）があります。UTF-8 か Shift_JIS の CSV ファイルを選んでください。").arg(line));
    }
    const bool bom = bytes.startsWith(kBom);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bom ? kBom.size() : 0);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // The byte-order mark says UTF-8: bytes that are not are an error, never Shift_JIS.
    int line = firstLineNotUtf8(body);
    if (bom)
        throw TableError(line, QStringLiteral("%1行目：UTF-8 として読めないバイトがあります（ファイルは UTF-8 の印で始まっています）。"
                                              "表計算ソフトで UTF-8 か Shift_JIS の CSV として保存し直してください。")
                                   .arg(line));
    qsizetype stop = 0;
    if (const std::optional<QString> sjis = fromCp932(bytes, stop))
        return *sjis;
    // Whichever reading went further is the more likely one; its line is named.
    line = std::max(line, lineAt(bytes, stop));
    throw TableError(line, QStringLiteral("%1行目：UTF-8 としても Shift_JIS としても読めないバイトがあります。"
                                          "表計算ソフトで UTF-8 か Shift_JIS の CSV として保存し直してください。")
                               .arg(line));
}

CsvTable parseCsv(const QString& text)
{
    CsvTable table;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool rowHasData = false;
    int line = 1;
    int rowLine = 1;
    int quoteLine = 0;
    const qsizetype n = text.size();
    int cells = 0;
    auto endField = [&] {
        if (row.size() >= kMaxCsvFields)
            throw TableError(rowLine, QStringLiteral("%1行目：欄が多すぎます（1行に %2 まで）。").arg(rowLine).arg(kMaxCsvFields));
        if (++cells > kMaxCsvCells)
            throw TableError(rowLine, QStringLiteral("%1行目：表が大きすぎます（欄が合わせて %2 を超えます）。").arg(rowLine).arg(kMaxCsvCells));
        row.append(field);
        field.clear();
    };
    auto endRow = [&] {
        if (table.rows.size() >= kMaxCsvRows)
            throw TableError(rowLine, QStringLiteral("%1行目：行が多すぎます（%2 行まで）。").arg(rowLine).arg(kMaxCsvRows));
        endField();
        table.rows.append(row);
        table.lines.append(rowLine);
        row.clear();
        rowHasData = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            inQuotes = true;
            quoteLine = line;
            rowHasData = true;
        } else if (c == u',') {
            endField();
            rowHasData = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            field += c;
            rowHasData = true;
        }
    }
    if (inQuotes)
        throw TableError(quoteLine, QStringLiteral("%1行目：「\"」で始まった欄が閉じていません。").arg(quoteLine));
    if (rowHasData || !field.isEmpty())
        endRow();
    return table;
}

Timetables readTimetableCsv(const QByteArray& bytes, const std::optional<diary::SchoolYear>& year)
{
    return readMapped<Timetables>(bytes, QStringLiteral("時限,月,火,水,木,金,土"), [&year](const store::SheetRows& rows) {
        return timetablesFromRows(rows, TableChecks{true, year});
    });
}

SchoolCalendar readCalendarCsv(const QByteArray& bytes, const std::optional<diary::SchoolYear>& year)
{
    return readMapped<SchoolCalendar>(bytes, QStringLiteral("開始日,終了日,種別,内容,曜日,時限数"), [&year](const store::SheetRows& rows) {
        return calendarFromRows(rows, TableChecks{false, year});
    });
}

QByteArray timetableCsv(const Timetables& timetables) { return csvOf(timetableRows(timetables)); }
QByteArray calendarCsv(const SchoolCalendar& calendar) { return csvOf(calendarRows(calendar)); }

} // namespace corvelle::plan
