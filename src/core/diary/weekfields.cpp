#include "core/diary/weekfields.h"

#include "core/diary/journal.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace corvelle::diary {

namespace {

using store::SheetRows;
using store::SheetValue;

constexpr int kFields = 3; // columns 2..4

SheetValue text(const QString& t) { return SheetValue{t, {}, {}}; }

QList<SheetValue> headRow()
{
    return {text(QStringLiteral("週の初め")), text(QStringLiteral("めあて")), text(QStringLiteral("反省")),
            text(QStringLiteral("連絡"))};
}

std::array<const QString*, kFields> fieldsOf(const WeekNotes& n) { return {&n.aims, &n.reflection, &n.notes}; }

WeekNotes notesOfRow(const QList<SheetValue>& row)
{
    const auto at = [&](int c) { return c < row.size() ? row[c].text : QString(); };
    return WeekNotes{at(1), at(2), at(3)};
}

// The index of the first row (after the head) of the week of `monday`; -1 when none.
qsizetype rowOfWeek(const SheetRows& rows, QDate monday)
{
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (rows[r].isEmpty())
            continue;
        if (const std::optional<QDate> d = store::dateOfCell(rows[r][0]); d && weekKey(*d) == monday)
            return r;
    }
    return -1;
}

// Where a week without a row gets one: the first row after the last dated one with nothing in
// the week's columns. No row moves, so the formulas a teacher keeps beside the weeks keep
// pointing at their own weeks (readers find a week by its date, never by its place); one a
// teacher prepared in a further column of that row comes to count the new week.
qsizetype newRowOfWeek(const SheetRows& rows)
{
    qsizetype r = 1;
    for (qsizetype k = 1; k < rows.size(); ++k)
        if (!rows[k].isEmpty() && store::dateOfCell(rows[k][0]))
            r = k + 1;
    const auto free = [&](qsizetype k) {
        if (k >= rows.size())
            return true;
        for (qsizetype c = 0; c < std::min<qsizetype>(rows[k].size(), 1 + kFields); ++c)
            if (!rows[k][c].text.isEmpty())
                return false;
        return true;
    };
    while (!free(r))
        ++r;
    return r;
}

} // namespace

QDate weekKey(QDate anyDay)
{
    return monday_of(anyDay);
}

QList<DatedWeekNotes> readAllWeekNotes(store::DiaryBook& book)
{
    QList<DatedWeekNotes> weeks;
    const std::optional<SheetRows> rows = book.read_sheet(kWeekSheet);
    if (!rows)
        return weeks;
    QSet<QDate> seen;
    for (qsizetype r = 1; r < rows->size(); ++r) {
        if ((*rows)[r].isEmpty())
            continue;
        const std::optional<QDate> d = store::dateOfCell((*rows)[r][0]);
        if (!d)
            continue;
        const QDate monday = weekKey(*d);
        if (seen.contains(monday))
            continue;
        seen.insert(monday);
        weeks.push_back({monday, notesOfRow((*rows)[r])});
    }
    return weeks;
}

WeekNotes readWeekNotesIn(store::DiaryBook& book, QDate anyDay)
{
    const std::optional<SheetRows> rows = book.read_sheet(kWeekSheet);
    if (!rows)
        return {};
    const qsizetype r = rowOfWeek(*rows, weekKey(anyDay));
    return r < 0 ? WeekNotes{} : notesOfRow((*rows)[r]);
}

WeekNotes readWeekNotes(const Diary& diary, QDate anyDay)
{
    store::DiaryBook book = store::open_diary_book(diary.store());
    const WeekNotes notes = readWeekNotesIn(book, anyDay);
    book.close_diary_book();
    return notes;
}

void writeWeekNotes(const Diary& diary, QDate anyDay, const WeekNotes& notes, const WeekNotes* loaded)
{
    store::DiaryBook book = store::open_diary_book(diary.store());
    writeWeekNotesIn(book, anyDay, notes, loaded);
    book.save_diary_book();
    book.close_diary_book();
    if (const std::shared_ptr<Journal>& journal = diary.journal())
        journal->storedWeekNotes(anyDay, notes);
}

bool writeWeekNotesIn(store::DiaryBook& book, QDate anyDay, const WeekNotes& notes, const WeekNotes* loaded)
{
    const QDate monday = weekKey(anyDay);
    const auto wanted = fieldsOf(notes);
    std::array<bool, kFields> write{};
    for (int f = 0; f < kFields; ++f)
        write[f] = !loaded || *fieldsOf(*loaded)[f] != *wanted[f];

    const std::optional<SheetRows> held = book.read_sheet(kWeekSheet);
    SheetRows rows = held ? *held : SheetRows{};
    if (rows.isEmpty())
        rows.append(headRow());
    qsizetype r = rowOfWeek(rows, monday);
    bool changed = false;
    // The texts the week's row would hold after the write.
    const WeekNotes before = r < 0 ? WeekNotes{} : notesOfRow(rows[r]);
    const auto now = fieldsOf(before);
    for (int f = 0; f < kFields; ++f)
        if (write[f] && *now[f] != *wanted[f])
            changed = true;
    if (changed) {
        if (r < 0) {
            r = newRowOfWeek(rows);
            if (rows.size() <= r)
                rows.resize(r + 1);
            QList<SheetValue>& row = rows[r];
            if (row.isEmpty())
                row.append(SheetValue());
            row[0] = SheetValue::ofDate(monday);
        }
        QList<SheetValue>& row = rows[r];
        for (int f = 0; f < kFields; ++f) {
            if (!write[f] || *now[f] == *wanted[f])
                continue;
            while (row.size() <= f + 1)
                row.append(SheetValue());
            row[f + 1] = text(*wanted[f]);
        }
        book.write_sheet(kWeekSheet, rows);
    }
    return changed;
}

} // namespace corvelle::diary
