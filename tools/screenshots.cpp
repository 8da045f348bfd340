// Renders the splash and the three windows to PNG for the README, over a diary with a few
// days filled in. Usage: QT_QPA_PLATFORM=offscreen screenshots OUTPUT_FOLDER
#include "day/form1.h"
#include "holidays/holidays.h"
#include "month/form7.h"
#include "resources/look.h"
#include "shell/splash.h"
#include "store/diarybook.h"
#include "store/schoolyear.h"
#include "week/form5.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvelle;

namespace {

const QDate kShown(2002, 6, 12);
// A week and month with holidays: 文化の日 on a Sunday, the Monday off, 勤労感謝の日 a Saturday.
const QDate kHolidayWeek(2002, 11, 6);

void fillSampleDiary(const store::DiaryStore& diary)
{
    const QStringList subjects = {"国語", "算数", "理科", "社会", "音楽", "体育", "学活"};
    const QStringList plans = {"朝会\n職員会議", "プール開き", "遠足の下見", "授業参観\n懇談会", "漢字テスト", "避難訓練"};
    store::DiaryBook book = store::open_diary_book(diary);
    for (QDate d(2002, 6, 1); d <= QDate(2002, 11, 30); d = d.addDays(1)) {
        if (d.month() != 6 && d.month() != 11)
            continue;
        const int row = store::diary_row_of(store::day_index_of(d));
        const int weekday = store::weekday_of(d);
        if (weekday == 1 || holidays::holidayOf(d))
            continue;
        book.write_cell(row, store::column::kSchedule, plans[d.day() % plans.size()]);
        for (int p = 1; p <= (weekday == 7 ? 4 : 6); ++p)
            book.write_cell(row, store::column::period_subject(p), subjects[(p + d.day()) % subjects.size()]);
    }
    const int row = store::diary_row_of(store::day_index_of(kShown));
    const QStringList contents = {"物語文の音読と感想", "小数のかけ算（筆算）", "植物の成長を観察", "地図記号を調べる",
                                  "合奏の練習", "水泳・けのび"};
    for (int p = 1; p <= contents.size(); ++p)
        book.write_cell(row, store::column::period_content(p), contents[p - 1]);
    book.write_cell(row, store::column::kImpressions, "音読がとても上手になってきた。算数は筆算の位取りでつまずく子が数人。明日もう一度確認する。");
    book.write_cell(row, store::column::kAttendance, "欠席：山田（発熱）\n遅刻：なし");
    book.save_diary_book();
}

bool save(QWidget& window, const QString& path)
{
    window.show();
    QApplication::processEvents();
    return window.grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    look::installApplicationLook(app);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir dir;
    store::DiaryStore diary(dir.path());
    diary.createIfMissing();
    fillSampleDiary(diary);

    shell::frmSplash splash;
    day::Form1 day(diary);
    week::Form5 week(diary);
    month::Form7 month(diary);
    const bool ok = save(splash, out.filePath("splash.png")) && day.load(kShown) && save(day, out.filePath("day.png"))
                    && week.load(kShown) && save(week, out.filePath("week.png")) && month.load(kShown)
                    && save(month, out.filePath("month.png")) && week.load(kHolidayWeek)
                    && save(week, out.filePath("week-holiday.png")) && month.load(kHolidayWeek)
                    && save(month, out.filePath("month-holiday.png"));
    return ok ? 0 : 1;
}
