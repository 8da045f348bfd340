/*
 * Implements the Diary's reads and writes of data.xls by date. Each read or write opens the
 * workbook, touches only the rows the RowLayout gives for its dates, and closes it again.
 * File-local helpers read or write a day's fields and a year's subjects inside an access someone
 * else opened, and the members wrap them with open_diary_book, save_diary_book and
 * close_diary_book. Writes go through writeChanged against the loaded texts, save, and then tell
 * the journal, if one is set, which fields were stored before closing. Dates are checked against
 * the year before the workbook is opened.
 */
#include "core/diary/diary.h"

#include "core/diary/journal.h"
#include "core/diary/yearfiles.h"
#include "core/xls/workbook.h"

#include <stdexcept>

namespace corvelle::diary {

// The build fails if a field could hold more characters than a cell of the workbook.
static_assert(kMaxFieldChars == xls::kMaxCellChars);

namespace {

// Writes a text unless it is still the one the window loaded.
void writeChanged(store::DiaryBook& book, int row, int column, const QString& text, const QString* loaded)
{
    // With no loaded text every field is written; with loaded "a" and text "a", nothing is
    // written, even if the file now holds "b".
    if (!loaded || *loaded != text)
        book.write_cell(row, column, text);
}

void writeFields(store::DiaryBook& book, int row, const DayEntry& entry, const DayEntry* loaded)
{
    for (int period = 1; period <= column::kPeriods; ++period) {
        // Period 1..7 maps to array index 0..6.
        const auto at = static_cast<std::size_t>(period - 1);
        writeChanged(book, row, column::period_subject(period), entry.subjects[at], loaded ? &loaded->subjects[at] : nullptr);
        writeChanged(book, row, column::period_content(period), entry.contents[at], loaded ? &loaded->contents[at] : nullptr);
    }
    writeChanged(book, row, column::kImpressions, entry.impressions, loaded ? &loaded->impressions : nullptr);
    writeChanged(book, row, column::kSchedule, entry.schedule, loaded ? &loaded->schedule : nullptr);
    // The attendance came to the row later than the other fields, so it is last.
    writeChanged(book, row, column::kAttendance, entry.attendance, loaded ? &loaded->attendance : nullptr);
}

DayEntry readFields(store::DiaryBook& book, int row)
{
    DayEntry entry;
    for (int period = 1; period <= column::kPeriods; ++period) {
        const auto at = static_cast<std::size_t>(period - 1);
        entry.subjects[at] = book.read_cell(row, column::period_subject(period));
        entry.contents[at] = book.read_cell(row, column::period_content(period));
    }
    entry.impressions = book.read_cell(row, column::kImpressions);
    entry.schedule = book.read_cell(row, column::kSchedule);
    entry.attendance = book.read_cell(row, column::kAttendance);
    return entry;
}

QList<DaySubjects> readSubjects(store::DiaryBook& book, const RowLayout& layout)
{
    const SchoolYear& year = layout.year();
    QList<DaySubjects> days;
    days.reserve(year.days());
    // The year's days are taken to lie on consecutive rows, so day n of the year is row firstRow +
    // n.
    const int firstRow = *layout.rowOf(year.first());
    // A year of 365 days reads rows firstRow to firstRow + 364, one entry per day.
    for (int n = 0; n < year.days(); ++n) {
        DaySubjects day{year.first().addDays(n), {}};
        for (int period = 1; period <= column::kPeriods; ++period)
            day.second[static_cast<std::size_t>(period - 1)] = book.read_cell(firstRow + n, column::period_subject(period));
        days.push_back(std::move(day));
    }
    return days;
}

} // namespace

// Exposes the file-local reader to callers that hold their own access.
QList<DaySubjects> readYearSubjects(store::DiaryBook& book, const RowLayout& layout) { return readSubjects(book, layout); }

QList<DatedDay> readYearDays(store::DiaryBook& book, const RowLayout& layout)
{
    const SchoolYear& year = layout.year();
    QList<DatedDay> days;
    days.reserve(year.days());
    const int firstRow = *layout.rowOf(year.first());
    for (int n = 0; n < year.days(); ++n)
        days.push_back({year.first().addDays(n), readFields(book, firstRow + n)});
    return days;
}

Diary::Diary(store::DiaryStore store, SchoolYear year) : m_store(std::move(store)), m_layout(year) {}

void Diary::noteUnsaved(QDate date, const DayEntry& shown, const DayEntry& loaded) const
{
    // Without a journal the unsaved texts are simply not recorded.
    if (m_journal)
        m_journal->noteDay(date, shown, loaded);
}

void Diary::noteUnsaved(const WeekEntry& shown, const WeekEntry& loaded) const
{
    if (m_journal)
        m_journal->noteWeek(shown, loaded);
}

void Diary::noteUnsaved(const MonthEntry& shown, const MonthEntry& loaded) const
{
    if (m_journal)
        m_journal->noteMonth(shown, loaded);
}

int Diary::dayRow(QDate date) const
{
    // Checked before any access is opened, and thrown as invalid_argument rather than as a
    // StoreError.
    if (!year().contains(date))
        throw std::invalid_argument("a day outside the school year has no row of its own");
    return *m_layout.rowOf(date);
}

DayEntry Diary::readDay(QDate date) const
{
    const int row = dayRow(date);
    store::DiaryBook book = store::open_diary_book(m_store);
    DayEntry entry = readFields(book, row);
    book.close_diary_book();
    return entry;
}

void Diary::writeDay(QDate date, const DayEntry& entry, const DayEntry* loaded) const
{
    const int row = dayRow(date);
    store::DiaryBook book = store::open_diary_book(m_store);
    writeFields(book, row, entry, loaded);
    // The journal hears of the stored fields only after the save returns, so if the save throws
    // the noted texts stay in the journal for recovery.
    book.save_diary_book();
    if (m_journal)
        m_journal->storedDay(date, entry);
    book.close_diary_book();
}

DayEntry Diary::writeDayThenRead(QDate written, const DayEntry& entry, QDate next, const DayEntry* loaded) const
{
    const int writtenRow = dayRow(written);
    // Both rows are checked before opening, so a bad `next` fails before anything is written.
    const int nextRow = dayRow(next);
    store::DiaryBook book = store::open_diary_book(m_store);
    writeFields(book, writtenRow, entry, loaded);
    book.save_diary_book();
    if (m_journal)
        m_journal->storedDay(written, entry);
    // Read after the save within the same access, so nothing else can write between storing one
    // day and loading the next.
    DayEntry read = readFields(book, nextRow);
    book.close_diary_book();
    return read;
}

WeekEntry Diary::weekShape(QDate anyDay) const
{
    WeekEntry week;
    week.sunday = sunday_of(anyDay);
    // Monday to Saturday are kept up to the week of the year's last day, whose days after the
    // year still have rows of their own; the Sunday whenever it lies in the year.
    const bool withinLastWeek = week.sunday <= sunday_of(year().last());
    for (int day = 0; day < WeekEntry::kDays; ++day) {
        WeekEntry::Day& d = week.days[static_cast<std::size_t>(day)];
        d.date = week.sunday.addDays(day);
        // If the year's first day is a Wednesday, its week keeps Wednesday to Saturday; Sunday to
        // Tuesday lie before the first day and stay unkept with empty texts.
        d.kept = d.date >= year().first() && (day == 0 || withinLastWeek);
    }
    return week;
}

WeekEntry Diary::readWeek(QDate anyDay) const
{
    WeekEntry week = weekShape(anyDay);
    store::DiaryBook book = store::open_diary_book(m_store);
    for (int day = 0; day < WeekEntry::kDays; ++day) {
        WeekEntry::Day& d = week.days[static_cast<std::size_t>(day)];
        if (!d.kept)
            continue;
        // Only kept days are looked up, since only they are read here.
        const int row = *m_layout.rowOf(d.date);
        d.schedule = book.read_cell(row, column::kSchedule);
        // Sunday holds a schedule only; its subjects stay empty.
        if (day == 0)
            continue;
        for (int period = 1; period <= column::kPeriods; ++period)
            d.subjects[static_cast<std::size_t>(period - 1)] = book.read_cell(row, column::period_subject(period));
    }
    book.close_diary_book();
    return week;
}

void Diary::writeWeek(const WeekEntry& week, const WeekEntry* loaded) const
{
    // Which days to write comes from the week's own shape, not from the `kept` flags the caller
    // passes.
    const WeekEntry shape = weekShape(week.sunday);
    // Rejected before the workbook is opened, so a mismatched pair writes nothing.
    if (loaded && loaded->sunday != week.sunday)
        throw std::invalid_argument("the loaded texts are of another week");
    store::DiaryBook book = store::open_diary_book(m_store);
    for (int day = 0; day < WeekEntry::kDays; ++day) {
        const auto at = static_cast<std::size_t>(day);
        if (!shape.days[at].kept)
            continue;
        const WeekEntry::Day& d = week.days[at];
        const WeekEntry::Day* was = loaded ? &loaded->days[at] : nullptr;
        const int row = *m_layout.rowOf(shape.days[at].date);
        writeChanged(book, row, column::kSchedule, d.schedule, was ? &was->schedule : nullptr);
        if (day == 0)
            continue;
        for (int period = 1; period <= column::kPeriods; ++period) {
            const auto p = static_cast<std::size_t>(period - 1);
            writeChanged(book, row, column::period_subject(period), d.subjects[p], was ? &was->subjects[p] : nullptr);
        }
    }
    book.save_diary_book();
    if (m_journal)
        m_journal->storedWeek(week);
    book.close_diary_book();
}

bool Diary::monthInYear(QDate first) const
{
    // Both the 1st and the month's last day must lie in the year; a date that is not a 1st fails
    // at once.
    return first.isValid() && first.day() == 1 && year().contains(first)
        && year().contains(first.addDays(first.daysInMonth() - 1));
}

MonthEntry Diary::readMonth(QDate first) const
{
    if (!monthInYear(first))
        throw std::invalid_argument("a month outside the school year");
    MonthEntry month;
    month.first = first;
    const int firstRow = *m_layout.rowOf(first);
    store::DiaryBook book = store::open_diary_book(m_store);
    // Day n of the month sits on row firstRow + n - 1.
    for (int n = 1; n <= first.daysInMonth(); ++n)
        month.schedules.push_back(book.read_cell(firstRow + n - 1, column::kSchedule));
    book.close_diary_book();
    return month;
}

void Diary::writeMonth(const MonthEntry& month, const MonthEntry* loaded) const
{
    // The schedule count must match the month, so 30 schedules for a 31-day month are rejected
    // before opening.
    if (!monthInYear(month.first) || month.schedules.size() != month.first.daysInMonth())
        throw std::invalid_argument("a month outside the school year");
    if (loaded && (loaded->first != month.first || loaded->schedules.size() != month.schedules.size()))
        throw std::invalid_argument("the loaded texts are of another month");
    const int firstRow = *m_layout.rowOf(month.first);
    store::DiaryBook book = store::open_diary_book(m_store);
    for (int n = 1; n <= month.first.daysInMonth(); ++n)
        writeChanged(book, firstRow + n - 1, column::kSchedule, month.schedules[n - 1],
                     loaded ? &loaded->schedules[n - 1] : nullptr);
    book.save_diary_book();
    if (m_journal)
        m_journal->storedMonth(month);
    book.close_diary_book();
}

std::array<DayEntry, WeekEntry::kDays> Diary::readWeekDays(QDate anyDay) const
{
    const WeekEntry shape = weekShape(anyDay);
    std::array<DayEntry, WeekEntry::kDays> days;
    store::DiaryBook book = store::open_diary_book(m_store);
    // A day the shape does not keep stays a default, empty DayEntry.
    for (std::size_t day = 0; day < days.size(); ++day) {
        if (shape.days[day].kept)
            days[day] = readFields(book, *m_layout.rowOf(shape.days[day].date));
    }
    book.close_diary_book();
    return days;
}

QList<DaySubjects> Diary::readYearSubjects() const
{
    store::DiaryBook book = store::open_diary_book(m_store);
    QList<DaySubjects> days = readSubjects(book, m_layout);
    book.close_diary_book();
    return days;
}

QList<Diary::SubjectFill> Diary::fillEmptySubjects(const QList<SubjectFill>& fills) const
{
    QList<SubjectFill> written;
    store::DiaryBook book = store::open_diary_book(m_store);
    for (const SubjectFill& f : fills) {
        // A fill is skipped when its date has no row or lies outside the year, its period is
        // outside 1..7, or its subject is empty.
        const std::optional<int> row = m_layout.rowOf(f.date);
        if (!row || !year().contains(f.date) || f.period < 1 || f.period > column::kPeriods
            || f.subject.isEmpty())
            continue;
        const int col = column::period_subject(f.period);
        // The cell is read within this access, so a subject stored since the caller last read is
        // kept rather than overwritten.
        if (!book.read_cell(*row, col).isEmpty())
            continue;
        book.write_cell(*row, col, f.subject);
        written.append(f);
    }
    // Saved even when no fill was written; the journal is not told about fills.
    book.save_diary_book();
    book.close_diary_book();
    return written;
}

std::pair<SchoolYear, QList<DaySubjects>> Diary::readStoredYearSubjects(const store::DiaryStore& store)
{
    store::DiaryBook book = store::open_diary_book(store);
    // The year is read from the workbook first, and its layout then places the subject rows in the
    // same access.
    const SchoolYear year = yearOf(book);
    QList<DaySubjects> days = readSubjects(book, RowLayout(year));
    book.close_diary_book();
    return {year, std::move(days)};
}

} // namespace corvelle::diary
