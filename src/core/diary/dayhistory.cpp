/*
 * Finds the daily backup copies of a year's workbook in which one day reads differently from what
 * the window shows, and compares days field by field. fieldsOf lists a day's fields in the day
 * window's order, paired with pointers into the entry; differingFields and fieldText both walk
 * that list. backupsOfDay scans the backup folder and keeps only names that backupPath would give
 * for this year and a parsed date. It opens each kept copy as its own Diary to read the day and
 * sorts the differing copies newest first.
 */
#include "core/diary/dayhistory.h"

#include "core/diary/diary.h"
#include "core/diary/search.h"
#include "core/store/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace corvelle::diary {

namespace {

// The fields in the day window's order, with their names.
QList<std::pair<Field, const QString*>> fieldsOf(const DayEntry& day)
{
    // The pointers point into `day`, so the list is only good while that entry lives; it holds 17
    // fields: schedule, then subject and content for each of the 7 periods, impressions,
    // attendance.
    QList<std::pair<Field, const QString*>> fields{{Field::Schedule, &day.schedule}};
    for (int period = 1; period <= column::kPeriods; ++period) {
        fields.push_back({subjectField(period), &day.subjects[static_cast<std::size_t>(period - 1)]});
        fields.push_back({contentField(period), &day.contents[static_cast<std::size_t>(period - 1)]});
    }
    fields.push_back({Field::Impressions, &day.impressions});
    fields.push_back({Field::Attendance, &day.attendance});
    return fields;
}

} // namespace

QStringList differingFields(const DayEntry& a, const DayEntry& b)
{
    // Both lists come from fieldsOf, so index i names the same field in each.
    const auto x = fieldsOf(a), y = fieldsOf(b);
    QStringList names;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (*x[i].second != *y[i].second)
            names << fieldLabel(x[i].first);
    return names;
}

QString fieldText(const DayEntry& day, const QString& name)
{
    for (const auto& [field, text] : fieldsOf(day))
        if (fieldLabel(field) == name)
            return *text;
    // An unknown name gives the same empty text as an empty field.
    return {};
}

QList<DayBackup> backupsOfDay(const store::DiaryStore& store, const SchoolYear& year, QDate date, const DayEntry& shown)
{
    QList<DayBackup> found;
    // A store kept in memory has no folder and so no copies; a date outside the year returns
    // before any copy is read, since readDay would throw for it.
    if (store.folder().isEmpty() || !year.contains(date))
        return found;
    const QString folder = store::backupFolder(store.path());
    static const QRegularExpression dated(QStringLiteral("-([0-9]{8})\\.xls$"));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.xls")}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = dated.match(name);
        if (!m.hasMatch())
            continue;
        // The pattern accepts any eight digits, so a name ending -20240231.xls matches but gives
        // an invalid date and is skipped below.
        const QDate copied = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
        // Only the copies this workbook makes of this year, under exactly their name.
        if (!copied.isValid()
            || QFileInfo(store::backupPath(store.path(), year.startYear(), copied)).fileName() != name)
            continue;
        try {
            // Opened as a Diary of the same year, so readDay finds the day on the row this year's
            // layout gives.
            const Diary copy(store::DiaryStore(folder, name), year);
            DayEntry day = copy.readDay(date);
            if (day != shown)
                found.push_back({copied, QDir(folder).filePath(name), std::move(day)});
        } catch (const store::StoreError&) {
            // A copy that does not read has nothing to offer.
        }
    }
    // Descending by the date in the name; since a name must equal backupPath exactly, there is at
    // most one copy per date.
    std::sort(found.begin(), found.end(), [](const DayBackup& a, const DayBackup& b) { return a.copied > b.copied; });
    return found;
}

} // namespace corvelle::diary
