// The week window's fills against a 2026 diary on disk with a timetable and a calendar: 時間割から
// fills only the empty boxes of the school days by the plan's rules, 前週をコピー copies the week
// before into empty boxes, the filled boxes are tinted until stored, and 元に戻す takes the fill
// back; nothing is written until the week is stored.

#include "gui/day/daywindow.h"
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "gui/look/palette.h"
#include "gui/look/problems.h"
#include "gui/month/monthwindow.h"
#include "core/plan/schooldays.h"
#include "core/plan/planstore.h"
#include "core/store/diarybook.h"
#include "gui/week/weekwindow.h"
#include "support/controls.h"

#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QTextCharFormat>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using corvelle::diary::Diary;
using corvelle::diary::SchoolYear;
using corvelle::week::WeekWindow;
namespace plan = corvelle::plan;

namespace {

constexpr int kPeriods = 7;
int boxIndex(int weekday, int period) { return (weekday - 1) * kPeriods + (period - 1); }

// Monday to Friday: 「月1」…「金6」; nothing on Saturdays and in period 7.
plan::YearPlan samplePlan()
{
    plan::YearPlan result;
    for (int d = 1; d <= 5; ++d)
        for (int p = 1; p <= 6; ++p)
            result.timetables.base.setSubject(d, p, plan::weekdayName(d) + QString::number(p));
    const auto entry = [](QDate day, plan::EntryKind kind, const char* text, int weekday = 0, int periods = 0) {
        return plan::CalendarEntry{day, day, kind, QString::fromUtf8(text), weekday, periods};
    };
    result.calendar.entries = {
        entry(QDate(2026, 5, 7), plan::EntryKind::Short, "短縮日課", 0, 2),
        entry(QDate(2026, 5, 8), plan::EntryKind::Closed, "開校記念日"),
        entry(QDate(2026, 5, 9), plan::EntryKind::SchoolDay, "土曜授業", 1),
        entry(QDate(2026, 5, 5), plan::EntryKind::Event, "運動会"),
    };
    return result;
}

} // namespace

class TestWeekFill : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::optional<corvelle::store::DiaryStore> m_store;
    std::unique_ptr<WeekWindow> m_form;
    QStringList m_messages;

    QString box(int weekday, int period) const { return corvelle::test::box(m_form.get(), "Text3", boxIndex(weekday, period))->toPlainText(); }
    QByteArray workbook() const
    {
        QFile file(m_store->path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        m_store.emplace(m_dir.path());
        const SchoolYear year = SchoolYear::starting(2026);
        corvelle::diary::createDiaryIfMissing(*m_store, year);
        plan::storePlan(*m_store, samplePlan());
        corvelle::plan::forgetSchoolDays();
        m_messages.clear();
        corvelle::look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
        m_form = std::make_unique<WeekWindow>(Diary(*m_store, year));
        m_form->setPlanWindows([](QWidget*, const Diary&) {}, [](QWidget*, const Diary&) {});
    }

    void cleanup()
    {
        m_form.reset();
        corvelle::look::setErrorPresenter({});
    }

    void fillFollowsThePlanAndKeepsTypedBoxes()
    {
        QVERIFY(m_form->load(QDate(2026, 5, 4)));
        // Typed before the fill and not stored yet.
        corvelle::test::box(m_form.get(), "Text3", boxIndex(4, 1))->setPlainText(QStringLiteral("学活"));
        const QByteArray before = workbook();

        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command6"), Qt::LeftButton);
        QVERIFY(m_messages.isEmpty());
        for (int weekday = 1; weekday <= 6; ++weekday)
            for (int period = 1; period <= kPeriods; ++period) {
                QString expected;
                if (weekday == 4 && period == 1)
                    expected = QStringLiteral("学活"); // kept
                else if (weekday == 4 && period == 2)
                    expected = QStringLiteral("木2"); // 短縮: two periods only
                else if (weekday == 6 && period <= 6)
                    expected = QStringLiteral("月%1").arg(period); // 授業日 running Monday
                // Monday to Wednesday are national holidays, Friday a 休業日.
                QCOMPARE(box(weekday, period), expected);
                const bool filled = !expected.isEmpty() && !(weekday == 4 && period == 1);
                QCOMPARE(m_form->isTinted(boxIndex(weekday, period)), filled);
            }
        QCOMPARE(workbook(), before); // shown, not stored

        // 元に戻す takes back the whole fill; a box changed since keeps the teacher's text.
        corvelle::test::box(m_form.get(), "Text3", boxIndex(6, 1))->setPlainText(QStringLiteral("体育"));
        QVERIFY(corvelle::test::button(m_form.get(), "Command8")->isEnabled());
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command8"), Qt::LeftButton);
        QCOMPARE(box(4, 1), QStringLiteral("学活"));
        QCOMPARE(box(4, 2), QString());
        QCOMPARE(box(6, 1), QStringLiteral("体育"));
        QCOMPARE(box(6, 2), QString());
        QVERIFY(!m_form->isTinted(boxIndex(4, 2)));
        QVERIFY(!corvelle::test::button(m_form.get(), "Command8")->isEnabled());

        // Filled again and stored: the tint goes, the diary holds the subjects.
        QCOMPARE(m_form->fillFromTimetable(), std::optional<int>(6));
        QVERIFY(m_form->storeWeek());
        QVERIFY(!m_form->isTinted(boxIndex(4, 2)));
        const auto week = Diary(*m_store, SchoolYear::starting(2026)).readWeek(QDate(2026, 5, 9));
        QCOMPARE(week.days[4].subjects[1], QStringLiteral("木2"));
        QCOMPARE(week.days[6].subjects[0], QStringLiteral("体育"));
        QCOMPARE(week.days[6].subjects[5], QStringLiteral("月6"));
        QCOMPARE(week.days[5].subjects[0], QString());
    }

    void copyPreviousWeekFillsOnlyEmptyBoxes()
    {
        QVERIFY(m_form->load(QDate(2026, 5, 4)));
        QCOMPARE(m_form->fillFromTimetable(), std::optional<int>(8));
        QVERIFY(m_form->storeWeek());

        QVERIFY(m_form->load(QDate(2026, 5, 11)));
        QVERIFY(!corvelle::test::button(m_form.get(), "Command8")->isEnabled()); // another week: the last fill is not its own
        corvelle::test::box(m_form.get(), "Text3", boxIndex(6, 1))->setPlainText(QStringLiteral("体育"));
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command7"), Qt::LeftButton);
        QCOMPARE(box(6, 1), QStringLiteral("体育"));
        QCOMPARE(box(6, 2), QStringLiteral("月2"));
        QCOMPARE(box(4, 2), QStringLiteral("木2"));
        QCOMPARE(box(4, 3), QString());
        QCOMPARE(box(1, 1), QString());
        QVERIFY(m_form->isTinted(boxIndex(6, 2)));
        QVERIFY(!m_form->isTinted(boxIndex(6, 1)));
    }

    // The calendars show a 休業日 in its own colour and name it and a 行事 in the tooltip; the
    // week window names them and a 短縮 or 授業日 under the dates (after a holiday's name), the
    // month window beside the day number, the day window under its calendar.
    void schoolDaysOnCalendarsAndLabels()
    {
        QVERIFY(m_form->load(QDate(2026, 5, 4)));
        corvelle::day::DayWindow day(Diary(*m_store, SchoolYear::starting(2026)));
        QVERIFY(day.load(QDate(2026, 5, 8)));
        for (QCalendarWidget* calendar : {corvelle::test::calendar(&day), corvelle::test::calendar(m_form.get())}) {
            const QTextCharFormat closed = calendar->dateTextFormat(QDate(2026, 5, 8));
            QCOMPARE(closed.foreground().color(), corvelle::palette::kClosedDay);
            QCOMPARE(closed.toolTip(), QStringLiteral("開校記念日"));
            // A 行事 on a holiday keeps the holiday's colour and is named.
            const QTextCharFormat event = calendar->dateTextFormat(QDate(2026, 5, 5));
            QCOMPARE(event.foreground().color(), calendar->weekdayTextFormat(Qt::Sunday).foreground().color());
            QCOMPARE(event.toolTip(), QStringLiteral("運動会"));
        }
        QCOMPARE(corvelle::test::label(m_form.get(), "Holiday", 2)->text(), QStringLiteral("こどもの日 運動会"));
        QCOMPARE(corvelle::test::label(m_form.get(), "Holiday", 5)->text(), QStringLiteral("開校記念日"));
        QCOMPARE(corvelle::test::label(m_form.get(), "Holiday", 4)->text(), QStringLiteral("短縮日課"));
        QCOMPARE(corvelle::test::label(m_form.get(), "Holiday", 6)->text(), QStringLiteral("土曜授業"));
        QCOMPARE(corvelle::test::label(m_form.get(), "PatternNote")->text(), QString()); // the base timetable all week
        QCOMPARE(corvelle::test::label(&day, "DayNote")->text(), QStringLiteral("開校記念日"));
        QVERIFY(day.changeDiary(Diary(*m_store, SchoolYear::starting(2026)), QDate(2026, 5, 5)));
        QCOMPARE(corvelle::test::label(&day, "DayNote")->text(), QStringLiteral("こどもの日 運動会"));
        QVERIFY(day.changeDiary(Diary(*m_store, SchoolYear::starting(2026)), QDate(2026, 5, 7)));
        QCOMPARE(corvelle::test::label(&day, "DayNote")->text(), QStringLiteral("短縮日課"));
        QVERIFY(day.changeDiary(Diary(*m_store, SchoolYear::starting(2026)), QDate(2026, 5, 11)));
        QCOMPARE(corvelle::test::label(&day, "DayNote")->text(), QString());

        corvelle::month::MonthWindow month(Diary(*m_store, SchoolYear::starting(2026)));
        QVERIFY(month.load(QDate(2026, 5, 8)));
        // May 2026 begins on a Friday: cell 5 is May 1st. A name too long for its label is
        // shortened there and whole in the tooltip.
        const auto named = [&month](int cell) {
            const QLabel* label = corvelle::test::label(&month, "Holiday", cell);
            return label->toolTip().isEmpty() ? label->text() : label->toolTip();
        };
        QCOMPARE(named(5 + 4), QStringLiteral("こどもの日 運動会"));
        QCOMPARE(named(5 + 7), QStringLiteral("開校記念日"));
        QCOMPARE(named(5 + 6), QStringLiteral("短縮日課"));
        QCOMPARE(named(5 + 8), QStringLiteral("土曜授業"));
    }

    // A week whose days run another 日課 is marked under the week window's calendar, with the
    // days when not all of them do; the day window and the calendars' tooltips name it too.
    void patternWeeksAreMarked_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("mark");
        QTest::newRow("the base all week") << QDate(2026, 5, 11) << QString();
        QTest::newRow("a week of B週") << QDate(2026, 5, 19) << QStringLiteral("日課：B週");
        QTest::newRow("two days of 短縮日課") << QDate(2026, 5, 25) << QStringLiteral("日課：短縮日課（水・木）");
        QTest::newRow("B週 with two days of 短縮日課")
            << QDate(2026, 6, 1) << QStringLiteral("日課：B週（月・火・金・土）、短縮日課（水・木）");
    }
    void patternWeeksAreMarked()
    {
        QFETCH(QDate, date);
        QFETCH(QString, mark);
        plan::YearPlan withPatterns = samplePlan();
        for (const char* name : {"B週", "短縮日課"}) {
            plan::Timetable pattern = withPatterns.timetables.base;
            pattern.name = QString::fromUtf8(name);
            withPatterns.timetables.patterns.append(pattern);
        }
        withPatterns.timetables.choices = {
            {QDate(2026, 5, 18), QDate(2026, 5, 23), QStringLiteral("B週")},
            {QDate(2026, 5, 27), QDate(2026, 5, 28), QStringLiteral("短縮日課")},
            {QDate(2026, 6, 1), QDate(2026, 6, 6), QStringLiteral("B週")},
            {QDate(2026, 6, 3), QDate(2026, 6, 4), QStringLiteral("短縮日課")}, // narrower: it wins
        };
        plan::storePlan(*m_store, withPatterns);
        corvelle::plan::forgetSchoolDays();

        QVERIFY(m_form->load(date));
        QCOMPARE(corvelle::test::label(m_form.get(), "PatternNote")->toolTip().isEmpty() ? corvelle::test::label(m_form.get(), "PatternNote")->text()
                                                             : corvelle::test::label(m_form.get(), "PatternNote")->toolTip(),
                 mark);
        const QDate wednesday = date.addDays(3 - date.dayOfWeek());
        corvelle::day::DayWindow day(Diary(*m_store, SchoolYear::starting(2026)));
        QVERIFY(day.load(wednesday));
        const QTextCharFormat format = corvelle::test::calendar(&day)->dateTextFormat(wednesday);
        if (mark.isEmpty()) {
            QCOMPARE(corvelle::test::label(&day, "DayNote")->text(), QString());
            QCOMPARE(format.toolTip(), QString());
        } else {
            QVERIFY2(corvelle::test::label(&day, "DayNote")->text().startsWith(QStringLiteral("日課：")), qPrintable(corvelle::test::label(&day, "DayNote")->text()));
            QVERIFY(mark.contains(corvelle::test::label(&day, "DayNote")->text().mid(3)));
            QCOMPARE(format.toolTip(), corvelle::test::label(&day, "DayNote")->text());
        }
    }

    // A press that fills nothing says why, rather than doing nothing in silence.
    void buttonsThatFillNothingSaySo()
    {
        QVERIFY(m_form->load(QDate(2026, 5, 11)));
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command7"), Qt::LeftButton); // the week before is empty
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.last().contains(QStringLiteral("前の週から写す欄はありませんでした")));
        QCOMPARE(m_form->fillFromTimetable(), std::optional<int>(30));
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command6"), Qt::LeftButton); // every school day's box is typed
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages.last().contains(QStringLiteral("時間割から埋める欄はありませんでした")));
        QVERIFY(m_form->load(QDate(2026, 4, 1)));
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command7"), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 3);
        QVERIFY(m_messages.last().contains(QStringLiteral("年度の最初の週")));
        // A fill that fills something says nothing.
        QTest::mouseClick(corvelle::test::button(m_form.get(), "Command6"), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 3);
        QVERIFY(!box(3, 1).isEmpty());
    }

    void fillWithoutTimetableSaysSo()
    {
        plan::storePlan(*m_store, {});
        QVERIFY(m_form->load(QDate(2026, 5, 11)));
        QCOMPARE(m_form->fillFromTimetable(), std::nullopt);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("時間割がまだありません")));
    }
};

QTEST_MAIN(TestWeekFill)
#include "tst_weekfill.moc"
