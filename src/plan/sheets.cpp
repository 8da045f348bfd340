/*
 * Converts between the plan's timetables and school calendar and the rows of their two workbook
 * sheets, in both directions. Writing lays the data out in a fixed shape. Reading walks the rows
 * top to bottom, recognises timetable heads, pattern names, a choices section and calendar rows,
 * and throws a TableError carrying the 1-based row number and a Japanese message on anything it
 * cannot take. TableChecks turns on the strict checks: nothing outside the tables, and dates
 * inside the school year.
 */
#include "plan/sheets.h"


namespace corvelle::plan {

using store::SheetRows;
using store::SheetValue;

namespace {

// Header texts must match the cells exactly after trimming; the readers find the tables by them.
const QString kPeriodHead = QStringLiteral("時限");
const QString kChoicesTitle = QStringLiteral("日課の指定");
const QStringList kChoicesHead = {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("日課")};
const QStringList kCalendarHead = {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("種別"),
                                   QStringLiteral("内容"), QStringLiteral("曜日"), QStringLiteral("時限数")};

// A cell holding only text; its other fields stay at their defaults.
SheetValue text(const QString& t) { return SheetValue{t, {}, {}}; }

// Cells past the row's end read as empty, so a short row behaves like one padded with blanks.
QString cellAt(const QList<SheetValue>& row, int c) { return c < row.size() ? row[c].text.trimmed() : QString(); }
SheetValue valueAt(const QList<SheetValue>& row, int c) { return c < row.size() ? row[c] : SheetValue(); }

// A row with no cells, or only whitespace cells, counts as blank and is skipped by both readers.
bool isBlank(const QList<SheetValue>& row)
{
    for (const SheetValue& v : row)
        if (!v.text.trimmed().isEmpty())
            return false;
    return true;
}

// The head of a table: the period title, then the weekday names from 1 to kWeekdays.
QList<SheetValue> headOfTimetable()
{
    QList<SheetValue> head{text(kPeriodHead)};
    for (int d = 1; d <= kWeekdays; ++d)
        head.append(text(weekdayName(d)));
    return head;
}

// Writes the head, then one row per period with its number as a number cell and the subject for
// each weekday.
void appendTimetable(SheetRows& rows, const Timetable& t)
{
    rows.append(headOfTimetable());
    for (int p = 1; p <= kPeriods; ++p) {
        QList<SheetValue> row{SheetValue::ofNumber(p)};
        for (int d = 1; d <= kWeekdays; ++d)
            row.append(text(t.subject(d, p)));
        rows.append(row);
    }
}

// Extra cells to the right do not stop a row from being a head; the strict check looks at those
// later.
bool isTimetableHead(const QList<SheetValue>& row)
{
    if (cellAt(row, 0) != kPeriodHead)
        return false;
    for (int d = 1; d <= kWeekdays; ++d)
        if (cellAt(row, d) != weekdayName(d))
            return false;
    return true;
}

// Reads the seven period rows after the head at `at`.
Timetable readTimetable(const SheetRows& rows, qsizetype at, const QString& name)
{
    Timetable t;
    t.name = name;
    for (int p = 1; p <= kPeriods; ++p) {
        const qsizetype r = at + p;
        if (r >= rows.size() || cellAt(rows[r], 0) != QString::number(p))
            throw TableError(int(r + 1), QStringLiteral("%1行目：時間割の %2 時限目の行がありません（1列目に %2 と書きます）。")
                                             .arg(r + 1)
                                             .arg(p));
        for (int d = 1; d <= kWeekdays; ++d)
            t.setSubject(d, p, cellAt(rows[r], d));
    }
    return t;
}

} // namespace

// The message is kept both as the what() text and as a QString, so Japanese text reaches the user
// without a round trip through std::string.
TableError::TableError(int line, const QString& message)
    : std::runtime_error(message.toStdString()), m_line(line), m_message(message)
{
}

QString outsideYear(QDate first, QDate last, const diary::SchoolYear& year)
{
    // An empty result means both dates lie inside the year; otherwise it is a message with the
    // year's first and last days as yyyy/MM/dd.
    if (year.contains(first) && year.contains(last))
        return {};
    const auto day = [](QDate date) { return date.toString(QStringLiteral("yyyy/MM/dd")); };
    return QStringLiteral("日付が年度（%1〜%2）の外です。").arg(day(year.first()), day(year.last()));
}

SheetRows timetableRows(const Timetables& timetables)
{
    // Layout: the base table first, then each pattern after an empty row and a row with its name,
    // then the choices section only when there are choices.
    SheetRows rows;
    appendTimetable(rows, timetables.base);
    for (const Timetable& t : timetables.patterns) {
        rows.append(QList<SheetValue>());
        rows.append(QList<SheetValue>{text(t.name)});
        appendTimetable(rows, t);
    }
    if (!timetables.choices.isEmpty()) {
        rows.append(QList<SheetValue>());
        rows.append(QList<SheetValue>{text(kChoicesTitle)});
        rows.append(QList<SheetValue>{text(kChoicesHead[0]), text(kChoicesHead[1]), text(kChoicesHead[2])});
        for (const PatternChoice& c : timetables.choices)
            rows.append(QList<SheetValue>{SheetValue::ofDate(c.first), SheetValue::ofDate(c.last), text(c.pattern)});
    }
    return rows;
}

Timetables timetablesFromRows(const SheetRows& rows, const TableChecks& checks)
{
    Timetables result;
    // Whether the base timetable has been read; the first head always gives the base, and every
    // later one a named pattern.
    bool base = false;
    // The first cell of the last row that was not a table, which names the next table.
    QString lastLabel;
    int labelLine = 0; // a file's pattern name still waiting for its table
    bool inChoices = false;
    QList<int> choiceLines;
    // A file's row that no table takes: an 8th period, a line of notes, a name without its table.
    const auto unplaced = [&rows, &base](int line) {
        if (!base)
            return TableError(line, QStringLiteral("%1行目：時間割の表は「時限,月,火,水,木,金,土」の行で始めます。").arg(line));
        // Line numbers are 1-based, so the row is rows[line - 1].
        const QString first = cellAt(rows[line - 1], 0);
        bool number = false;
        // A row starting with a number after a table is taken for a period beyond kPeriods, such
        // as an 8th.
        first.toDouble(&number);
        if (number)
            return TableError(line, QStringLiteral("%1行目：時間割は 1～%2 時限です。「%3」の行は読めません。").arg(line).arg(kPeriods).arg(first));
        return TableError(line, QStringLiteral("%1行目：この行は時間割のどの表にも当たりません。日課の名前なら 1 列目だけに書き、"
                                               "すぐ下に「時限,月,火,水,木,金,土」の行を置きます。")
                                    .arg(line));
    };
    // A file's cell right of the table's columns.
    const auto refuseBeyond = [&rows](qsizetype r, int columns, const QString& table) {
        const QList<SheetValue>& row = rows[r];
        for (int c = columns; c < row.size(); ++c)
            if (!row[c].text.trimmed().isEmpty())
                throw TableError(int(r + 1), QStringLiteral("%1行目：%2列目の「%3」は読めません。%4")
                                                 .arg(r + 1)
                                                 .arg(c + 1)
                                                 .arg(row[c].text.trimmed(), table));
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<SheetValue>& row = rows[r];
        if (isBlank(row))
            continue;
        if (isTimetableHead(row)) {
            inChoices = false;
            // In strict mode a name above the first table is refused, since the base table takes
            // no name.
            if (checks.nothingElse && labelLine > 0 && !base)
                throw unplaced(labelLine); // the base timetable has no name
            // Before the base exists the label is ignored, so a lenient read treats any row above
            // the first table as noise.
            Timetable t = readTimetable(rows, r, base ? lastLabel : QString());
            if (checks.nothingElse)
                for (qsizetype p = r; p <= r + kPeriods; ++p)
                    refuseBeyond(p, kWeekdays + 1, QStringLiteral("時間割の表は「時限」と月～土の 7 列です（日曜の列はありません）。"));
            if (!base) {
                result.base = t;
                base = true;
            } else {
                if (t.name.isEmpty())
                    throw TableError(int(r + 1), QStringLiteral("%1行目：二つ目からの時間割には、すぐ上の行に日課の名前が要ります。").arg(r + 1));
                // Pattern names must be unique, since choices refer to patterns by name.
                if (result.pattern(t.name))
                    throw TableError(int(r + 1), QStringLiteral("%1行目：日課「%2」が二つあります。").arg(r + 1).arg(t.name));
                result.patterns.append(t);
            }
            lastLabel.clear();
            labelLine = 0;
            // Skips the period rows that were just read: with a head at 0 and seven periods, r
            // becomes 7 and the loop's ++r goes on at 8.
            r += kPeriods;
            continue;
        }
        // The choices head is found by its first and third cells; the title row above it only
        // clears the label.
        if (cellAt(row, 0) == kChoicesHead[0] && cellAt(row, 2) == kChoicesHead[2]) {
            // A name directly above the choices head has no table, so it is refused.
            if (labelLine > 0)
                throw unplaced(labelLine);
            inChoices = true;
            continue;
        }
        // Every non-blank row after the choices head is a choice until the next timetable head
        // ends the section.
        if (inChoices) {
            const std::optional<QDate> first = dateOfCell(valueAt(row, 0));
            const std::optional<QDate> last = dateOfCell(valueAt(row, 1));
            const QString name = cellAt(row, 2);
            if (!first || !last || *last < *first || name.isEmpty())
                throw TableError(int(r + 1), QStringLiteral("%1行目：日課の指定は「開始日,終了日,日課」の順に、日付（2026-04-06 か 2026/4/6）と日課の名前で書きます。").arg(r + 1));
            if (checks.nothingElse)
                refuseBeyond(r, int(kChoicesHead.size()), QStringLiteral("日課の指定は「開始日,終了日,日課」の 3 列です。"));
            if (checks.year)
                if (const QString outside = outsideYear(*first, *last, *checks.year); !outside.isEmpty())
                    throw TableError(int(r + 1), QStringLiteral("%1行目：日課の指定の%2").arg(r + 1).arg(outside));
            result.choices.append({*first, *last, name});
            // Row numbers kept in step with choices, so that the final check can name the row of a
            // choice with an unknown pattern.
            choiceLines.append(int(r + 1));
            continue;
        }
        // In strict mode the only other row allowed is a name alone in its first cell, directly
        // above its table.
        if (checks.nothingElse) {
            // A name waits for its table on the next row; a name is the row's only cell.
            if (labelLine > 0)
                throw unplaced(labelLine);
            if (cellAt(row, 0).isEmpty() || !isBlank(row.mid(1)))
                throw unplaced(int(r + 1));
        }
        // In a lenient read any other row's first cell becomes the pending label, and a later one
        // replaces an earlier one.
        lastLabel = cellAt(row, 0);
        if (lastLabel == kChoicesTitle)
            lastLabel.clear();
        else if (checks.nothingElse)
            labelLine = int(r + 1);
    }
    // Rows that never contain a timetable head are refused; only a sheet with no rows at all gives
    // empty timetables.
    if (!base && !rows.isEmpty())
        throw TableError(1, QStringLiteral("1行目：時間割の表は「時限,月,火,水,木,金,土」の行で始めます。"));
    // A name on the last rows with no table after it.
    if (labelLine > 0)
        throw unplaced(labelLine);
    // Checked after all rows are read, because a pattern table may come after the choices that
    // name it.
    for (qsizetype i = 0; i < result.choices.size(); ++i)
        if (!result.pattern(result.choices[i].pattern))
            throw TableError(choiceLines[i], QStringLiteral("%1行目：日課の指定にある「%2」という日課の表がありません。")
                                                 .arg(choiceLines[i])
                                                 .arg(result.choices[i].pattern));
    return result;
}

SheetRows calendarRows(const SchoolCalendar& calendar)
{
    // One head row of six columns, then one row per entry in the calendar's order.
    SheetRows rows;
    QList<SheetValue> head;
    for (const QString& h : kCalendarHead)
        head.append(text(h));
    rows.append(head);
    for (const CalendarEntry& e : calendar.entries)
        rows.append(QList<SheetValue>{SheetValue::ofDate(e.first), SheetValue::ofDate(e.last), text(kindName(e.kind)),
                     text(e.text), text(weekdayName(e.weekday)),
                     e.periods > 0 ? SheetValue::ofNumber(e.periods) : text(QString())});
    return rows;
}

SchoolCalendar calendarFromRows(const SheetRows& rows, const TableChecks& checks)
{
    SchoolCalendar calendar;
    // An empty sheet is an empty calendar; a non-empty sheet must start with the exact six-column
    // head.
    if (rows.isEmpty())
        return calendar;
    for (int c = 0; c < kCalendarHead.size(); ++c)
        if (cellAt(rows[0], c) != kCalendarHead[c])
            throw TableError(1, QStringLiteral("1行目：行事予定の表は「開始日,終了日,種別,内容,曜日,時限数」の行で始めます。"));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QList<SheetValue>& row = rows[r];
        if (isBlank(row))
            continue;
        const int line = int(r + 1);
        auto bad = [line](const QString& what) {
            return TableError(line, QStringLiteral("%1行目：%2").arg(line).arg(what));
        };
        CalendarEntry e;
        const std::optional<QDate> first = dateOfCell(valueAt(row, 0));
        if (!first)
            throw bad(QStringLiteral("開始日「%1」が日付（2026-04-06 か 2026/4/6）ではありません。").arg(cellAt(row, 0)));
        // An empty end date makes a one-day entry ending on its start date.
        const std::optional<QDate> last = cellAt(row, 1).isEmpty() ? first : dateOfCell(valueAt(row, 1));
        if (!last)
            throw bad(QStringLiteral("終了日「%1」が日付（2026-04-06 か 2026/4/6）ではありません。").arg(cellAt(row, 1)));
        if (*last < *first)
            throw bad(QStringLiteral("終了日が開始日より前です。"));
        // The year check runs only when the caller gives a year, and before the kind, weekday and
        // periods are checked.
        if (checks.year)
            if (const QString outside = outsideYear(*first, *last, *checks.year); !outside.isEmpty())
                throw bad(outside + QStringLiteral("この年度の行事予定には、年度の中の日付だけを書きます。"));
        const std::optional<EntryKind> kind = kindOfName(cellAt(row, 2));
        if (!kind)
            throw bad(QStringLiteral("種別「%1」は 休業日・行事・曜日変更・短縮・授業日 のどれでもありません。").arg(cellAt(row, 2)));
        const std::optional<int> weekday = weekdayOfName(cellAt(row, 4));
        if (!weekday)
            throw bad(QStringLiteral("曜日「%1」が読めません（月・火・水・木・金・土・日 のどれかを書きます）。").arg(cellAt(row, 4)));
        int periods = 0;
        if (const QString p = cellAt(row, 5); !p.isEmpty()) {
            bool ok = false;
            // Example: "3" gives 3, while "2.5", "-1", "8" and "abc" are all refused.
            const double v = p.toDouble(&ok);
            // The range first: a number beyond int (1e300, inf) has no int to compare with.
            if (!ok || !(v >= 0 && v <= kPeriods) || v != double(int(v)))
                throw bad(QStringLiteral("時限数「%1」は 0 から 7 の数で書きます。").arg(p));
            periods = int(v);
        }
        // These two rules are checked after the kind, weekday and periods have each parsed.
        if (*kind == EntryKind::DaySwap && *weekday == 0)
            throw bad(QStringLiteral("曜日変更には、その日に使う曜日（月～土）が要ります。"));
        if (*kind == EntryKind::Short && periods == 0)
            throw bad(QStringLiteral("短縮には時限数（1～7）が要ります。"));
        e.first = *first;
        e.last = *last;
        e.kind = *kind;
        // The content is taken as written, without trimming, unlike the other cells.
        e.text = valueAt(row, 3).text;
        e.weekday = *weekday;
        e.periods = periods;
        calendar.entries.append(e);
    }
    return calendar;
}

} // namespace corvelle::plan
