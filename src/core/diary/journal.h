#pragma once

// The recovery journal: texts typed into the windows that are not yet stored in data.xls, kept
// in a small hidden file beside it (`.data.xls.recovery` for data.xls), so that a crash, a kill
// or a power cut loses at most the last second of typing.
//
// The windows note a box's text when the teacher's typing pauses and when the focus leaves the
// box; a field whose text is again the one loaded has nothing unsaved. A successful store clears
// the fields it stored, and when nothing unsaved is left the file is removed; a clean exit
// removes it too. A journal found at start therefore means the previous run died.
//
// The week's own fields (めあて, 反省, 所見・連絡 of the 「週」 sheet, weekfields.h) are kept the same
// way, dated by the week's Monday.
//
// The file is a list of lines, each a record with its own checksum: a text noted (date, column,
// the box's text and the text the box had loaded) or a field stored; a week's field has records
// of its own kind, which a reader that does not know them skips as damaged. Records are appended and
// made durable (fdatasync) by a writer thread, at most about once a second, so that noting
// costs the typing thread only a copy under a lock. Reading gives every whole record and counts
// every line that is none (a record cut short by a crash, a flipped bit), never failing: a journal
// with such a line is kept whole in backup/ at start, so that no typed text goes without a word.
//
// The file is never written through a link: a link at its name is removed and the journal made
// anew as a file of its own. A file grown large is compacted into a new one written beside it
// (core/store/outputfile.h), which replaces it only once whole; a compaction that fails (a full disk)
// leaves the old file, which the writer goes on appending to.

#include "core/diary/entries.h"
#include "core/store/outputfile.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace corvelle::store {
class DiaryStore;
}

namespace corvelle::diary {

class Diary;
struct WeekNotes;

// The week's fields in a journal entry, in place of a column: below every column of sheet1, so
// that no cell of a day is ever taken for one. Their entries are dated by the week's Monday.
namespace weekfield {
inline constexpr int kAims = -1;       // めあて
inline constexpr int kReflection = -2; // 反省
inline constexpr int kNotes = -3;      // 所見・連絡
constexpr bool isWeekField(int column) { return column >= kNotes && column <= kAims; }
} // namespace weekfield

// One field's unsaved text.
struct JournalEntry {
    QDate date;
    int column = 0; // the column of data.xls (see column:: in schoolyear.h), or a weekfield::
    QString text;   // what the box holds
    QString loaded; // what the box held when it was loaded or last stored

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// The field's name as the windows label it: 今日の予定, 時間1–7, 内容1–7, 感想, 出欠, and the 週案
// view's めあて, 反省, 所見・連絡.
QString fieldName(int column);

class Journal {
public:
    // The journal of a diary file: `.<file name>.recovery` beside it.
    static QString pathFor(const store::DiaryStore& store);

    // Starts empty; the file is made with the first unsaved text. `compactionFaults`, for tests,
    // make the writing of a compacted journal fail.
    explicit Journal(QString path, store::OutputFaults compactionFaults = {});
    // Writes what was noted and stops the writer; the file stays (the program did not end
    // cleanly, or a test looks at it).
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const QString& path() const { return m_path; }

    // A box's text: unsaved unless it equals `loaded`.
    void note(const JournalEntry& entry);
    void noteDay(QDate date, const DayEntry& shown, const DayEntry& loaded);
    void noteWeek(const WeekEntry& shown, const WeekEntry& loaded);
    void noteMonth(const MonthEntry& shown, const MonthEntry& loaded);
    // The week fields of the week of `anyDay`.
    void noteWeekNotes(QDate anyDay, const WeekNotes& shown, const WeekNotes& loaded);

    // The field now holds `text` in data.xls: a noted text equal to it is no longer unsaved.
    void stored(QDate date, int column, const QString& text);
    void storedDay(QDate date, const DayEntry& entry);
    void storedWeek(const WeekEntry& week);
    void storedMonth(const MonthEntry& month);
    void storedWeekNotes(QDate anyDay, const WeekNotes& notes);

    // The unsaved texts, in the order they were first noted.
    QList<JournalEntry> unsaved() const;
    // Waits until everything noted so far is in the file (or the file is removed).
    void flush();
    // A clean exit: the writer stops and the file is removed.
    void finish();

    // Every whole record of a journal file, replayed: the texts it holds unsaved. Every line
    // that is not empty is either one of `records` or one of `damaged` (a cut or changed record,
    // a text that is not UTF-8, a kind of record this reader does not know); what lies beyond the
    // reading limit counts as one more damaged. A missing file, or one that is no regular file
    // (a FIFO, a device), holds nothing and never blocks.
    struct Contents {
        QList<JournalEntry> entries;
        int records = 0; // texts noted and fields stored, read whole
        int damaged = 0;
    };
    static Contents read(const QString& path);
    // The same from the file's bytes.
    static Contents parse(QByteArrayView bytes);

private:
    struct Writer;
    QString m_path;
    std::unique_ptr<Writer> d;
};

// Puts journal entries into the diary, in one access that saves once: an entry is written only
// where the diary still holds the text its box had loaded (or already holds the entry's text);
// anything else is a conflict and is left as it is. A week's field goes into its week's row of
// the 「週」 sheet by the same rule; a week with no day in the year is outside. Throws
// store::StoreError.
struct RestoreOutcome {
    QList<JournalEntry> restored;
    QList<JournalEntry> conflicts; // the diary holds something else now
    QList<JournalEntry> outside;   // a date with no row in the diary's year
};
RestoreOutcome restoreEntries(const Diary& diary, const QList<JournalEntry>& entries);

// Whether the entry's field belongs to `year`: its day, or for a week's field a week the 週案
// view may show in it (one that touches the year, from its Sunday to the Sunday after).
bool belongsTo(const JournalEntry& entry, const SchoolYear& year);

// Where an entry's text belongs, for the teacher: "6月12日（水） 内容2", or for a week's field
// "6月15日（月）の週 めあて".
QString placeOf(const JournalEntry& entry);
// The same, led by the entry's own school year when it does not belong to `year`:
// "2003年度 4月30日（水） 今日の予定".
QString placeOf(const JournalEntry& entry, const SchoolYear& year);
// What the entry changes in the text its box had loaded, on one line for a list: the changed
// part in 【】 with a few characters around it, "…晴れた。【追加：午後は雨】", "【削除：宿題】…",
// "…の【変更：復習→練習】…"; the start of the text when the box was empty. Line ends show as
// （改行）. At most some sixty characters.
QString changeOf(const JournalEntry& entry);
// The entries as text for the teacher: date, field, then the text, for each.
QString describeEntries(const QList<JournalEntry>& entries);
// Keeps the entries once as backup/recovery-YYYYMMDD-HHMMSS.txt in `folder` (UTF-8, from
// describeEntries), with the permissions of the folder's data.xls (only this user's when it has
// none). Gives the file's path, or nothing when it could not be written.
QString keepRecoveryCopy(const QString& folder, const QList<JournalEntry>& entries, const QDateTime& now);
// Keeps the journal file itself, as it is, as backup/recovery-YYYYMMDD-HHMMSS.journal in `folder`
// (readable by its owner only, like the journal): for a journal that could not be read whole.
// Gives the copy's path, or nothing when it could not be made.
QString keepDamagedJournal(const QString& folder, const QString& journal, const QDateTime& now);

} // namespace corvelle::diary
