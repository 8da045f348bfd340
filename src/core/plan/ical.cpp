/*
 * Writes the calendar's 行事 and 休業日 entries as an iCalendar text of all-day events, through libical
 * functions looked up at run time. ical() opens the library and binds each needed function into
 * one static table. calendarIcs builds a VCALENDAR held by a unique_ptr that frees it, adds a
 * VEVENT for each valid entry with a UID that repeats across exports, and renders the whole to
 * text.
 */
#include "core/plan/ical.h"

#include <QCryptographicHash>
#include <QHash>

#include <libical/ical.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace corvelle::plan {

namespace {

// libical is loaded at the first export, not at every start of the program: the windows' start
// never needs it, and loading it with the program took about 1.5 ms of each start.
struct Ical {
    decltype(&icalcomponent_new_vcalendar) newVcalendar;
    decltype(&icalcomponent_new_vevent) newVevent;
    decltype(&icalcomponent_add_component) addComponent;
    decltype(&icalcomponent_add_property) addProperty;
    decltype(&icalcomponent_as_ical_string_r) asString;
    decltype(&icalcomponent_free) freeComponent;
    decltype(&icalmemory_free_buffer) freeBuffer;
    decltype(&icalproperty_new_version) version;
    decltype(&icalproperty_new_prodid) prodid;
    decltype(&icalproperty_new_calscale) calscale;
    decltype(&icalproperty_new_uid) uid;
    decltype(&icalproperty_new_dtstamp) dtstamp;
    decltype(&icalproperty_new_dtstart) dtstart;
    decltype(&icalproperty_new_dtend) dtend;
    decltype(&icalproperty_new_summary) summary;
    decltype(&icalproperty_new_categories) categories;
    decltype(&icalproperty_new_transp) transp;
    decltype(&icaltime_null_date) nullDate;
    decltype(&icaltime_from_timet_with_zone) fromTimet;
    decltype(&icaltimezone_get_utc_timezone) utc;
};

// Throws std::runtime_error when libical (Debian's libical3, a dependency of the package)
// cannot be loaded.
const Ical& ical()
{
    // A function-local static set by a lambda runs once, even across threads. If it throws, the
    // static stays uninitialized and the next call tries loading again.
    static const Ical api = [] {
        void* library = ::dlopen("libical.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("libical cannot be loaded: ") + ::dlerror());
        // Casts each dlsym result to the exact pointer type of the field passed in, so one lambda
        // binds all twenty functions. A missing symbol throws rather than leaving a null pointer.
        const auto bind = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function)
                throw std::runtime_error(std::string("libical lacks ") + name);
        };
        Ical found{};
        bind(found.newVcalendar, "icalcomponent_new_vcalendar");
        bind(found.newVevent, "icalcomponent_new_vevent");
        bind(found.addComponent, "icalcomponent_add_component");
        bind(found.addProperty, "icalcomponent_add_property");
        bind(found.asString, "icalcomponent_as_ical_string_r");
        bind(found.freeComponent, "icalcomponent_free");
        bind(found.freeBuffer, "icalmemory_free_buffer");
        bind(found.version, "icalproperty_new_version");
        bind(found.prodid, "icalproperty_new_prodid");
        bind(found.calscale, "icalproperty_new_calscale");
        bind(found.uid, "icalproperty_new_uid");
        bind(found.dtstamp, "icalproperty_new_dtstamp");
        bind(found.dtstart, "icalproperty_new_dtstart");
        bind(found.dtend, "icalproperty_new_dtend");
        bind(found.summary, "icalproperty_new_summary");
        bind(found.categories, "icalproperty_new_categories");
        bind(found.transp, "icalproperty_new_transp");
        bind(found.nullDate, "icaltime_null_date");
        bind(found.fromTimet, "icaltime_from_timet_with_zone");
        bind(found.utc, "icaltimezone_get_utc_timezone");
        return found;
    }();
    return api;
}

struct ComponentFree {
    void operator()(icalcomponent* c) const { ical().freeComponent(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

icaltimetype dayOf(QDate date)
{
    // Only the year, month and day are set on icaltime_null_date's value, so DTSTART and DTEND
    // carry a day and no time of day.
    icaltimetype t = ical().nullDate();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    return t;
}

// The same entry gives the same UID in every export; two equal entries are told apart by their
// order.
QByteArray uidOf(const CalendarEntry& e, int repeat)
{
    const QString fields = QStringList{e.first.toString(Qt::ISODate), e.last.toString(Qt::ISODate),
                                       kindName(e.kind), e.text}
                               .join(u'\x1f');
    // The UID is the first 32 hex digits, that is 16 of the 32 bytes, of a SHA-256 taken over
    // dates, kind name and text, joined with U+001F.
    QByteArray uid = QCryptographicHash::hash(fields.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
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
    const Ical& api = ical();
    Component cal(api.newVcalendar());
    api.addProperty(cal.get(), api.version("2.0"));
    api.addProperty(cal.get(), api.prodid("-//Corvelle//School calendar//JA"));
    api.addProperty(cal.get(), api.calscale("GREGORIAN"));
    const QDateTime utc = stamp.toUTC();
    icaltimetype now = api.fromTimet(utc.toSecsSinceEpoch(), 0, api.utc());
    // Counts entries for each base UID in calendar order, so reordering equal entries changes
    // which one keeps the bare UID.
    QHash<QByteArray, int> seen;
    for (const CalendarEntry& e : calendar.entries) {
        if (e.kind != EntryKind::Event && e.kind != EntryKind::Closed)
            continue;
        // An entry with an invalid or reversed range is skipped silently, not reported.
        if (!e.first.isValid() || !e.last.isValid() || e.last < e.first)
            continue;
        const QByteArray uidBase = uidOf(e, 0);
        const int repeat = seen.value(uidBase, 0);
        seen.insert(uidBase, repeat + 1);
        const QString kind = kindName(e.kind);
        const QString text = textValue(e.text);
        // An entry whose text is blank after control characters are removed takes its kind name as
        // summary.
        const QString summary = text.trimmed().isEmpty() ? kind : text;

        icalcomponent* event = api.newVevent();
        api.addProperty(event, api.uid(uidOf(e, repeat).constData()));
        api.addProperty(event, api.dtstamp(now));
        api.addProperty(event, api.dtstart(dayOf(e.first)));
        // DTEND of an all-day event is exclusive: an entry from 4/6 to 4/8 ends on 4/9.
        api.addProperty(event, api.dtend(dayOf(e.last.addDays(1))));
        api.addProperty(event, api.summary(summary.toUtf8().constData()));
        api.addProperty(event, api.categories(kind.toUtf8().constData()));
        // A day off or an event blocks no time in the teacher's calendar.
        api.addProperty(event, api.transp(ICAL_TRANSP_TRANSPARENT));
        api.addComponent(cal.get(), event);
    }
    // The rendered buffer belongs to the caller; it is copied into out and then released with
    // freeBuffer. A null result gives empty bytes.
    char* text = api.asString(cal.get());
    if (!text)
        return {};
    QByteArray out(text);
    api.freeBuffer(text);
    return out;
}

} // namespace corvelle::plan
