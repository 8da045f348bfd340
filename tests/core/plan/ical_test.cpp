// The calendar's 行事 and 休業日 as iCalendar, read back with libical: all-day events with an
// exclusive end, names escaped, UIDs stable across exports and distinct between entries.

#include "core/plan/ical.h"
#include "plantest.h"

#include <QSet>

#include <gtest/gtest.h>

#include <libical/ical.h>

using namespace corvelle::plan;

namespace {

struct Event {
    QDate start;
    QDate end;
    bool allDay = false;
    QString summary;
    QString category;
    QString uid;
};

QDate dateOf(icaltimetype t) { return QDate(t.year, t.month, t.day); }

// Every VEVENT of an iCalendar text; a gtest failure when libical cannot parse it.
QList<Event> eventsOf(const QByteArray& ics)
{
    QList<Event> out;
    icalcomponent* cal = icalparser_parse_string(ics.constData());
    if (!cal) {
        ADD_FAILURE() << "libical cannot parse:\n" << ics.constData();
        return out;
    }
    EXPECT_EQ(icalcomponent_isa(cal), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(icalcomponent_count_errors(cal), 0) << ics.constData();
    for (icalcomponent* e = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        Event ev;
        const icaltimetype start = icalcomponent_get_dtstart(e);
        const icaltimetype end = icalcomponent_get_dtend(e);
        ev.start = dateOf(start);
        ev.end = dateOf(end);
        ev.allDay = start.is_date && end.is_date;
        ev.summary = QString::fromUtf8(icalcomponent_get_summary(e));
        ev.uid = QString::fromUtf8(icalcomponent_get_uid(e));
        if (icalproperty* c = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY))
            ev.category = QString::fromUtf8(icalproperty_get_categories(c));
        EXPECT_NE(icalcomponent_get_first_property(e, ICAL_DTSTAMP_PROPERTY), nullptr);
        out.append(ev);
    }
    icalcomponent_free(cal);
    return out;
}

const QDateTime kStamp(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

TEST(CalendarIcs, EventsAndDaysOffBecomeAllDayEvents)
{
    SchoolCalendar calendar = plantest::samplePlan().calendar;
    calendar.entries.append({QDate(2026, 12, 29), QDate(2027, 1, 3), EntryKind::Closed, QString(), 0, 0});
    const QByteArray ics = calendarIcs(calendar, kStamp);
    EXPECT_TRUE(ics.contains("DTSTART;VALUE=DATE:20260721\r\n")) << ics.constData();
    EXPECT_TRUE(ics.contains("DTEND;VALUE=DATE:20260901\r\n"));

    const QList<Event> events = eventsOf(ics);
    // The sample's 夏季休業 and 運動会, and the year's end without a name; the other kinds
    // (授業日, 曜日変更, 短縮) are no events of a calendar.
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].start, QDate(2026, 7, 21));
    EXPECT_EQ(events[0].end, QDate(2026, 9, 1));
    EXPECT_EQ(events[0].summary, QStringLiteral("夏季休業"));
    EXPECT_EQ(events[0].category, QStringLiteral("休業日"));
    EXPECT_EQ(events[1].start, QDate(2026, 10, 14));
    EXPECT_EQ(events[1].end, QDate(2026, 10, 15));
    EXPECT_EQ(events[1].summary, QStringLiteral("運動会"));
    EXPECT_EQ(events[1].category, QStringLiteral("行事"));
    EXPECT_EQ(events[2].start, QDate(2026, 12, 29));
    EXPECT_EQ(events[2].end, QDate(2027, 1, 4));
    EXPECT_EQ(events[2].summary, QStringLiteral("休業日"));
    for (const Event& e : events) {
        EXPECT_TRUE(e.allDay) << e.summary.toStdString();
        EXPECT_TRUE(e.uid.endsWith(QStringLiteral("@corvelle"))) << e.uid.toStdString();
    }

    // Exported again later, with the entries in another order: the same UIDs.
    SchoolCalendar reordered = calendar;
    std::reverse(reordered.entries.begin(), reordered.entries.end());
    QSet<QString> uids;
    for (const Event& e : events)
        uids.insert(e.uid);
    EXPECT_EQ(uids.size(), 3);
    QSet<QString> again;
    for (const Event& e : eventsOf(calendarIcs(reordered, kStamp.addDays(30))))
        again.insert(e.uid);
    EXPECT_EQ(again, uids);
}

TEST(CalendarIcs, NamesAreEscapedAndEqualEntriesKeptApart)
{
    const QString name = QStringLiteral("遠足, 雨天; 延期\n持ち物：弁当\\水筒") + QString(40, QChar(0x3042));
    const CalendarEntry e{QDate(2026, 5, 15), QDate(2026, 5, 15), EntryKind::Event, name, 0, 0};
    const QByteArray ics = calendarIcs(SchoolCalendar{{e, e}}, kStamp);
    EXPECT_TRUE(ics.contains("\\,")) << ics.constData();
    EXPECT_TRUE(ics.contains("\\;"));
    EXPECT_TRUE(ics.contains("\\n"));
    for (const QByteArray& line : ics.split('\n'))
        EXPECT_LE(line.size(), 76) << "an unfolded line: " << line.constData(); // 75 octets and CR
    const QList<Event> events = eventsOf(ics);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].summary, name);
    EXPECT_EQ(events[1].summary, name);
    EXPECT_NE(events[0].uid, events[1].uid);
}

// A TEXT value holds no control character but the TAB and the line feed (escaped): whatever a
// spreadsheet let into the 内容 cell is left out, and a name of nothing else falls back to the kind.
struct ControlCase {
    const char* name;
    QString text;
    QString summary;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class SummaryControls : public testing::TestWithParam<ControlCase> {};

TEST_P(SummaryControls, AreLeftOut)
{
    const CalendarEntry e{QDate(2026, 10, 14), QDate(2026, 10, 14), EntryKind::Event, GetParam().text, 0, 0};
    const QByteArray ics = calendarIcs(SchoolCalendar{{e}}, kStamp);
    for (qsizetype i = 0; i < ics.size(); ++i) {
        const auto byte = static_cast<unsigned char>(ics[i]);
        const bool lineEnd = ics.mid(i, 2) == "\r\n" || (byte == '\n' && i > 0 && ics[i - 1] == '\r');
        EXPECT_TRUE(lineEnd || byte == '\t' || (byte >= 0x20 && byte != 0x7F))
            << "byte " << int(byte) << " at " << i << ":\n" << ics.constData();
    }
    const QList<Event> events = eventsOf(ics);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].summary, GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SummaryControls,
    testing::Values(ControlCase{"Bell", QStringLiteral("運動会\u0007"), QStringLiteral("運動会")},
                    ControlCase{"CrLf", QStringLiteral("遠足\r\n雨天延期"), QStringLiteral("遠足\n雨天延期")},
                    ControlCase{"Escape", QStringLiteral("\u001b[31m避難訓練\u001b[0m\u007f"), QStringLiteral("[31m避難訓練[0m")},
                    ControlCase{"NextLine", QStringLiteral("音楽会\u0085"), QStringLiteral("音楽会")},
                    ControlCase{"Tab", QStringLiteral("授業参観\t5年"), QStringLiteral("授業参観\t5年")},
                    ControlCase{"OnlyControls", QStringLiteral("\u0001\u0002\r"), QStringLiteral("行事")}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
