#pragma once

// The lesson-hour table as the window, the CSV file and the command line show it: one row per
// subject, a column per month from April to March, the year's total, the standard hours of the
// chosen grade and the difference (過不足), then a row of the totals.
//
// Looking ahead with the year's plan (core/tally/outlook.h), the table also has a first row 授業日数
// (the school days of each month and of the year) and four more columns: 実施 (the periods done)
// and its 過不足, 見込み (done, plus what is typed or planned for the school days to come) and
// its 過不足. Without a plan it is the table above, column for column.

#include "core/tally/lessons.h"
#include "core/tally/outlook.h"
#include "core/tally/standard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace corvelle::tally {

struct TallyRow {
    QString subject;
    std::array<int, kMonths> months{}; // half periods
    int total = 0;                     // half periods
    std::optional<Hours> standard;
    std::optional<int> difference; // half periods beyond the standard (below it: negative; within a range: 0)
    bool isTotal = false;
    // A subject the chosen standard does not name (クラブ, a name written wrongly): its 標準
    // cell says so rather than staying blank.
    bool outsideStandard = false;
    // Looking ahead: the periods done and the forecast, each with its difference to the standard.
    std::optional<int> done;
    std::optional<int> doneDifference;
    std::optional<int> forecast;
    std::optional<int> forecastDifference;
    bool isSchoolDays = false; // the row 授業日数: days, not half periods, in the month columns and 合計
    bool isSchoolEvent = false; // the row 学校行事 after 合計: periods given to 行事, in no subject and not in 合計
};

struct TallyTable {
    LessonCount count;
    StandardChoice standard;
    // (授業日数,) the standard's subjects in its order, the other subjects, 合計, then 学校行事 when
    // any period was given to a 行事
    QList<TallyRow> rows;
    bool looksAhead = false;
    QList<ClosedDay> closedDays; // looking ahead: 休業日 holding typed subjects, counted in neither 実施 nor 見込み
    QString heading;             // the CSV's first line (tallyHeading); none when empty
};

// The standard's subjects come first, each gathering the diary's subjects counted towards it
// (外国語 takes 英語 too); a subject of the standard with no lesson yet still has its row.
TallyTable makeTable(const LessonCount& count, const StandardChoice& standard);
// The same, looking ahead: the rows of every subject typed or planned, with 実施 and 見込み.
TallyTable makeTable(const LessonCount& count, const StandardChoice& standard, const Outlook& outlook);

// 教科, 4月 … 3月, 合計, 標準, 過不足; looking ahead then 実施, 実施の過不足, 見込み, 見込みの過不足
QStringList columnCaptions(bool looksAhead = false);
// The cells of a row as text: half periods as "12.5", a range as "70-130", the difference
// signed ("+3", "-2.5", "0"); no standard: empty, or 標準外 for a subject outside the standard.
QStringList rowTexts(const TallyRow& row, bool looksAhead = false);

// The table as CSV: UTF-8 with a byte-order mark (so that a spreadsheet reads the Japanese),
// CRLF line ends, fields quoted where they need it; the heading, when the table has one, first.
QByteArray toCsv(const TallyTable& table);

// What a table counts, in one line: "2026年度 小学校 5年 2026年12月13日現在 〜12月13日まで実施、以降は予定".
QString tallyHeading(const LessonCount& count, SchoolType school, int grade, QDate today);

// Where done ends and planned begins: "〜12月13日まで実施、以降は予定".
QString doneLineCaption(const LessonCount& count);

// The 標準 cell of a subject the standard does not name.
QString outsideStandardText();

} // namespace corvelle::tally
