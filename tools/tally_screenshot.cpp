// Renders the lesson-hour window to PNG for the README, over a sample diary of a school year
// whose days follow a weekly timetable up to today, and whose timetable and school calendar
// give the rest of the year (見込み). Usage: QT_QPA_PLATFORM=offscreen tally_screenshot doc/tally.png
#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/holidays/holidays.h"
#include "core/plan/planstore.h"
#include "gui/look/application.h"
#include "core/store/diarybook.h"
#include "gui/tally/tallywindow.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace corvelle;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tally_screenshot OUTPUT.png\n");
        return 2;
    }
    // Must come before openSettings, so the settings cleared and used below live in the test
    // location.
    QStandardPaths::setTestModeEnabled(true); // the teacher's kept choices are not touched
    tally::openSettings()->clear();
    look::installApplicationLook(app);

    // Covers April 2026 to March 2027, the range of the calendar entries below.
    const diary::SchoolYear year = diary::SchoolYear::starting(2026);
    QTemporaryDir dir;
    const store::DiaryStore store(dir.path());
    diary::createDiaryIfMissing(store, year);
    // A 4th grade's week, Monday to Friday (the timetable of a sample school).
    const QStringList week[5] = {
        {"学活", "国", "算", "社", "理", "体"},
        {"国", "算", "音", "図工", "図工", "英"},
        {"国", "算", "理", "社", "体", "総合"},
        {"国・算", "算", "国", "道", "音", "総合"},
        {"国", "算", "理", "社", "体", ""},
    };
    {
        // The book lives only inside this block, so it is saved and released before the plan is
        // stored and the window reads the diary.
        store::DiaryBook book = store::open_diary_book(store);
        // Fills days from 8 April to 11 December, the Friday before the Sunday, 13 December, that
        // the window loads. Later days come from the timetable and calendar.
        for (QDate d = QDate(2026, 4, 8); d <= QDate(2026, 12, 11); d = d.addDays(1)) {
            // Mondays to Fridays are 2 to 6 in this numbering.
            const int weekday = diary::weekday_of(d); // Sunday 1
            const bool summer = d >= QDate(2026, 7, 21) && d <= QDate(2026, 8, 31);
            const bool winter = d >= QDate(2026, 12, 26) && d <= QDate(2027, 1, 7);
            if (weekday == 1 || weekday == 7 || summer || winter || holidays::holidayOf(d))
                continue;
            // Maps Monday (2) to week[0] and Friday (6) to week[4].
            const QStringList& periods = week[weekday - 2];
            for (int p = 0; p < periods.size(); ++p)
                book.write_cell(*diary::RowLayout(year).rowOf(d), diary::column::period_subject(p + 1), periods[p]);
        }
        book.save_diary_book();
    }
    plan::YearPlan yearPlan;
    // The timetable numbers Monday as 1, one less than weekday_of, hence week[weekday - 1].
    for (int weekday = 1; weekday <= 5; ++weekday)
        for (int p = 0; p < week[weekday - 1].size(); ++p)
            yearPlan.timetables.base.setSubject(weekday, p + 1, week[weekday - 1][p]);
    using plan::EntryKind;
    // Only the SchoolDay entry gives a weekday (1) and only the Event gives periods (2). The
    // others leave both at 0.
    yearPlan.calendar.entries = {
        {QDate(2026, 4, 1), QDate(2026, 4, 7), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0},
        {QDate(2026, 7, 21), QDate(2026, 8, 31), EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0},
        {QDate(2026, 12, 26), QDate(2027, 1, 7), EntryKind::Closed, QStringLiteral("冬季休業"), 0, 0},
        {QDate(2027, 3, 25), QDate(2027, 3, 31), EntryKind::Closed, QStringLiteral("春季休業"), 0, 0},
        {QDate(2027, 2, 13), QDate(2027, 2, 13), EntryKind::SchoolDay, QStringLiteral("学習発表会"), 1, 0},
        {QDate(2027, 3, 12), QDate(2027, 3, 12), EntryKind::Event, QStringLiteral("6年生を送る会"), 0, 2},
    };
    plan::storePlan(store, yearPlan);

    // The window reads the same store that the book and storePlan wrote to.
    tally::TallyWindow window(diary::Diary(store, year));
    window.setGrade(tally::SchoolType::Elementary, 4);
    tally::AliasTable aliases = tally::AliasTable::standard();
    // Sets the abbreviation 英 to count as 外国語活動 on top of the standard aliases.
    aliases.set(QStringLiteral("英"), QStringLiteral("外国語活動"));
    window.setAliases(aliases);
    // Loading 13 December puts today after the last filled day, 11 December.
    if (!window.load(QDate(2026, 12, 13)))
        return 1;
    window.show();
    // Lets the window lay itself out and paint before grab.
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
