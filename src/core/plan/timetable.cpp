/*
 * Looks up and fills a timetable's cells, picks the timetable a date runs from the choices, and
 * turns calendar kinds and weekdays into their Japanese names and back. A weekday or period out of
 * range reads as "" and is never written, so Sunday (7) always gives an empty subject.
 */
#include "core/plan/timetable.h"

namespace corvelle::plan {

QString Timetable::subject(int weekday, int period) const
{
    if (weekday < 1 || weekday > kWeekdays || period < 1 || period > kPeriods)
        return {};
    return subjects[std::size_t(weekday - 1)][std::size_t(period - 1)];
}

void Timetable::setSubject(int weekday, int period, const QString& subject)
{
    if (weekday < 1 || weekday > kWeekdays || period < 1 || period > kPeriods)
        return;
    subjects[std::size_t(weekday - 1)][std::size_t(period - 1)] = subject;
}

bool Timetable::isEmpty() const
{
    for (const auto& day : subjects)
        for (const QString& s : day)
            if (!s.isEmpty())
                return false;
    return true;
}

const Timetable* Timetables::pattern(const QString& name) const
{
    for (const Timetable& t : patterns)
        if (t.name == name)
            return &t;
    return nullptr;
}

const Timetable& Timetables::timetableFor(QDate date) const
{
    // Starting at the base with no span (-1) gives the base to any date no usable choice covers.
    const Timetable* chosen = &base;
    qint64 span = -1;
    for (const PatternChoice& c : choices) {
        if (date < c.first || date > c.last)
            continue;
        const Timetable* t = pattern(c.pattern);
        const qint64 days = c.first.daysTo(c.last);
        // A null `t` (a choice naming no pattern) is passed over. `<=` lets a later choice as
        // narrow win; a one-day choice (0 days) inside a week choice (5 days, Monday to Saturday)
        // takes that day.
        if (t && (span < 0 || days <= span)) {
            chosen = t;
            span = days;
        }
    }
    return *chosen;
}

QString kindName(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Closed: return QStringLiteral("休業日");
    case EntryKind::Event: return QStringLiteral("行事");
    case EntryKind::DaySwap: return QStringLiteral("曜日変更");
    case EntryKind::Short: return QStringLiteral("短縮");
    case EntryKind::SchoolDay: return QStringLiteral("授業日");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<EntryKind> kindOfName(const QString& name)
{
    for (EntryKind k : {EntryKind::Closed, EntryKind::Event, EntryKind::DaySwap, EntryKind::Short,
                        EntryKind::SchoolDay})
        if (kindName(k) == name.trimmed())
            return k;
    return std::nullopt;
}

QString weekdayName(int weekday)
{
    static const QString names[] = {QString(), QStringLiteral("月"), QStringLiteral("火"),
                                    QStringLiteral("水"), QStringLiteral("木"), QStringLiteral("金"),
                                    QStringLiteral("土"), QStringLiteral("日")};
    // Index 0 is the empty name; anything outside 0..7 gives "" too.
    return weekday >= 0 && weekday <= 7 ? names[weekday] : QString();
}

std::optional<int> weekdayOfName(const QString& text)
{
    QString t = text.trimmed();
    // Empty means no weekday (0), unlike unreadable text, which gives nullopt.
    if (t.isEmpty())
        return 0;
    // At most one tail is cut, then the rest must equal a one-character name: 「水曜日」 → 「水」 → 3.
    for (const char* tail : {"曜日課", "曜日", "曜"})
        if (t.endsWith(QString::fromUtf8(tail))) {
            t.chop(QString::fromUtf8(tail).size());
            break;
        }
    for (int d = 1; d <= 7; ++d)
        if (t == weekdayName(d))
            return d;
    return std::nullopt;
}

} // namespace corvelle::plan
