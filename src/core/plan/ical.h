#pragma once

// The school calendar's 行事 and 休業日 as an iCalendar file (RFC 5545) for a desktop calendar:
// one all-day event per entry, from its first date to the day after its last (the end is
// exclusive), named by its 内容 without control characters (or, without one, by its kind), its
// kind as the category. Each event's UID is made from the entry's fields, so that the same entry
// exported again replaces the event a calendar holds instead of adding a second one. Written
// with libical.

#include "core/plan/timetable.h"

#include <QByteArray>
#include <QDateTime>

namespace corvelle::plan {

// `stamp` is the time the file is made (each event's DTSTAMP), in UTC.
QByteArray calendarIcs(const SchoolCalendar& calendar,
                       const QDateTime& stamp = QDateTime::currentDateTimeUtc());

} // namespace corvelle::plan
