/*
 * Reads and writes one week page of the diary workbook. readWeekPage reads each day's subjects and
 * contents, the week's notes and both plan sheets in one open of the book, then judges each day
 * open or closed from the plan. writeWeekPage writes back only the open days, skipping texts equal
 * to the loaded ones, saves once and then tells the journal what was stored. noteUnsaved puts the
 * shown texts beside the loaded ones in the journal. Both take the `open` array readWeekPage gave
 * for the same week.
 */
#include "core/plan/weekpage.h"

#include "core/plan/dayrule.h"
#include "core/plan/sheets.h"
#include "core/diary/journal.h"

#include <stdexcept>

namespace corvelle::plan {

namespace {

using diary::column::period_content;
using diary::column::period_subject;

// Without a loaded text every field is written; with one, an unchanged field is not.
void writeChanged(store::DiaryBook& book, int row, int column, const QString& text, const QString* loaded)
{
    if (!loaded || *loaded != text)
        book.write_cell(row, column, text);
}

// Each subject and content field of the page's open days of the year, with its loaded text.
template <typename Visit>
void eachOpenField(const diary::Diary& diary, const WeekPage& page, const WeekPage* loaded,
                   const std::array<bool, WeekPage::kDays>& open, Visit visit)
{
    // Skips the same days writeWeekPage skips (closed, or outside the year), so the journal sees
    // exactly the fields that could be stored.
    for (int day = 0; day < WeekPage::kDays; ++day) {
        const auto at = static_cast<std::size_t>(day);
        const QDate date = page.dateOf(day);
        if (!open[at] || !diary.year().contains(date))
            continue;
        for (int period = 1; period <= kPeriods; ++period) {
            const auto p = static_cast<std::size_t>(period - 1);
            // With no `loaded` page, the visitor gets null for the loaded text.
            visit(date, period_subject(period), page.days[at].subjects[p], loaded ? &loaded->days[at].subjects[p] : nullptr);
            visit(date, period_content(period), page.days[at].contents[p], loaded ? &loaded->days[at].contents[p] : nullptr);
        }
    }
}

} // namespace

bool isOpenDay(QDate date, const YearPlan& plan, const diary::SchoolYear& year)
{
    // The year is checked first, so planOfDay is asked only about days of the year.
    return year.contains(date) && planOfDay(date, plan, year).schoolDay;
}

LoadedWeekPage readWeekPage(const diary::Diary& diary, QDate anyDay)
{
    LoadedWeekPage loaded;
    // Every day of the page is counted from this date by dateOf.
    loaded.page.monday = diary::weekKey(anyDay);
    store::DiaryBook book = store::open_diary_book(diary.store());
    for (int day = 0; day < WeekPage::kDays; ++day) {
        const std::optional<int> row = diary.layout().rowOf(loaded.page.dateOf(day));
        // A date with no row in the layout keeps empty texts.
        if (!row)
            continue;
        WeekPage::Day& d = loaded.page.days[static_cast<std::size_t>(day)];
        for (int period = 1; period <= kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            d.subjects[at] = book.read_cell(*row, period_subject(period));
            d.contents[at] = book.read_cell(*row, period_content(period));
        }
    }
    loaded.page.notes = diary::readWeekNotesIn(book, loaded.page.monday);
    const std::optional<store::SheetRows> timetable = book.read_sheet(kTimetableSheet);
    const std::optional<store::SheetRows> calendar = book.read_sheet(kCalendarSheet);
    // The book is closed before the sheets are parsed, so a table that fails to read never leaves
    // it open; nothing is saved here.
    book.close_diary_book();
    try {
        if (timetable)
            loaded.plan.timetables = timetablesFromRows(*timetable);
        if (calendar)
            loaded.plan.calendar = calendarFromRows(*calendar);
    } catch (const TableError& error) {
        loaded.plan = YearPlan{};
        loaded.planFault = error.message();
    }
    // Computed from whatever plan survived, an empty one after a fault.
    for (int day = 0; day < WeekPage::kDays; ++day)
        loaded.open[static_cast<std::size_t>(day)] = isOpenDay(loaded.page.dateOf(day), loaded.plan, diary.year());
    return loaded;
}

void writeWeekPage(const diary::Diary& diary, const WeekPage& page, const std::array<bool, WeekPage::kDays>& open,
                   const WeekPage* loaded)
{
    // Comparing with another week's texts would skip fields that do need writing.
    if (loaded && loaded->monday != page.monday)
        throw std::invalid_argument("the loaded texts are of another week");
    store::DiaryBook book = store::open_diary_book(diary.store());
    for (int day = 0; day < WeekPage::kDays; ++day) {
        const auto at = static_cast<std::size_t>(day);
        const QDate date = page.dateOf(day);
        if (!open[at] || !diary.year().contains(date))
            continue;
        // Dereferenced unchecked: a date of the year is taken to have a row.
        const int row = *diary.layout().rowOf(date);
        const WeekPage::Day& d = page.days[at];
        const WeekPage::Day* was = loaded ? &loaded->days[at] : nullptr;
        for (int period = 1; period <= kPeriods; ++period) {
            const auto p = static_cast<std::size_t>(period - 1);
            writeChanged(book, row, period_subject(period), d.subjects[p], was ? &was->subjects[p] : nullptr);
            writeChanged(book, row, period_content(period), d.contents[p], was ? &was->contents[p] : nullptr);
        }
    }
    diary::writeWeekNotesIn(book, page.monday, page.notes, loaded ? &loaded->notes : nullptr);
    // All fields and the week notes go out in this one save.
    book.save_diary_book();
    book.close_diary_book();
    // Only reached once the save and close returned. `nullptr` as loaded makes every open field
    // reported, changed or not.
    if (const std::shared_ptr<diary::Journal>& journal = diary.journal()) {
        eachOpenField(diary, page, nullptr, open, [&](QDate date, int column, const QString& text, const QString*) {
            journal->stored(date, column, text);
        });
        journal->storedWeekNotes(page.monday, page.notes);
    }
}

void noteUnsaved(const diary::Diary& diary, const WeekPage& shown, const WeekPage& loaded,
                 const std::array<bool, WeekPage::kDays>& open)
{
    const std::shared_ptr<diary::Journal>& journal = diary.journal();
    // Loaded texts of another week belong to other dates, so nothing is noted.
    if (!journal || loaded.monday != shown.monday)
        return;
    eachOpenField(diary, shown, &loaded, open, [&](QDate date, int column, const QString& text, const QString* was) {
        // `was` is never null here, since `&loaded` is passed.
        journal->note({date, column, text, *was});
    });
    journal->noteWeekNotes(shown.monday, shown.notes, loaded.notes);
}

} // namespace corvelle::plan
