/*
 * Holds the standard lesson-hour tables as compile-time rows and turns them into HeldTable lists
 * and into the standard for one grade and school year. Each raw row gives a subject, further diary
 * names separated by |, and one Figure per grade. held() converts a raw table, using kNot to leave
 * a grade empty, and heldTables builds the four tables once. standardFor picks the table whose
 * first year fits the school year, takes the grade's column and keeps the table's last row as the
 * total.
 */
#include "core/tally/standard.h"

#include <stdexcept>

// The figures below are copied from the project's notes on the standard lesson hours
// (lesson-hours.md), which give the legal texts and school pages they come from; a test
// compares every figure with a verbatim copy of those tables (tests/tally/lesson-hours.md).

namespace corvelle::tally {

namespace {

// Only low is compared with kNot, and a grade whose low matches becomes no Hours at all.
constexpr int kNot = -1; // not taught in that grade ("–")

struct Figure {
    int low;
    int high;
};
// f gives a single figure with low equal to high, and range gives a span; Hours::isRange later
// tells them apart by low != high.
constexpr Figure f(int hours) { return {hours, hours}; }
constexpr Figure range(int low, int high) { return {low, high}; }
constexpr Figure kDash{kNot, kNot};

// grades has six slots for both school types. Junior-high rows fill three, and held reads only
// gradeCount of them, so the zero-initialised rest is never read.
struct RawRow {
    const char* subject;
    const char* countedAs; // further names of the diary counted here, "|"-separated
    Figure grades[6];
};

// 小学校, 平成29年告示, in force from 2020-04-01 (別表第一).
const RawRow kElementaryCurrent[] = {
    {"国語", "", {f(306), f(315), f(245), f(245), f(175), f(175)}},
    {"社会", "", {kDash, kDash, f(70), f(90), f(100), f(105)}},
    {"算数", "", {f(136), f(175), f(175), f(175), f(175), f(175)}},
    {"理科", "", {kDash, kDash, f(90), f(105), f(105), f(105)}},
    {"生活", "", {f(102), f(105), kDash, kDash, kDash, kDash}},
    {"音楽", "", {f(68), f(70), f(60), f(60), f(50), f(50)}},
    {"図画工作", "", {f(68), f(70), f(60), f(60), f(50), f(50)}},
    {"家庭", "", {kDash, kDash, kDash, kDash, f(60), f(55)}},
    {"体育", "保健", {f(102), f(105), f(105), f(105), f(90), f(90)}},
    {"外国語", "英語", {kDash, kDash, kDash, kDash, f(70), f(70)}},
    {"特別の教科 道徳", "道徳", {f(34), f(35), f(35), f(35), f(35), f(35)}},
    {"外国語活動", "", {kDash, kDash, f(35), f(35), kDash, kDash}},
    {"総合的な学習の時間", "", {kDash, kDash, f(70), f(70), f(70), f(70)}},
    {"特別活動", "", {f(34), f(35), f(35), f(35), f(35), f(35)}},
    {"総授業時数", "", {f(850), f(910), f(980), f(1015), f(1015), f(1015)}},
};

// 中学校, 平成29年告示, in force from 2021-04-01 (別表第二).
const RawRow kJuniorHighCurrent[] = {
    {"国語", "", {f(140), f(140), f(105)}},
    {"社会", "", {f(105), f(105), f(140)}},
    {"数学", "", {f(140), f(105), f(140)}},
    {"理科", "", {f(105), f(140), f(140)}},
    {"音楽", "", {f(45), f(35), f(35)}},
    {"美術", "", {f(45), f(35), f(35)}},
    {"保健体育", "体育|保健", {f(105), f(105), f(105)}},
    {"技術・家庭", "家庭", {f(70), f(70), f(35)}},
    {"外国語", "英語", {f(140), f(140), f(140)}},
    {"特別の教科 道徳", "道徳", {f(35), f(35), f(35)}},
    {"総合的な学習の時間", "", {f(50), f(70), f(70)}},
    {"特別活動", "", {f(35), f(35), f(35)}},
    {"総授業時数", "", {f(1015), f(1015), f(1015)}},
};

// 小学校, 平成10年告示, in force in 2002 (別表第一).
const RawRow kElementary2002[] = {
    {"国語", "", {f(272), f(280), f(235), f(235), f(180), f(175)}},
    {"社会", "", {kDash, kDash, f(70), f(85), f(90), f(100)}},
    {"算数", "", {f(114), f(155), f(150), f(150), f(150), f(150)}},
    {"理科", "", {kDash, kDash, f(70), f(90), f(95), f(95)}},
    {"生活", "", {f(102), f(105), kDash, kDash, kDash, kDash}},
    {"音楽", "", {f(68), f(70), f(60), f(60), f(50), f(50)}},
    {"図画工作", "", {f(68), f(70), f(60), f(60), f(50), f(50)}},
    {"家庭", "", {kDash, kDash, kDash, kDash, f(60), f(55)}},
    {"体育", "保健", {f(90), f(90), f(90), f(90), f(90), f(90)}},
    {"道徳", "", {f(34), f(35), f(35), f(35), f(35), f(35)}},
    {"特別活動", "", {f(34), f(35), f(35), f(35), f(35), f(35)}},
    {"総合的な学習の時間", "", {kDash, kDash, f(105), f(105), f(110), f(110)}},
    {"総授業時数", "", {f(782), f(840), f(910), f(945), f(945), f(945)}},
};

// 中学校, 平成10年告示, in force in 2002 (別表第二). The elective subjects and the integrated
// study were given as ranges, for the school to fill.
const RawRow kJuniorHigh2002[] = {
    {"国語", "", {f(140), f(105), f(105)}},
    {"社会", "", {f(105), f(105), f(85)}},
    {"数学", "", {f(105), f(105), f(105)}},
    {"理科", "", {f(105), f(105), f(80)}},
    {"音楽", "", {f(45), f(35), f(35)}},
    {"美術", "", {f(45), f(35), f(35)}},
    {"保健体育", "体育|保健", {f(90), f(90), f(90)}},
    {"技術・家庭", "家庭", {f(70), f(70), f(35)}},
    {"外国語", "英語", {f(105), f(105), f(105)}},
    {"道徳", "", {f(35), f(35), f(35)}},
    {"特別活動", "", {f(35), f(35), f(35)}},
    {"選択教科等", "選択教科|選択", {range(0, 30), range(50, 85), range(105, 165)}},
    {"総合的な学習の時間", "", {range(70, 100), range(70, 105), range(70, 130)}},
    {"総授業時数", "", {f(980), f(980), f(980)}},
};

// N is deduced from the array, so each raw table is walked whole without a separate count.
template <std::size_t N>
HeldTable held(SchoolType type, int firstYear, const char* source, const RawRow (&rows)[N])
{
    // The three lists are filled in step, so index i of subjects, countedAs and hours all describe
    // the same row.
    HeldTable table{type, firstYear, QString::fromUtf8(source), {}, {}, {}};
    for (const RawRow& row : rows) {
        const QString subject = QString::fromUtf8(row.subject);
        table.subjects << subject;
        // The subject's own name comes first. SkipEmptyParts makes an empty countedAs add nothing,
        // while 体育|保健 adds two names.
        table.countedAs << (QStringList{subject} + QString::fromUtf8(row.countedAs).split(QLatin1Char('|'), Qt::SkipEmptyParts));
        QList<std::optional<Hours>> grades;
        for (int g = 0; g < gradeCount(type); ++g) {
            const Figure& figure = row.grades[g];
            // A dashed grade becomes nullopt, and every other figure, ranges included, becomes
            // Hours.
            grades << (figure.low == kNot ? std::nullopt : std::optional(Hours{figure.low, figure.high}));
        }
        table.hours << grades;
    }
    return table;
}

} // namespace

QString Hours::text() const
{
    return isRange() ? QStringLiteral("%1-%2").arg(low).arg(high) : QString::number(low);
}

QString schoolTypeName(SchoolType type)
{
    // Any type other than Elementary is named 中学校, which covers the other enum value.
    return type == SchoolType::Elementary ? QStringLiteral("小学校") : QStringLiteral("中学校");
}

std::optional<SchoolType> schoolTypeOfName(const QString& name)
{
    // Only the exact names match; any other text gives nothing.
    if (name == QStringLiteral("小学校"))
        return SchoolType::Elementary;
    if (name == QStringLiteral("中学校"))
        return SchoolType::JuniorHigh;
    return std::nullopt;
}

int gradeCount(SchoolType type) { return type == SchoolType::Elementary ? 6 : 3; }

const QList<HeldTable>& heldTables()
{
    // As a function-local static, the list is built on the first call and shared by every later
    // call.
    static const QList<HeldTable> tables = {
        held(SchoolType::Elementary, 2002, "平成10年告示（2002年度から）", kElementary2002),
        held(SchoolType::Elementary, 2020, "平成29年告示（2020年度から）", kElementaryCurrent),
        held(SchoolType::JuniorHigh, 2002, "平成10年告示（2002年度から）", kJuniorHigh2002),
        held(SchoolType::JuniorHigh, 2021, "平成29年告示（2021年度から）", kJuniorHighCurrent),
    };
    return tables;
}

StandardChoice standardFor(SchoolType type, int grade, int startYear)
{
    // The grade is checked first, so a bad grade throws even for a year with no held table.
    if (grade < 1 || grade > gradeCount(type))
        throw std::out_of_range("no such grade");
    const QString school = schoolTypeName(type);
    // The first school year of the tables that are not held, between the two that are.
    const int between = type == SchoolType::Elementary ? 2011 : 2012;
    const int current = type == SchoolType::Elementary ? 2020 : 2021;
    // wanted is the first year of the table to use, or 0 when no held table covers the year. For
    // the elementary school, 2023 gives 2020, 2005 gives 2002, and both 2015 and 1999 give 0.
    const int wanted = startYear >= current ? current : startYear >= 2002 && startYear < between ? 2002 : 0;
    const HeldTable* table = nullptr;
    // No held table has 0 as its first year, so a wanted of 0 always leaves table null.
    for (const HeldTable& t : heldTables())
        if (t.type == type && t.firstYear == wanted)
            table = &t;
    // The reason separates two cases: years before the earliest table, and the span from between
    // to current - 1.
    if (!table) {
        if (startYear < 2002)
            return {std::nullopt, QStringLiteral("%1年度の%2の標準時数は、この版には入っていません（2002年度より前の表です）。")
                                      .arg(startYear)
                                      .arg(school)};
        return {std::nullopt, QStringLiteral("%1年度の%2の標準時数（平成20年告示の表、%3〜%4年度）は、この版には入っていないため表示しません。")
                                  .arg(startYear)
                                  .arg(school)
                                  .arg(between)
                                  .arg(current - 1)};
    }
    GradeStandard standard;
    standard.source = table->source;
    for (qsizetype i = 0; i < table->subjects.size(); ++i) {
        // hours is indexed [subject][grade - 1]; a subject not taught in the grade is skipped and
        // so gets no StandardRow.
        const std::optional<Hours>& hours = table->hours[i][grade - 1];
        if (!hours)
            continue;
        // The last row of every held table is 総授業時数, and it becomes total rather than a subject
        // row.
        if (i == table->subjects.size() - 1) {
            standard.total = *hours;
            break;
        }
        // Rows keep the table's order, and makeTable places the tally's standard rows in this same
        // order.
        standard.rows.push_back(StandardRow{table->subjects[i], table->countedAs[i], *hours});
    }
    return {std::move(standard), QString()};
}

} // namespace corvelle::tally
