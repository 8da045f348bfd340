#include "support/seededdiary.h"

namespace corvelle::test {

namespace {

int rowIn(const diary::SchoolYear& year, QDate date) { return static_cast<int>(year.origin().daysTo(date)) + 1; }

} // namespace

QList<int> columnRange(int first, int last)
{
    QList<int> columns;
    for (int column = first; column <= last; ++column)
        columns << column;
    return columns;
}

void seedDays(const store::DiaryStore& store, const diary::SchoolYear& year, QDate first, QDate last,
              const QList<int>& columns, const CellText& text)
{
    auto book = store::open_diary_book(store);
    for (int row = rowIn(year, first); row <= rowIn(year, last); ++row)
        for (const int column : columns)
            book.write_cell(row, column, text(row, column));
    book.save_diary_book();
    book.close_diary_book();
}

void seedDay(const store::DiaryStore& store, const diary::SchoolYear& year, QDate day,
             const QHash<int, QString>& texts)
{
    auto book = store::open_diary_book(store);
    const int row = rowIn(year, day);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        book.write_cell(row, it.key(), it.value());
    book.save_diary_book();
    book.close_diary_book();
}

store::DiaryStore seededStore(const diary::SchoolYear& year, QDate first, QDate last, const QList<int>& columns,
                              const CellText& text)
{
    store::DiaryStore store = store::DiaryStore::inMemory();
    seedDays(store, year, first, last, columns, text);
    return store;
}

} // namespace corvelle::test
