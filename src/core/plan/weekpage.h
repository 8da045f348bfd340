#pragma once

// The 週案 as one page: Monday to Saturday of a week of the diary, each period's subject and
// lesson content, the week's fields (めあて, 反省, 所見・連絡), and what the plan says of each
// day, read in one access and stored in one.
//
// A day is written only when it is open: a day of the year (not the rows after its last day)
// that is a school day by the plan's rule (not a national holiday or a 休業日 unless an 授業日
// covers it). A closed day is shown as it is and never written.

#include "core/diary/diary.h"
#include "core/diary/weekfields.h"
#include "core/plan/timetable.h"

#include <QDate>
#include <QString>

#include <array>
#include <optional>

namespace corvelle::plan {

struct WeekPage {
    static constexpr int kDays = 6; // Monday (0) .. Saturday (5)
    struct Day {
        diary::PeriodTexts subjects;
        diary::PeriodTexts contents;
        friend bool operator==(const Day&, const Day&) = default;
    };

    QDate monday;
    std::array<Day, kDays> days;
    diary::WeekNotes notes;

    QDate dateOf(int day) const { return monday.addDays(day); }
    friend bool operator==(const WeekPage&, const WeekPage&) = default;
};

struct LoadedWeekPage {
    WeekPage page;
    YearPlan plan;              // empty when the workbook has no plan, or one that does not read
    std::optional<QString> planFault; // why the plan did not read (Japanese), if it did not
    std::array<bool, WeekPage::kDays> open{};
};

// Whether a day of the page takes input: see above.
bool isOpenDay(QDate date, const YearPlan& plan, const diary::SchoolYear& year);

// The page of the week of `anyDay` (the diary's week, Sunday to Saturday: its Monday to
// Saturday). Days without a row stay empty. One access, read only. Throws store::StoreError.
LoadedWeekPage readWeekPage(const diary::Diary& diary, QDate anyDay);

// Stores the open days of `page` (of the week readWeekPage gave `open` for) and its week fields
// in one access and one save; with `loaded`, a text still equal to the loaded one is not written.
// Throws store::StoreError.
void writeWeekPage(const diary::Diary& diary, const WeekPage& page, const std::array<bool, WeekPage::kDays>& open,
                   const WeekPage* loaded = nullptr);

// The open days' texts and the week's fields as the page shows them, beside what it loaded: noted
// in the diary's recovery journal, if it keeps one.
void noteUnsaved(const diary::Diary& diary, const WeekPage& shown, const WeekPage& loaded,
                 const std::array<bool, WeekPage::kDays>& open);

} // namespace corvelle::plan
