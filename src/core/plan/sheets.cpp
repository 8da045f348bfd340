#include "core/plan/sheets.h"

#include <algorithm>
#include <limits>

namespace corvelle::plan {

using store::SheetRows;
using store::SheetValue;

namespace {

const QString kPeriodHead = QStringLiteral("時限");
const QString kChoicesTitle = QStringLiteral("日課の指定");
const QStringList kChoicesHead = {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("日課")};
const QStringList kCalendarHead = {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("種別"),
                                   QStringLiteral("内容"), QStringLiteral("曜日"), QStringLiteral("時限数")};

SheetValue text(const QString& t) { return SheetValue{t, {}, {}}; }

QString cellAt(const QList<SheetValue>& row, int c) { return c < row.size() ? row[c].text.trimmed() : QString(); }
SheetValue valueAt(const QList<SheetValue>& row, int c) { return c < row.size() ? row[c] : SheetValue(); }

bool isBlank(const QList<SheetValue>& row, qsizetype columns = std::numeric_limits<qsizetype>::max())
{
    for (qsizetype c = 0; c < std::min(row.size(), columns); ++c)
        if (!row[c].text.trimmed().isEmpty())
            return false;
    return true;
}

QList<SheetValue> headOfTimetable()
{
    QList<SheetValue> head{text(kPeriodHead)};
    for (int d = 1; d <= kWeekdays; ++d)
        head.append(text(weekdayName(d)));
    return head;
}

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

// The parts of the 「時間割」 table, each a run of rows: the base, each pattern with its name, the
// choices with their title.
QList<SheetRows> timetableParts(const Timetables& timetables)
{
    QList<SheetRows> parts;
    parts.append(SheetRows());
    appendTimetable(parts.back(), timetables.base);
    for (const Timetable& t : timetables.patterns) {
        parts.append(SheetRows{QList<SheetValue>{text(t.name)}});
        appendTimetable(parts.back(), t);
    }
    if (!timetables.choices.isEmpty()) {
        SheetRows choices{QList<SheetValue>{text(kChoicesTitle)},
                          QList<SheetValue>{text(kChoicesHead[0]), text(kChoicesHead[1]), text(kChoicesHead[2])}};
        for (const PatternChoice& c : timetables.choices)
            choices.append(QList<SheetValue>{SheetValue::ofDate(c.first), SheetValue::ofDate(c.last), text(c.pattern)});
        parts.append(choices);
    }
    return parts;
}

bool isChoicesHead(const QList<SheetValue>& row)
{
    return cellAt(row, 0) == kChoicesHead[0] && cellAt(row, 2) == kChoicesHead[2];
}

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

// What the reader takes from a 「時間割」 sheet, and the rows it takes it from.
struct TimetableRead {
    Timetables timetables;
    QList<bool> own;          // per row: the table's
    QList<qsizetype> starts; // the first row of each part, in the table's order
};

// A file's row that no table takes: an 8th period, a line of notes, a name without its table.
TableError unplacedRow(const SheetRows& rows, int line, bool base)
{
    if (!base)
        return TableError(line, QStringLiteral("%1行目：時間割の表は「時限,月,火,水,木,金,土」の行で始めます。").arg(line));
    const QString first = cellAt(rows[line - 1], 0);
    bool number = false;
    first.toDouble(&number);
    if (number)
        return TableError(line, QStringLiteral("%1行目：時間割は 1～%2 時限です。「%3」の行は読めません。").arg(line).arg(kPeriods).arg(first));
    return TableError(line, QStringLiteral("%1行目：この行は時間割のどの表にも当たりません。日課の名前なら 1 列目だけに書き、"
                                           "すぐ下に「時限,月,火,水,木,金,土」の行を置きます。")
                                .arg(line));
}

// A file's cell right of the table's columns.
void refuseBeyond(const SheetRows& rows, qsizetype r, int columns, const QString& table)
{
    const QList<SheetValue>& row = rows[r];
    for (int c = columns; c < row.size(); ++c)
        if (!row[c].text.trimmed().isEmpty())
            throw TableError(int(r + 1), QStringLiteral("%1行目：%2列目の「%3」は読めません。%4")
                                             .arg(r + 1)
                                             .arg(c + 1)
                                             .arg(row[c].text.trimmed(), table));
}

TimetableRead readTimetables(const SheetRows& rows, const TableChecks& checks)
{
    TimetableRead read;
    Timetables& result = read.timetables;
    read.own.fill(false, rows.size());
    bool base = false;
    QList<int> choiceLines;
    // The last row with something in it since the table's last part: a pattern's name when a
    // 「時限,月,…」 row follows, the title when the choices' head does, else a teacher's own.
    qsizetype label = -1;
    bool inChoices = false;
    bool blankInChoices = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<SheetValue>& row = rows[r];
        // What lies beyond the table's columns is the teacher's (a 備考, a count); a file has none.
        if (checks.nothingElse ? isBlank(row) : isBlank(row, kTimetableColumns)) {
            blankInChoices = inChoices;
            continue;
        }
        if (isTimetableHead(row)) {
            inChoices = false;
            if (checks.nothingElse && label >= 0 && (!base || !isBlank(rows[label].mid(1))))
                throw unplacedRow(rows, int(label + 1), base); // the base has no name; a name is alone on its row
            // The name is the row above, whatever it says: a pattern may bear a title's words.
            const QString name = base && label >= 0 ? cellAt(rows[label], 0) : QString();
            Timetable t = readTimetable(rows, r, name);
            if (checks.nothingElse)
                for (qsizetype p = r; p <= r + kPeriods; ++p)
                    refuseBeyond(rows, p, kTimetableColumns, QStringLiteral("時間割の表は「時限」と月～土の 7 列です（日曜の列はありません）。"));
            if (!base) {
                result.base = t;
                base = true;
                read.starts.append(r);
            } else {
                if (t.name.isEmpty())
                    throw TableError(int(r + 1), QStringLiteral("%1行目：二つ目からの時間割には、すぐ上の行に日課の名前が要ります。").arg(r + 1));
                if (result.pattern(t.name))
                    throw TableError(int(r + 1), QStringLiteral("%1行目：日課「%2」が二つあります。").arg(r + 1).arg(t.name));
                if (checks.nothingElse && isTitleOfTimetableSheet(t.name))
                    throw TableError(int(label + 1), QStringLiteral("%1行目：「%2」は時間割の表の見出しに使う言葉なので、日課の名前にはできません。"
                                                                    "別の名前にしてください。")
                                                         .arg(label + 1)
                                                         .arg(t.name));
                result.patterns.append(t);
                read.own[label] = true;
                read.starts.append(label);
            }
            for (qsizetype k = r; k <= r + kPeriods; ++k)
                read.own[k] = true;
            label = -1;
            r += kPeriods;
            continue;
        }
        if (isChoicesHead(row)) {
            if (checks.nothingElse && label >= 0 && cellAt(rows[label], 0) != kChoicesTitle)
                throw unplacedRow(rows, int(label + 1), base);
            inChoices = true;
            blankInChoices = false;
            const bool titled = label >= 0 && cellAt(rows[label], 0) == kChoicesTitle;
            if (titled)
                read.own[label] = true;
            read.own[r] = true;
            read.starts.append(titled ? label : r);
            label = -1;
            continue;
        }
        // After an empty row, a line in column A alone that is no date ends the choices: a note
        // under the table is the teacher's. Right under a choice, or with more cells, it is a
        // choice written wrong.
        if (!checks.nothingElse && inChoices && blankInChoices && !dateOfCell(valueAt(row, 0)) && cellAt(row, 1).isEmpty()
            && cellAt(row, 2).isEmpty())
            inChoices = false;
        if (inChoices) {
            const std::optional<QDate> first = dateOfCell(valueAt(row, 0));
            const std::optional<QDate> last = dateOfCell(valueAt(row, 1));
            const QString name = cellAt(row, 2);
            if (!first || !last || *last < *first || name.isEmpty())
                throw TableError(int(r + 1), QStringLiteral("%1行目：日課の指定は「開始日,終了日,日課」の順に、日付（2026-04-06 か 2026/4/6）と日課の名前で書きます。").arg(r + 1));
            if (checks.nothingElse)
                refuseBeyond(rows, r, int(kChoicesHead.size()), QStringLiteral("日課の指定は「開始日,終了日,日課」の 3 列です。"));
            if (checks.year)
                if (const QString outside = outsideYear(*first, *last, *checks.year); !outside.isEmpty())
                    throw TableError(int(r + 1), QStringLiteral("%1行目：日課の指定の%2").arg(r + 1).arg(outside));
            result.choices.append({*first, *last, name});
            choiceLines.append(int(r + 1));
            read.own[r] = true;
            blankInChoices = false;
            continue;
        }
        // In a file, a name waits for its table on the next row: a second line before it is none.
        if (checks.nothingElse && label >= 0)
            throw unplacedRow(rows, int(label + 1), base);
        label = r;
    }
    if (!base && !rows.isEmpty())
        throw TableError(1, QStringLiteral("1行目：時間割の表は「時限,月,火,水,木,金,土」の行で始めます。"));
    if (checks.nothingElse && label >= 0)
        throw unplacedRow(rows, int(label + 1), base);
    for (qsizetype i = 0; i < result.choices.size(); ++i)
        if (!result.pattern(result.choices[i].pattern))
            throw TableError(choiceLines[i], QStringLiteral("%1行目：日課の指定にある「%2」という日課の表がありません。")
                                                 .arg(choiceLines[i])
                                                 .arg(result.choices[i].pattern));
    return read;
}

// Whether the cell a sheet holds shows what `wanted` would: then it stays (a formula, a date
// typed as a text, a number the teacher formatted).
bool showsTheSame(const SheetValue& held, const SheetValue& wanted)
{
    if (wanted.date)
        return dateOfCell(held) == wanted.date;
    if (wanted.number)
        return held.number == wanted.number || held.text.trimmed() == wanted.text;
    return held.text == wanted.text;
}

// Sets a cell of `sheet` to `wanted`, keeping what `held` had there when it shows the same.
void lay(SheetRows& sheet, const SheetRows& held, qsizetype r, qsizetype c, const SheetValue& wanted)
{
    const SheetValue was = r < held.size() && c < held[r].size() ? held[r][c] : SheetValue();
    if (sheet.size() <= r)
        sheet.resize(r + 1);
    QList<SheetValue>& row = sheet[r];
    if (row.size() <= c)
        row.resize(c + 1);
    row[c] = showsTheSame(was, wanted) ? was : wanted;
}

// Each row as far as its last cell that shows something, as a sheet reads.
SheetRows trimmed(SheetRows rows)
{
    for (QList<SheetValue>& row : rows)
        while (!row.isEmpty() && row.back().text.isEmpty())
            row.removeLast();
    return rows;
}

} // namespace

bool isTitleOfTimetableSheet(const QString& name)
{
    const QString n = name.trimmed();
    return n == kPeriodHead || n == kChoicesTitle || kChoicesHead.contains(n);
}

TableError::TableError(int line, const QString& message)
    : std::runtime_error(message.toStdString()), m_line(line), m_message(message)
{
}

QString outsideYear(QDate first, QDate last, const diary::SchoolYear& year)
{
    if (year.contains(first) && year.contains(last))
        return {};
    const auto day = [](QDate date) { return date.toString(QStringLiteral("yyyy/MM/dd")); };
    return QStringLiteral("日付が年度（%1〜%2）の外です。").arg(day(year.first()), day(year.last()));
}

SheetRows timetableRows(const Timetables& timetables)
{
    SheetRows rows;
    for (const SheetRows& part : timetableParts(timetables)) {
        if (!rows.isEmpty())
            rows.append(QList<SheetValue>());
        rows.append(part);
    }
    return rows;
}

Timetables timetablesFromRows(const SheetRows& rows, const TableChecks& checks)
{
    return readTimetables(rows, checks).timetables;
}

SheetRows calendarRows(const SchoolCalendar& calendar)
{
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
    if (rows.isEmpty())
        return calendar;
    for (int c = 0; c < kCalendarHead.size(); ++c)
        if (cellAt(rows[0], c) != kCalendarHead[c])
            throw TableError(1, QStringLiteral("1行目：行事予定の表は「開始日,終了日,種別,内容,曜日,時限数」の行で始めます。"));
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QList<SheetValue>& row = rows[r];
        if (isBlank(row, kCalendarColumns))
            continue;
        const int line = int(r + 1);
        auto bad = [line](const QString& what) {
            return TableError(line, QStringLiteral("%1行目：%2").arg(line).arg(what));
        };
        CalendarEntry e;
        const std::optional<QDate> first = dateOfCell(valueAt(row, 0));
        if (!first)
            throw bad(QStringLiteral("開始日「%1」が日付（2026-04-06 か 2026/4/6）ではありません。").arg(cellAt(row, 0)));
        const std::optional<QDate> last = cellAt(row, 1).isEmpty() ? first : dateOfCell(valueAt(row, 1));
        if (!last)
            throw bad(QStringLiteral("終了日「%1」が日付（2026-04-06 か 2026/4/6）ではありません。").arg(cellAt(row, 1)));
        if (*last < *first)
            throw bad(QStringLiteral("終了日が開始日より前です。"));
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
            const double v = p.toDouble(&ok);
            // The range first: a number beyond int (1e300, inf) has no int to compare with.
            if (!ok || !(v >= 0 && v <= kPeriods) || v != double(int(v)))
                throw bad(QStringLiteral("時限数「%1」は 0 から 7 の数で書きます。").arg(p));
            periods = int(v);
        }
        if (*kind == EntryKind::DaySwap && *weekday == 0)
            throw bad(QStringLiteral("曜日変更には、その日に使う曜日（月～土）が要ります。"));
        if (*kind == EntryKind::Short && periods == 0)
            throw bad(QStringLiteral("短縮には時限数（1～7）が要ります。"));
        e.first = *first;
        e.last = *last;
        e.kind = *kind;
        e.text = valueAt(row, 3).text;
        e.weekday = *weekday;
        e.periods = periods;
        calendar.entries.append(e);
    }
    return calendar;
}

SheetRows timetableSheet(const Timetables& timetables, const SheetRows& held, const QList<store::SheetArea>& merged)
{
    QList<bool> own;
    QList<qsizetype> starts;
    try {
        TimetableRead read = readTimetables(held, TableChecks{});
        if (read.timetables == timetables && !held.isEmpty())
            return held;
        own = std::move(read.own);
        starts = std::move(read.starts);
    } catch (const TableError&) {
        own.fill(true, held.size());
    }
    // A teacher's row: something in the table's columns that is not the table's, or a row under
    // a note merged over them (its cells but the first read empty).
    QList<bool> teachers(held.size(), false);
    for (qsizetype r = 0; r < held.size(); ++r)
        teachers[r] = !own[r] && !isBlank(held[r], kTimetableColumns);
    for (const store::SheetArea& area : merged) {
        if (area.firstColumn >= kTimetableColumns || area.lastRow < area.firstRow)
            continue;
        if (teachers.size() <= area.lastRow)
            teachers.resize(area.lastRow + 1, false);
        for (qsizetype r = area.firstRow; r <= area.lastRow; ++r)
            teachers[r] = teachers[r] || r >= own.size() || !own[r];
    }
    const auto teachersRow = [&](qsizetype r) { return r < teachers.size() && teachers[r]; };
    SheetRows sheet = held;
    for (qsizetype r = 0; r < held.size(); ++r)
        if (own[r])
            for (qsizetype c = 0; c < std::min<qsizetype>(held[r].size(), kTimetableColumns); ++c)
                lay(sheet, held, r, c, SheetValue());
    qsizetype next = 0;
    const QList<SheetRows> parts = timetableParts(timetables);
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const SheetRows& part = parts[k];
        // After the first part an empty row, and no teacher's row under the part. A part stays
        // where the table's part of its place began (the teacher's rows beside it stay beside
        // it), or comes up to close the gap a part taken out leaves.
        const qsizetype gap = k == 0 ? 0 : 1;
        qsizetype at = std::max(next + gap, starts.value(k, 0));
        const auto fits = [&](qsizetype from) {
            for (qsizetype r = from - gap; r < from + part.size(); ++r)
                if (teachersRow(r))
                    return false;
            return true;
        };
        while (!fits(at))
            ++at;
        for (qsizetype i = 0; i < part.size(); ++i)
            for (qsizetype c = 0; c < kTimetableColumns; ++c)
                lay(sheet, held, at + i, c, part[i].value(c));
        next = at + part.size();
    }
    return trimmed(std::move(sheet));
}

SheetRows calendarSheet(const SchoolCalendar& calendar, const SheetRows& held)
{
    try {
        if (!held.isEmpty() && calendarFromRows(held) == calendar)
            return held;
    } catch (const TableError&) {
        // A table that does not read gives way to the new one.
    }
    const SheetRows table = calendarRows(calendar);
    SheetRows sheet = held;
    for (qsizetype r = 0; r < std::max(table.size(), held.size()); ++r)
        for (qsizetype c = 0; c < kCalendarColumns; ++c)
            lay(sheet, held, r, c, r < table.size() ? table[r].value(c) : SheetValue());
    return trimmed(std::move(sheet));
}

} // namespace corvelle::plan
