// Renders the splash, the three windows and the 週案 view to PNG for the README, over a diary with
// a few days filled in and a year's plan, the 時間割 and 行事予定 windows, the first page of a
// printed week plan (through pdftoppm) and the print preview as it opens on a laptop's screen
// (1366 × 768, the offscreen platform's screen here).
// Usage: QT_QPA_PLATFORM=offscreen screenshots OUTPUT_FOLDER [NAME_SUFFIX]
// The suffix goes before ".png": run at a desktop font DPI of 144 with
// QT_FONT_DPI=144 QT_ENABLE_HIGHDPI_SCALING=0 ... screenshots doc -144.
#include "gui/day/daywindow.h"
#include "core/diary/diary.h"
#include "core/diary/weekfields.h"
#include "core/diary/yearfiles.h"
#include "core/holidays/holidays.h"
#include "gui/month/monthwindow.h"
#include "core/plan/planstore.h"
#include "gui/plan/calendarwindow.h"
#include "gui/plan/timetablewindow.h"
#include "core/print/plans.h"
#include "core/print/render.h"
#include "gui/print/preview.h"
#include "core/tally/settings.h"
#include "gui/look/application.h"
#include "app/splash.h"
#include "gui/week/weekwindow.h"
#include "core/diary/weekfields.h"
#include "gui/weekplan/weekplanwindow.h"

#include <QApplication>
#include <array>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace corvelle;

namespace {

// The day the day, week and month windows open on. It gets six lesson contents, impressions and
// attendance in fillSampleDiary, so those screenshots show a filled day.
const QDate kShown(2026, 6, 10);
// A week with holidays: 敬老の日, the 国民の休日 between it and 秋分の日, and 秋分の日.
const QDate kHolidayWeek(2026, 9, 22);

// Writes one entry for each school day of June and September 2026, skipping Sundays (weekday 1)
// and holidays. For 10 June, the schedule is plans[10 % 6], which is 漢字テスト, and period 1 gets
// subjects[(1 + 10) % 7], which is 社会.
void fillSampleDiary(const diary::Diary& diary)
{
    const QStringList subjects = {"国語", "算数", "理科", "社会", "音楽", "体育", "学活"};
    const QStringList plans = {"朝会\n職員会議", "プール開き", "遠足の下見", "授業参観\n懇談会", "漢字テスト", "避難訓練"};
    for (const QDate first : {QDate(2026, 6, 1), QDate(2026, 9, 1)}) {
        // Adding one month to the first gives the first of the next month, so the loop covers
        // every day of the month.
        for (QDate d = first; d < first.addMonths(1); d = d.addDays(1)) {
            const int weekday = diary::weekday_of(d);
            if (weekday == 1 || holidays::holidayOf(d))
                continue;
            diary::DayEntry entry;
            entry.schedule = plans[d.day() % plans.size()];
            // Saturdays (weekday 7) get four periods and the other days six.
            for (int p = 1; p <= (weekday == 7 ? 4 : 6); ++p)
                entry.subjects[static_cast<std::size_t>(p - 1)] = subjects[(p + d.day()) % subjects.size()];
            // Days are matched by their Sunday, so every day of the holiday week gets lesson
            // contents for the week plan, not only 22 September.
            if (diary::sunday_of(d) == diary::sunday_of(kHolidayWeek)) {
                const QStringList lessons = {"説明文の要点をまとめる", "分数のたし算", "てこのはたらき", "歴史年表づくり",
                                             "リコーダー二重奏", "ハードル走"};
                for (int p = 1; p <= (weekday == 7 ? 4 : 6); ++p)
                    entry.contents[static_cast<std::size_t>(p - 1)] = lessons[(p + d.day()) % lessons.size()];
            }
            // kShown's contents overwrite any set above. They fill all six periods whatever the
            // weekday, since the loop runs to contents.size().
            if (d == kShown) {
                const QStringList contents = {"物語文の音読と感想", "小数のかけ算（筆算）", "植物の成長を観察",
                                              "地図記号を調べる", "合奏の練習", "水泳・けのび"};
                for (int p = 1; p <= contents.size(); ++p)
                    entry.contents[static_cast<std::size_t>(p - 1)] = contents[p - 1];
                entry.impressions = "音読がとても上手になってきた。算数は筆算の位取りでつまずく子が数人。明日もう一度確認する。";
                entry.attendance = "欠席：山田（発熱）\n遅刻：なし";
            }
            diary.writeDay(d, entry);
        }
    }
}

// A class's timetable, a 短縮日課 pattern and a few entries of the school calendar.
void storeSamplePlan(const diary::Diary& diary)
{
    // The plan is built whole in memory and written once by storePlan at the end.
    plan::YearPlan sample;
    const std::array<QStringList, 5> days{
        QStringList{"国語", "算数", "理科", "社会", "音楽", "体育"},
        QStringList{"算数", "国語", "図画工作", "図画工作", "外国語", "学活"},
        QStringList{"国語", "社会", "算数", "体育", "道徳"},
        QStringList{"理科", "理科", "国語", "算数", "総合", "総合"},
        QStringList{"社会", "算数", "国語", "音楽", "体育", "書写"},
    };
    // Days 1 to 5 take the five lists in order. Periods count from 1, so the lists of five
    // subjects leave period 6 unset.
    for (int d = 1; d <= 5; ++d)
        for (int p = 1; p <= days[static_cast<std::size_t>(d - 1)].size(); ++p)
            sample.timetables.base.setSubject(d, p, days[static_cast<std::size_t>(d - 1)][p - 1]);
    // Starts as a copy of the base timetable, so the pattern keeps periods 1 to 4 and only periods
    // 5 to 7 are emptied.
    plan::Timetable shortDays = sample.timetables.base;
    shortDays.name = QStringLiteral("短縮日課");
    for (int d = 1; d <= 5; ++d)
        for (int p = 5; p <= 7; ++p)
            shortDays.setSubject(d, p, {});
    sample.timetables.patterns.append(shortDays);
    // Weekday and periods default to 0, so plain events and closures need only dates, kind and
    // text.
    const auto entry = [](QDate first, QDate last, plan::EntryKind kind, const char* text, int weekday = 0, int periods = 0) {
        return plan::CalendarEntry{first, last, kind, QString::fromUtf8(text), weekday, periods};
    };
    // Only the SchoolDay entry (weekday 1), the Short entry (periods 4) and the DaySwap entry
    // (weekday 1) pass nonzero trailing numbers.
    sample.calendar.entries = {
        entry(QDate(2026, 4, 6), QDate(2026, 4, 6), plan::EntryKind::Event, "始業式"),
        entry(QDate(2026, 5, 1), QDate(2026, 5, 1), plan::EntryKind::Closed, "開校記念日"),
        entry(QDate(2026, 6, 12), QDate(2026, 6, 12), plan::EntryKind::Event, "プール開き"),
        entry(QDate(2026, 6, 13), QDate(2026, 6, 13), plan::EntryKind::SchoolDay, "土曜授業（学校公開）", 1),
        entry(QDate(2026, 7, 21), QDate(2026, 8, 31), plan::EntryKind::Closed, "夏季休業"),
        entry(QDate(2026, 9, 24), QDate(2026, 9, 24), plan::EntryKind::Short, "短縮日課", 0, 4),
        entry(QDate(2026, 9, 25), QDate(2026, 9, 25), plan::EntryKind::Event, "運動会の予行"),
        entry(QDate(2026, 9, 16), QDate(2026, 9, 16), plan::EntryKind::DaySwap, "月曜日課", 1),
        entry(QDate(2026, 12, 24), QDate(2027, 1, 7), plan::EntryKind::Closed, "冬季休業"),
    };
    plan::storePlan(diary.store(), sample);
}

// The first page of the week plan of `anyDay`, at 60 dpi, with the week's めあて, 反省 and
// 所見・連絡 and an event of the school calendar.
bool saveWeekPlan(const diary::Diary& diary, QDate anyDay, const QString& path, const QDir& scratch)
{
    // Writes the めあて, 反省 and 所見・連絡 for the week of anyDay again. main wrote other notes for the
    // same week, and those are what the windows saved before this call were given.
    diary::writeWeekNotes(diary, anyDay,
                          {QStringLiteral("連休明け、生活のリズムを取り戻す。友だちの話を最後まで聞く。"),
                           QStringLiteral("三連休の後でも落ち着いて過ごせた。発表の声が大きくなった。"),
                           QStringLiteral("金曜 避難訓練（2校時）。来週は運動会の全体練習。")});
    // The plan is loaded, extended and stored again before readWeekPlan, so the printed week
    // includes the added event.
    plan::YearPlan yearPlan = plan::loadPlan(diary.store());
    // For 22 September this is Friday the 25th, which already holds 運動会の予行, so that day lists two
    // events.
    yearPlan.calendar.entries.append({anyDay.addDays(3), anyDay.addDays(3), plan::EntryKind::Event, QStringLiteral("避難訓練"), 0, 0});
    plan::storePlan(diary.store(), yearPlan);
    // The shared_ptr is captured by the document callback, so the plan stays alive for as long as
    // writePdf keeps the callback.
    auto plan = std::make_shared<const print::WeekPlan>(print::readWeekPlan(diary, anyDay));
    const QString pdf = scratch.filePath(QStringLiteral("week-plan.pdf"));
    print::writePdf([plan](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet); }, pdf, {}, print::weekTitle(*plan));
    QString base = path;
    // Drops the four characters of ".png". With -singlefile, pdftoppm renders only the first page
    // and writes base plus ".png" itself.
    base.chop(4); // pdftoppm adds ".png"
    // QProcess::execute returns the exit code, or a negative value when pdftoppm can't be started
    // or crashes, so only a clean exit counts as saved.
    const int status = QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                                                     QStringLiteral("-singlefile"), pdf, base});
    // The scratch PDF is removed whether or not the conversion worked.
    QFile::remove(pdf);
    return status == 0;
}

// The print preview of the week of `anyDay`, for a 4th grade.
bool savePreview(const diary::Diary& diary, QDate anyDay, const QString& path)
{
    // Stored before the preview opens, so the preview reads the grade from the store.
    tally::storeYearGrade(diary.store(), {tally::SchoolType::Elementary, 4});
    bool saved = false;
    // The timer is armed before previewWeek, because the preview's modal loop holds control until
    // the dialog closes. Inside that loop the timer grabs the active modal widget and closes it,
    // which lets previewWeek return with saved set.
    QTimer::singleShot(500, [&saved, &path] {
        QWidget* preview = QApplication::activeModalWidget();
        // If no modal widget is showing after 500 ms, saved stays false.
        saved = preview && preview->grab().save(path);
        if (preview)
            preview->close();
    });
    print::previewWeek(nullptr, diary, anyDay);
    return saved;
}

bool save(QWidget& window, const QString& path)
{
    window.show();
    // Lets the shown window lay itself out and paint before grab.
    QApplication::processEvents();
    return window.grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    // Holds the screen config, the diary and the scratch PDF. All are deleted when main returns.
    QTemporaryDir dir;
    // Only an exact "offscreen" value is rewritten. The config must be in place before
    // QApplication is built, because the platform plugin reads it then.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile screens(dir.filePath(QStringLiteral("screens.json")));
        // QFile::write returns -1 on failure, which the test catches as a negative result.
        if (!screens.open(QIODevice::WriteOnly)
            || screens.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                                             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   < 0)
            return 1;
        // Closing flushes the JSON to disk before the plugin opens the file.
        screens.close();
        // Writes the platform name back with the configfile option, so the offscreen platform has
        // one 1366×768 screen at 96 dpi.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    }
    QApplication app(argc, argv);
    // The argument count is checked after QApplication, which removes the Qt options it recognises
    // from argc and argv.
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER [NAME_SUFFIX]\n");
        return 2;
    }
    look::installApplicationLook(app);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString suffix = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    // With the suffix "-144", png("day") gives OUTPUT_FOLDER/day-144.png.
    const auto png = [&](const char* name) { return folder.filePath(QString::fromLatin1(name) + suffix + QStringLiteral(".png")); };
    QDir(dir.path()).mkpath(QStringLiteral("diary"));
    // The diary's school year is the one containing 10 June 2026.
    const diary::Diary diary(store::DiaryStore(dir.filePath(QStringLiteral("diary"))), diary::SchoolYear::containing(kShown));
    diary::createDiaryIfMissing(diary.store(), diary.year());
    fillSampleDiary(diary);
    diary::writeWeekNotes(diary, kHolidayWeek,
                          {QStringLiteral("友だちの話を最後まで聞き、自分の考えと比べる。"),
                           QStringLiteral("連休明けで落ち着かない子が多かった。朝の会で一週間の見通しを話すとよい。"),
                           QStringLiteral("25日 学年会（運動会の係分担）。水筒を忘れずに。")});
    storeSamplePlan(diary);

    shell::Splash splash;
    day::DayWindow day(diary);
    week::WeekWindow week(diary);
    month::MonthWindow month(diary);
    weekplan::WeekPlanWindow weekPlan(diary);
    // The && chain stops at the first failure. Its order matters: saveWeekPlan adds the 避難訓練 event
    // before the preview and the week plan window read the plan, and savePreview stores the grade.
    const bool ok = save(splash, png("splash")) && day.load(kShown) && save(day, png("day"))
                    && week.load(kShown) && save(week, png("week")) && month.load(kShown)
                    && save(month, png("month")) && week.load(kHolidayWeek)
                    && save(week, png("week-holiday")) && month.load(kHolidayWeek)
                    && save(month, png("month-holiday"))
                    && saveWeekPlan(diary, kHolidayWeek, png("week-plan"), QDir(dir.path()))
                    && savePreview(diary, kHolidayWeek, png("preview")) && weekPlan.load(kHolidayWeek)
                    && save(weekPlan, png("weekplan"));
    // Built after the first chain, and judged separately by planOk, which returns 1 before ok is
    // looked at.
    planwin::TimetableWindow timetable(diary);
    planwin::CalendarWindow calendar(diary);
    // The names offered while a subject is typed: 「国」 in Saturday's first period.
    const auto offerNames = [&timetable] {
        // Cell (6, 1) is Saturday's first period, a day the base timetable leaves empty.
        QLineEdit* box = timetable.cell(6, 1);
        // Shown before setFocus, so the box can take focus.
        timetable.show();
        box->setFocus();
        // Key_unknown with the text 「国」 delivers the character as typed input, which makes the box
        // offer matching subject names.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("国"));
        QApplication::sendEvent(box, &typed);
        // Returns true only so the lambda can sit in the && chain.
        return true;
    };
    const bool planOk = timetable.load() && offerNames() && save(timetable, png("timetable")) && calendar.load()
                        && (calendar.resize(760, 380), save(calendar, png("calendar")));
    if (!planOk)
        return 1;
    // The plan windows failing returns 1 even when the first chain succeeded.
    return ok ? 0 : 1;
}
