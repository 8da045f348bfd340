/*
 * Writes the school calendar's events and days off as an iCalendar document, using libical to
 * build and serialise it. Each entry that qualifies becomes one all-day VEVENT with a stable UID,
 * its dates, a summary and a category, all added to one VCALENDAR that the Component pointer frees
 * when done. The UID is a hash of the entry's fields, so exporting the same calendar twice gives
 * the same UIDs. Equal entries get a count suffix so that each UID stays unique within one export.
 */
#include "plan/ical.h"

#include <QCryptographicHash>
#include <QHash>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace corvelle::plan {

namespace {

// Frees the whole VCALENDAR tree, which also frees every VEVENT added to it.
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype dayOf(QDate date)
{
    // Starting from libical's null date gives a date-only value, so DTSTART and DTEND are written
    // as whole days without a time of day.
    icaltimetype t = icaltime_null_date();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// The same entry gives the same UID in every export; two equal entries are told apart by their
// order.
QByteArray uidOf(const CalendarEntry& e, int repeat)
{
    // The unit separator between fields keeps, for example, a text "ab" on one date apart from "a"
    // with "b" moved elsewhere, unless a field itself holds that character.
    const QString fields = QStringList{e.first.toString(Qt::ISODate), e.last.toString(Qt::ISODate),
                                       kindName(e.kind), e.text}
                               .join(u'\x1f');
    // The first 32 hex digits of the SHA-256 hash, that is 128 bits of it, form the UID's base.
    QByteArray uid = QCryptographicHash::hash(fields.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The first of several equal entries gets no suffix, the second "-2", the third "-3".
    if (repeat > 0)
        uid += '-' + QByteArray::number(repeat + 1);
    return uid + "@corvelle";
}

// A TEXT value (RFC 5545) holds no control character but the TAB and the line feed (which
// libical writes as \n): the others are left out.
QString textValue(const QString& text)
{
    QString value;
    value.reserve(text.size());
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control || c == u'\t' || c == u'\n')
            value += c;
    return value;
}

} // namespace

QByteArray calendarIcs(const SchoolCalendar& calendar, const QDateTime& stamp)
{
    Component cal(icalcomponent_new_vcalendar());
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Corvelle//School calendar//JA"));
    icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
    const QDateTime utc = stamp.toUTC();
    // DTSTAMP is the same UTC instant for every event, taken from the caller's stamp, not from the
    // clock.
    icaltimetype now = icaltime_from_timet_with_zone(utc.toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    // Counts how many entries with each UID base have been written so far.
    QHash<QByteArray, int> seen;
    for (const CalendarEntry& e : calendar.entries) {
        // Only events and days off are exported; other kinds of entries (day swaps, short days,
        // class days) are left out.
        if (e.kind != EntryKind::Event && e.kind != EntryKind::Closed)
            continue;
        // An entry with an invalid date or an end before its start is skipped silently.
        if (!e.first.isValid() || !e.last.isValid() || e.last < e.first)
            continue;
        const QByteArray uidBase = uidOf(e, 0);
        // Example: the third entry with the same base reads 2 here, stores 3, and gets the suffix
        // "-3".
        const int repeat = seen.value(uidBase, 0);
        seen.insert(uidBase, repeat + 1);
        const QString kind = kindName(e.kind);
        const QString text = textValue(e.text);
        // A blank or whitespace-only text gives the kind's name as the summary so that no event
        // shows up untitled.
        const QString summary = text.trimmed().isEmpty() ? kind : text;

        // The event is owned by the calendar once it is added at the end of the loop body.
        icalcomponent* event = icalcomponent_new_vevent();
        icalcomponent_add_property(event, icalproperty_new_uid(uidOf(e, repeat).constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(now));
        icalcomponent_add_property(event, icalproperty_new_dtstart(dayOf(e.first)));
        // DTEND of an all-day event is exclusive: an entry from 4/6 to 4/8 ends on 4/9, covering
        // three days.
        icalcomponent_add_property(event, icalproperty_new_dtend(dayOf(e.last.addDays(1))));
        icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_categories(kind.toUtf8().constData()));
        // A day off or an event blocks no time in the teacher's calendar.
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        icalcomponent_add_component(cal.get(), event);
    }
    // The _r variant returns a buffer the caller owns, freed below with libical's allocator; a
    // null result gives an empty array.
    char* text = icalcomponent_as_ical_string_r(cal.get());
    if (!text)
        return {};
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

} // namespace corvelle::plan
