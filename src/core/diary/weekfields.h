#pragma once

// The week's own fields of the 週案: めあて (the week's aims, written before), 反省 (the reflection,
// written after) and 所見・連絡 (remarks and messages). They live on the worksheet 「週」 of the
// year's workbook beside the diary's sheet1, one row a week:
//
//   row 1: 週の初め,めあて,反省,連絡
//   then:  the week's Monday (a date cell), the three texts
//
// A sheet a teacher made in a spreadsheet the same way reads too, with the Monday as a date cell
// or as a text 2026/06/15 or 2026-06-15; a row dated another day of the week counts for its week.
// A write changes only the cells of its own week's row (adding the row after the last week's
// when the week has none, whatever its date: rows are never moved): every other row and cell of
// the sheet comes through as it was, and sheet1 is never written. Weeks are found by their date,
// never by their place.

#include "core/diary/diary.h"

#include <QDate>
#include <QString>

namespace corvelle::diary {

inline const QString kWeekSheet = QStringLiteral("週");

struct WeekNotes {
    QString aims;       // めあて
    QString reflection; // 反省
    QString notes;      // 所見・連絡
    bool operator==(const WeekNotes&) const = default;
};

// The key of the week's row: monday_of(anyDay), a Sunday belonging to the Monday after it.
QDate weekKey(QDate anyDay);

// The week's fields, empty when the sheet or the week's row is missing. One access, read only.
// Throws store::StoreError.
WeekNotes readWeekNotes(const Diary& diary, QDate anyDay);

// Stores the week's fields in one access and one save. With `loaded` (the texts the window
// loaded) a field still equal to it is not written, whatever the sheet holds now; when nothing is
// to be written the workbook stays the very file it was. The texts are then no longer unsaved in
// the diary's recovery journal. Throws store::StoreError.
void writeWeekNotes(const Diary& diary, QDate anyDay, const WeekNotes& notes,
                    const WeekNotes* loaded = nullptr);

// Within an access the caller opened (for a store of the week together with its days): the week's
// fields, and their write by the rule above, without the save. writeWeekNotesIn returns whether
// it changed the sheet.
WeekNotes readWeekNotesIn(store::DiaryBook& book, QDate anyDay);
bool writeWeekNotesIn(store::DiaryBook& book, QDate anyDay, const WeekNotes& notes, const WeekNotes* loaded = nullptr);

// Within an access the caller opened: every week row of the sheet, by Monday, in the sheet's
// order, which need not be the weeks' (the first row of a week counts; rows without a readable
// date are skipped). Reads only.
struct DatedWeekNotes {
    QDate monday;
    WeekNotes notes;
};
QList<DatedWeekNotes> readAllWeekNotes(store::DiaryBook& book);

} // namespace corvelle::diary
