/*
 * Handles the year files of a diary folder. It reads which school year a workbook holds, lays out
 * a new diary's headings, dates and column widths, lists the parked data-YYYY.xls years, and moves
 * a year into data.xls. switchYear first writes a flushed note, then renames data.xls to its own
 * year's name, then renames the target's file to data.xls, and removes the note only after both
 * renames are flushed. finishCutShortSwitch reads that note at start to complete or roll back a
 * switch cut off between the renames. Every rename goes through renameNoReplace, so no existing
 * file is overwritten.
 */
#include "core/diary/yearfiles.h"

#include "core/platform/platform.h"
#include "core/store/lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>

#include <cerrno>
#include <cstdio>

namespace corvelle::diary {

namespace {

// The fixed name of the workbook in use, which every switch renames from and to.
const QString kInUse = QStringLiteral("data.xls");

// Column widths of a new diary, in 1/256 of a digit's width: date, schedule, weekday, seven
// subjects, seven contents, impressions, attendance.
constexpr int kDateWidth = 11 * 256;
constexpr int kScheduleWidth = 20 * 256;
constexpr int kWeekdayWidth = 5 * 256;
constexpr int kSubjectWidth = 8 * 256;
constexpr int kContentWidth = 16 * 256;
// 32 * 256 makes the impressions column 32 digits wide, twice a content column.
constexpr int kImpressionsWidth = 32 * 256;
constexpr int kAttendanceWidth = 12 * 256;

// Wraps a file name in Japanese corner brackets for the messages shown to the teacher.
QString quoted(const QString& name) { return QStringLiteral("「") + name + QStringLiteral("」"); }

// Every refusal is a WriteFailed StoreError whose text adds that data.xls is unchanged; it is
// raised only where no rename has happened or the one that did was undone.
[[noreturn]] void refuse(const QString& text, const std::string& detail)
{
    throw store::StoreError(store::StoreError::Kind::WriteFailed,
                            text + QStringLiteral("\ndata.xls は元のままです。"), detail);
}

// Renames without ever replacing an existing file. Gives errno, 0 on success.
int renameNoReplace(const QString& from, const QString& to) { return platform::renameNoReplace(from, to); }

void syncFolder(const QString& folder) { platform::syncFolder(folder); }

QString errorText(int error) { return platform::errorText(error); }

// The leading dot keeps it out of the data-*.xls listing and the year pattern.
const QString kSwitchNote = QStringLiteral(".data.xls.year-switch");

// Writes the note of a switch and flushes it and the folder to disk. Gives errno, 0 on success.
int writeSwitchNote(const QString& folder, int from, int to)
{
    const QString path = QDir(folder).filePath(kSwitchNote);
    // ASCII text with the two years in decimal, e.g. from 2025 to 2026 gives "Corvelle year
    // switch\nfrom 2025\nto 2026\n"; readSwitchNote accepts only this exact shape.
    const QByteArray text = QStringLiteral("Corvelle year switch\nfrom %1\nto %2\n").arg(from).arg(to).toLatin1();
    // Never through a link at its name (the note would go into the file it points to), never
    // waiting on a FIFO or writing into a device.
    int error = 0;
    platform::File note = platform::createOrTruncate(path, 0644, error);
    // createOrTruncate reports its failure through error, and nothing is written then.
    if (error != 0)
        return error;
    error = note.writeAll(text);
    if (error == 0)
        error = note.sync();
    note.close();
    // A note that could not be fully written and flushed is removed, so no partial note is left
    // for the next start, and the caller refuses before any rename.
    if (error != 0) {
        platform::removeFile(path);
        return error;
    }
    // Flushing the folder makes the note's directory entry durable before the renames begin.
    syncFolder(folder);
    return 0;
}

void removeSwitchNote(const QString& folder)
{
    // The folder is flushed only when a note was actually removed.
    if (QFile::remove(QDir(folder).filePath(kSwitchNote)))
        syncFolder(folder);
}

// The years of a note: from, to. Nothing for a note that is not one (cut short while written).
std::optional<std::pair<int, int>> readSwitchNote(const QString& folder)
{
    QFile file(QDir(folder).filePath(kSwitchNote));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Anchored at both ends with four digits per year, so a note cut short while written does not
    // match; reading at most 256 bytes bounds what a stray large file costs.
    static const QRegularExpression pattern(QStringLiteral(R"(^Corvelle year switch\nfrom (\d{4})\nto (\d{4})\n$)"));
    const auto match = pattern.match(QString::fromLatin1(file.read(256)));
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toInt(), match.captured(2).toInt());
}

// Also counts a dangling symbolic link, which QFileInfo::exists reports as absent because it
// follows links, yet its name is still taken.
bool present(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

} // namespace

// E.g. 2025 gives data-2025.xls.
QString yearFileName(int startYear) { return QStringLiteral("data-%1.xls").arg(startYear); }

SchoolYear yearOf(store::DiaryBook& book)
{
    // Row 2 is the first row under the headings; its date decides the year.
    const std::optional<QDate> date = book.read_date(2, column::kDate);
    if (!date || !date->isValid())
        return SchoolYear::legacy();
    const SchoolYear year = SchoolYear::containing(*date);
    // A date outside the supported start years counts as no date.
    if (year.startYear() < SchoolYear::kEarliestStartYear || year.startYear() > SchoolYear::kLatestStartYear)
        return SchoolYear::legacy();
    return year;
}

SchoolYear readYear(const store::DiaryStore& store)
{
    // Opens, reads and closes without saving.
    store::DiaryBook book = store::open_diary_book(store);
    const SchoolYear year = yearOf(book);
    book.close_diary_book();
    return year;
}

void layOutNewDiary(store::DiaryBook& book, const SchoolYear& year)
{
    // The three headings go to kDate and the two columns after it, so schedule and weekday must
    // follow the date column.
    static const char16_t* const kHeadings[] = {u"日付", u"今日の予定", u"曜日"};
    static const char16_t* const kWeekdays[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    for (int c = 0; c < 3; ++c)
        book.write_heading(1, column::kDate + c, QString::fromUtf16(kHeadings[c]));
    for (int period = 1; period <= column::kPeriods; ++period) {
        book.write_heading(1, column::period_subject(period), QStringLiteral("時間%1").arg(period));
        book.write_heading(1, column::period_content(period), QStringLiteral("内容%1").arg(period));
    }
    book.write_heading(1, column::kImpressions, QStringLiteral("感想"));
    book.write_heading(1, column::kAttendance, QStringLiteral("出欠"));

    const RowLayout layout(year);
    // Each day from the year's first through RowLayout's last laid-out day gets its row; rowOf is
    // dereferenced unchecked, so each date in this range must have a row.
    for (QDate date = year.first(); date <= layout.lastLaidOut(); date = date.addDays(1)) {
        const int row = *layout.rowOf(date);
        book.write_date(row, column::kDate, date);
        // As the table starts with 日, the index weekday_of(date) - 1 takes a weekday_of of 1 to be
        // Sunday.
        book.write_cell(row, column::kWeekday, QString::fromUtf16(kWeekdays[weekday_of(date) - 1]));
    }

    book.set_column_width(column::kDate, kDateWidth);
    book.set_column_width(column::kSchedule, kScheduleWidth);
    book.set_column_width(column::kWeekday, kWeekdayWidth);
    for (int period = 1; period <= column::kPeriods; ++period) {
        book.set_column_width(column::period_subject(period), kSubjectWidth);
        book.set_column_width(column::period_content(period), kContentWidth);
    }
    book.set_column_width(column::kImpressions, kImpressionsWidth);
    book.set_column_width(column::kAttendance, kAttendanceWidth);
}

void createDiaryIfMissing(const store::DiaryStore& store, const SchoolYear& year)
{
    // The lambda lays out only the fresh workbook that createIfMissing hands it.
    store.createIfMissing([&](store::DiaryBook& book) { layOutNewDiary(book, year); });
}

QList<int> parkedYears(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^data-(\\d{4})\\.xls$"));
    QList<int> years;
    // QDir::System also lists special entries such as FIFOs and device files; the regex then drops
    // names the wildcard lets through, such as data-old.xls or data-12345.xls.
    const QStringList names = QDir(folder).entryList({QStringLiteral("data-*.xls")}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        const auto match = pattern.match(name);
        if (match.hasMatch())
            years << match.captured(1).toInt();
    }
    // Sorted ascending, so years come out in calendar order whatever the directory order.
    std::sort(years.begin(), years.end());
    return years;
}

QString switchNoteName() { return kSwitchNote; }

void switchYear(const QString& folder, const SchoolYear& current, int target, const std::function<void()>& betweenRenames)
{
    const QDir dir(folder);
    const QString inUse = dir.filePath(kInUse);
    const QString targetName = yearFileName(target);
    const QString targetPath = dir.filePath(targetName);
    const store::DiaryStore inUseStore(folder);
    const store::DiaryStore targetStore(folder, targetName);
    // Renaming data.xls writes it: the spreadsheet lock is in place first.
    store::settleOfficeLock(inUse);

    // With no data.xls, current is ignored: the target's file, if any, is renamed in, otherwise a
    // new diary of the target year is laid out as data.xls.
    if (!inUseStore.exists()) {
        // Nothing in use yet: the chosen year becomes data.xls, made afresh or taken from beside.
        if (!targetStore.exists()) {
            createDiaryIfMissing(inUseStore, SchoolYear::starting(target));
            return;
        }
        if (const int error = renameNoReplace(targetPath, inUse))
            refuse(QStringLiteral("%1 を data.xls にできませんでした（%2）。").arg(quoted(targetName), errorText(error)),
                   "rename to data.xls failed");
        syncFolder(folder);
        return;
    }
    // Switching to the year already in use changes nothing, not even the note.
    if (current.startYear() == target)
        return;

    const QString parkedName = yearFileName(current.startYear());
    const QString parked = dir.filePath(parkedName);
    // The parked name must be free before anything is written, since a file there would make two
    // files of one year and the first rename would fail on it after the note was written.
    if (QFileInfo::exists(parked) || QFileInfo(parked).isSymLink())
        refuse(QStringLiteral("data.xls（%1）を %2 という名前で残そうとしましたが、その名前のファイルがすでにあります。\n"
                              "同じ年度のファイルが2つにならないよう、切り替えをやめました。どちらかのファイルの名前を変えてから、もう一度お試しください。")
                   .arg(current.caption(), quoted(parkedName)),
               "the parked year's name is taken");

    // An existing target file must hold the target year by its row-2 date; one that reads as
    // another year, the legacy year included for a file without a date, is refused rather than
    // taken in.
    if (targetStore.exists()) {
        const SchoolYear held = readYear(targetStore);
        if (held.startYear() != target)
            refuse(QStringLiteral("%1 には %2 の日記が入っているため、%3 として使えません。").arg(quoted(targetName), held.caption(),
                                                                                         SchoolYear::starting(target).caption()),
                   "the year file holds another year");
    } else {
        // A missing target is created before the note, so both files exist when the renames run.
        createDiaryIfMissing(targetStore, SchoolYear::starting(target));
    }

    // From here until the last removeSwitchNote, a kill leaves a note on disk for
    // finishCutShortSwitch.
    if (const int error = writeSwitchNote(folder, current.startYear(), target))
        refuse(QStringLiteral("年度の切り替えの準備ができませんでした（%1）。\nフォルダーに書き込めるか、ディスクに空きがあるか確かめてください。")
                   .arg(errorText(error)),
               "writing the switch's note failed");
    // First rename: data.xls goes to its own year's name; on failure nothing moved, so the note
    // goes and the switch is refused.
    if (const int error = renameNoReplace(inUse, parked)) {
        removeSwitchNote(folder);
        refuse(QStringLiteral("data.xls を %1 に名前を変えられませんでした（%2）。\nフォルダーに書き込めるか確かめてください。")
                   .arg(quoted(parkedName), errorText(error)),
               "parking data.xls failed");
    }
    if (betweenRenames)
        betweenRenames();
    // Second rename; until it succeeds there is no data.xls and only the note tells which year
    // belongs there.
    if (const int error = renameNoReplace(targetPath, inUse)) {
        // Put data.xls back; it cannot have been taken meanwhile, since we just moved it away.
        if (renameNoReplace(parked, inUse) != 0)
            throw store::StoreError(store::StoreError::Kind::WriteFailed,
                                    QStringLiteral("年度を切り替えられず、元にも戻せませんでした（%1）。\n"
                                                   "これまでの日記は %2 に、%3 の日記は %4 にあります。Corvelle を終了してから、"
                                                   "%2 の名前を data.xls に戻してください。")
                                        .arg(errorText(error), quoted(parkedName), SchoolYear::starting(target).caption(),
                                             quoted(targetName)),
                                    "switch and undo both failed");
        // The undo put data.xls back under its name, so the note is no longer needed.
        removeSwitchNote(folder);
        refuse(QStringLiteral("%1 を data.xls にできませんでした（%2）。").arg(quoted(targetName), errorText(error)),
               "taking the year's file failed");
    }
    // Both renames are flushed before the note goes, so the note never disappears while a rename
    // could still be lost.
    syncFolder(folder);
    removeSwitchNote(folder);
}

QString finishCutShortSwitch(const QString& folder, int yearToMake)
{
    const QDir dir(folder);
    const QString inUse = dir.filePath(kInUse);
    const auto note = readSwitchNote(folder);
    // With data.xls present any note is stale; the existence check also removes a note that fails
    // to parse, which readSwitchNote reports as none.
    if (present(inUse)) {
        // The switch had not begun its renames, or had done both: nothing is missing.
        if (note || QFileInfo::exists(dir.filePath(kSwitchNote)))
            removeSwitchNote(folder);
        return {};
    }
    // take renames one year's file to data.xls or throws; a failed rename leaves the folder
    // unchanged.
    auto take = [&](const QString& name) {
        // Renaming a year's file to data.xls writes it: the spreadsheet lock is in place first.
        store::settleOfficeLock(inUse);
        if (const int error = renameNoReplace(dir.filePath(name), inUse))
            throw store::StoreError(store::StoreError::Kind::WriteFailed,
                                    QStringLiteral("data.xls がなく、%1 を data.xls に戻そうとしましたが、できませんでした（%2）。\n"
                                                   "新しい日記は作っていません。Corvelle を終了してから、%1 の名前を data.xls に変えてください。")
                                        .arg(quoted(name), errorText(error)),
                                    "taking a year's file back failed");
        syncFolder(folder);
    };
    if (note) {
        const auto [from, to] = *note;
        const SchoolYear fromYear = SchoolYear::starting(from);
        const SchoolYear toYear = SchoolYear::starting(to);
        QString told;
        // Completing comes first: the target's file still under its own name means the second
        // rename never ran. E.g. a note from 2025 to 2026 with data-2026.xls present makes that
        // file data.xls and leaves data-2025.xls parked.
        if (present(dir.filePath(yearFileName(to)))) {
            take(yearFileName(to));
            told = QStringLiteral("前回、%1 から %2 への年度の切り替えが途中で止まっていました。\n"
                                  "切り替えを最後まで行い、%2 の日記を開きます。%1 の日記は %3 として同じフォルダーにあります。")
                       .arg(fromYear.caption(), toYear.caption(), quoted(yearFileName(from)));
        } else if (present(dir.filePath(yearFileName(from)))) {
            take(yearFileName(from));
            told = QStringLiteral("前回、%1 から %2 への年度の切り替えが途中で止まっていました。\n"
                                  "%2 の日記が見つからないため切り替えを取り消し、元の %1 の日記を開きます。")
                       .arg(fromYear.caption(), toYear.caption());
        }
        // The note goes even when neither file was found; the code then falls through to the
        // fallback below.
        removeSwitchNote(folder);
        if (!told.isEmpty())
            return told;
    }
    // No note (a switch of an earlier version, or one whose note was lost): a year file of
    // the year a new diary would be made for is the teacher's diary, not a reason for a new one.
    const QString name = yearFileName(yearToMake);
    // E.g. yearToMake 2026 with data-2026.xls present: that file becomes data.xls instead of a
    // new, empty diary being made.
    const bool found = present(dir.filePath(name));
    if (found)
        take(name);
    // A note cut short while it was written tells nothing.
    if (QFileInfo::exists(dir.filePath(kSwitchNote)))
        removeSwitchNote(folder);
    // An empty return tells the caller nothing was done, so it may go on to make a new diary.
    if (!found)
        return {};
    return QStringLiteral("data.xls が見つからず、%1 の日記が %2 として残っていました（年度の切り替えが途中で止まったものと思われます）。\n"
                          "新しい日記は作らず、%2 を data.xls に戻して開きます。")
        .arg(SchoolYear::starting(yearToMake).caption(), quoted(name));
}

} // namespace corvelle::diary
