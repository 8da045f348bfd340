#include "core/plan/schooldays.h"

#include "core/plan/planstore.h"
#include "core/plan/sheets.h"

#include <QHash>

#include <algorithm>

namespace corvelle::plan {

namespace {

// A range longer than a year is no school year's entry; it is shown for a year at most.
constexpr qint64 kLongest = 366;

// Keyed by the workbook's path.
QHash<QString, SchoolDayNotes>& notesCache()
{
    static QHash<QString, SchoolDayNotes> cache;
    return cache;
}

} // namespace

SchoolDayNotes schoolDayNotes(const SchoolCalendar& calendar)
{
    SchoolDayNotes notes;
    for (const CalendarEntry& entry : calendar.entries) {
        const bool closed = entry.kind == EntryKind::Closed;
        const bool namedByKind = closed || entry.kind == EntryKind::Event || entry.kind == EntryKind::Short;
        if (entry.text.isEmpty() && !namedByKind)
            continue;
        const QString text = entry.text.isEmpty() ? kindName(entry.kind) : entry.text;
        const QDate last = std::min(entry.last, entry.first.addDays(kLongest));
        for (QDate day = entry.first; day.isValid() && day <= last; day = day.addDays(1)) {
            SchoolDayNote& note = notes[day];
            note.closed = note.closed || closed;
            if (!note.text.split(QStringLiteral("・")).contains(text))
                note.text = note.text.isEmpty() ? text : note.text + QStringLiteral("・") + text;
        }
    }
    return notes;
}

SchoolDayNotes schoolDayNotes(const YearPlan& plan)
{
    SchoolDayNotes notes = schoolDayNotes(plan.calendar);
    for (const PatternChoice& choice : plan.timetables.choices) {
        const QDate last = std::min(choice.last, choice.first.addDays(kLongest));
        for (QDate day = choice.first; day.isValid() && day <= last; day = day.addDays(1)) {
            // The narrowest choice of a day wins, as when the day is planned.
            const QString& runs = plan.timetables.timetableFor(day).name;
            if (!runs.isEmpty())
                notes[day].pattern = runs;
        }
    }
    return notes;
}

const SchoolDayNotes& schoolDaysOf(const diary::Diary& diary)
{
    const QString key = diary.store().path();
    auto it = notesCache().find(key);
    if (it == notesCache().end()) {
        SchoolDayNotes notes;
        try {
            notes = schoolDayNotes(loadPlan(diary.store()));
        } catch (const store::StoreError&) {
            // The windows' own loads tell the teacher of a workbook that does not read; it is
            // read again next time.
            static const SchoolDayNotes none;
            return none;
        } catch (const TableError&) {
            // The plan windows tell of a sheet that does not read.
        }
        it = notesCache().insert(key, notes);
    }
    return *it;
}

const SchoolDayNotes& knownSchoolDays(const diary::Diary& diary)
{
    static const SchoolDayNotes none;
    const auto it = notesCache().constFind(diary.store().path());
    return it == notesCache().constEnd() ? none : *it;
}

void rememberSchoolDays(const diary::Diary& diary, const YearPlan& plan)
{
    notesCache().insert(diary.store().path(), schoolDayNotes(plan));
}

void forgetSchoolDays() { notesCache().clear(); }

} // namespace corvelle::plan
