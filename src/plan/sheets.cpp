#include "plan/sheets.h"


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

bool isBlank(const QList<SheetValue>& row)
{
    for (const SheetValue& v : row)
        if (!v.text.trimmed().isEmpty())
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

TableError::TableError(int line, const QString& message)
    : std::runtime_error(message.toStdString()), m_line(line), m_message(message)
{
}

SheetRows timetableRows(const Timetables& timetables)
{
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

Timetables timetablesFromRows(const SheetRows& rows)
{
    Timetables result;
    bool base = false;
    QString lastLabel;
    bool inChoices = false;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QList<SheetValue>& row = rows[r];
        if (isBlank(row))
            continue;
        if (isTimetableHead(row)) {
            inChoices = false;
            Timetable t = readTimetable(rows, r, base ? lastLabel : QString());
            if (!base) {
                result.base = t;
                base = true;
            } else {
                if (t.name.isEmpty())
                    throw TableError(int(r + 1), QStringLiteral("%1行目：二つ目からの時間割には、すぐ上の行に日課の名前が要ります。").arg(r + 1));
                if (result.pattern(t.name))
                    throw TableError(int(r + 1), QStringLiteral("%1行目：日課「%2」が二つあります。").arg(r + 1).arg(t.name));
                result.patterns.append(t);
            }
            lastLabel.clear();
            r += kPeriods;
            continue;
        }
        if (cellAt(row, 0) == kChoicesHead[0] && cellAt(row, 2) == kChoicesHead[2]) {
            inChoices = true;
            continue;
        }
        if (inChoices) {
            const std::optional<QDate> first = dateOfCell(valueAt(row, 0));
            const std::optional<QDate> last = dateOfCell(valueAt(row, 1));
            const QString name = cellAt(row, 2);
            if (!first || !last || *last < *first || name.isEmpty())
                throw TableError(int(r + 1), QStringLiteral("%1行目：日課の指定は「開始日,終了日,日課」の順に、日付（2026-04-06 か 2026/4/6）と日課の名前で書きます。").arg(r + 1));
            result.choices.append({*first, *last, name});
            continue;
        }
        lastLabel = cellAt(row, 0);
        if (lastLabel == kChoicesTitle)
            lastLabel.clear();
    }
    if (!base && !rows.isEmpty())
        throw TableError(1, QStringLiteral("1行目：時間割の表は「時限,月,火,水,木,金,土」の行で始めます。"));
    for (const PatternChoice& c : result.choices)
        if (!result.pattern(c.pattern))
            throw TableError(0, QStringLiteral("日課の指定にある「%1」という日課の表がありません。").arg(c.pattern));
    return result;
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

SchoolCalendar calendarFromRows(const SheetRows& rows)
{
    SchoolCalendar calendar;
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
        const std::optional<QDate> last = cellAt(row, 1).isEmpty() ? first : dateOfCell(valueAt(row, 1));
        if (!last)
            throw bad(QStringLiteral("終了日「%1」が日付（2026-04-06 か 2026/4/6）ではありません。").arg(cellAt(row, 1)));
        if (*last < *first)
            throw bad(QStringLiteral("終了日が開始日より前です。"));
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

} // namespace corvelle::plan
