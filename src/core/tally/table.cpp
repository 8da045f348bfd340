/*
 * Turns a LessonCount into the tally table of subject rows by month and writes it out as captions,
 * cell texts and CSV. The two-argument makeTable places the standard's rows first, then subjects
 * outside the standard, then 合計, then the school-event row. It computes each difference against
 * the standard in half periods. The outlook overload builds three such tables with one standard
 * (forecast, typed and done), merges them row by row by subject, and puts the school-day row
 * first. columnCaptions and rowTexts must agree column for column, and toCsv writes both with
 * quoting.
 */
#include "core/tally/table.h"

#include <QSet>

#include <algorithm>

namespace corvelle::tally {

namespace {

std::optional<int> differenceOf(int totalHalves, const Hours& standard)
{
    // The standard is in periods and the total in half periods. With 105 as both low and high, 200
    // halves gives -10 and 220 gives +10; for a range, anything within it gives 0.
    if (totalHalves < 2 * standard.low)
        return totalHalves - 2 * standard.low;
    if (totalHalves > 2 * standard.high)
        return totalHalves - 2 * standard.high;
    return 0;
}

void add(TallyRow& row, const SubjectCount& count)
{
    // add serves both kinds of row, because the month values and the total come from
    // SubjectCount's own methods.
    for (int slot = 0; slot < kMonths; ++slot)
        row.months[slot] += count.month(slot);
    row.total += count.total();
}

QString csvField(const QString& text)
{
    // Only text holding a comma, a quote or a line break is quoted, and inner quotes are doubled:
    // a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString signedText(const std::optional<int>& difference)
{
    if (!difference)
        return QString();
    // Only positive differences get a leading +; zero and negatives are left to halvesText.
    return (*difference > 0 ? QStringLiteral("+") : QString()) + halvesText(*difference);
}

const TallyRow* rowOf(const TallyTable& table, const TallyRow& like)
{
    // Rows match on the subject and on being 合計 alike, so a subject row can never be taken for the
    // total row.
    for (const TallyRow& row : table.rows)
        if (row.isTotal == like.isTotal && row.subject == like.subject)
            return &row;
    return nullptr;
}

} // namespace

TallyTable makeTable(const LessonCount& count, const StandardChoice& standard, const Outlook& outlook)
{
    // The forecast holds every typed cell of the days taught and more: its rows are every subject
    // typed or planned.
    const TallyTable forecast = makeTable(outlook.forecast, standard);
    // The forecast table's rows and order are the base; the other two tables only supply values.
    TallyTable table = forecast;
    const TallyTable typed = makeTable(count, standard);
    // Done: the forecast's days up to today, which leave out what is typed on a 休業日.
    LessonCount doneOnly = outlook.forecast;
    for (SubjectCount& subject : doneOnly.subjects)
        subject.planned = {};
    const TallyTable done = makeTable(doneOnly, standard);
    // A typed subject the forecast lacks (typed on a 休業日 only) keeps its row, before 合計.
    for (const TallyRow& row : typed.rows) {
        if (rowOf(table, row))
            continue;
        // A school-event row goes at the end after 合計, and any other missing subject goes just
        // before 合計. The 合計 iterator is looked up again on each pass because insert can invalidate
        // it.
        const auto total = std::find_if(table.rows.begin(), table.rows.end(), [](const TallyRow& r) { return r.isTotal; });
        table.rows.insert(row.isSchoolEvent ? table.rows.end() : total, row);
    }
    // A row absent from one of the three tables gets zero for that table's values.
    for (TallyRow& row : table.rows) {
        const TallyRow* f = rowOf(forecast, row);
        row.forecast = f ? f->total : 0;
        // forecast was set on the line above, so dereferencing it here always holds a value.
        row.forecastDifference = row.standard ? differenceOf(*row.forecast, *row.standard) : std::nullopt;
        const TallyRow* t = rowOf(typed, row);
        const TallyRow* d = rowOf(done, row);
        // Months and the total come from the typed table, so those columns show everything typed,
        // closed days included.
        row.months = t ? t->months : std::array<int, kMonths>{};
        row.total = t ? t->total : 0;
        row.difference = row.standard ? differenceOf(row.total, *row.standard) : std::nullopt;
        row.done = d ? d->total : 0;
        row.doneDifference = row.standard ? differenceOf(*row.done, *row.standard) : std::nullopt;
    }
    // The school-day row is built from outlook.schoolDays and put first, and its total is the sum
    // of every month slot.
    TallyRow days;
    days.subject = QStringLiteral("授業日数");
    days.isSchoolDays = true;
    days.months = outlook.schoolDays;
    for (const int n : outlook.schoolDays)
        days.total += n;
    table.rows.prepend(days);
    // count and closedDays replace what was copied from the forecast table, so table.count is the
    // typed count.
    table.count = count;
    table.looksAhead = true;
    table.closedDays = outlook.closedDays;
    return table;
}

TallyTable makeTable(const LessonCount& count, const StandardChoice& standard)
{
    TallyTable table;
    table.count = count;
    table.standard = standard;
    QSet<QString> placed;
    // Without a standard no standard rows are made, and every counted subject becomes its own row.
    if (standard.standard) {
        for (const StandardRow& s : standard.standard->rows) {
            TallyRow row;
            row.subject = s.subject;
            row.standard = s.hours;
            // placed stops one diary name from counting in two standard rows: the first row that
            // lists the name takes it.
            for (const QString& name : s.countedAs) {
                if (placed.contains(name))
                    continue;
                placed.insert(name);
                // A listed name with nothing counted adds nothing, yet the standard row is still
                // kept, so every subject taught in the grade shows, even at zero.
                if (const SubjectCount* c = count.find(name))
                    add(row, *c);
            }
            table.rows.push_back(row);
        }
    }
    const SubjectCount* event = nullptr;
    for (const SubjectCount& c : count.subjects) {
        // The school-event subject never gets a normal row; if several subjects match, the last
        // one is kept.
        if (isSchoolEvent(c.subject))
            event = &c;
        if (placed.contains(c.subject) || isSchoolEvent(c.subject))
            continue;
        TallyRow row;
        row.subject = c.subject;
        // outsideStandard is set only when a standard exists, so without one no row is marked 標準外.
        row.outsideStandard = standard.standard.has_value();
        add(row, c);
        table.rows.push_back(row);
    }
    TallyRow sum;
    sum.subject = QStringLiteral("合計");
    sum.isTotal = true;
    // The sum covers the standard rows and the outside rows but not the school-event row, which is
    // added after it.
    for (const TallyRow& row : std::as_const(table.rows)) {
        for (int slot = 0; slot < kMonths; ++slot)
            sum.months[slot] += row.months[slot];
        sum.total += row.total;
    }
    // 合計 takes the standard's 総授業時数, so its difference is computed with the others below.
    if (standard.standard)
        sum.standard = standard.standard->total;
    table.rows.push_back(sum);
    if (event) {
        TallyRow row;
        row.subject = event->subject;
        row.isSchoolEvent = true;
        add(row, *event);
        table.rows.push_back(row);
    }
    // Differences are filled in last, for every row that has a standard, 合計 included.
    for (TallyRow& row : table.rows)
        if (row.standard)
            row.difference = differenceOf(row.total, *row.standard);
    return table;
}

QStringList columnCaptions(bool looksAhead)
{
    QStringList captions{QStringLiteral("教科")};
    for (int slot = 0; slot < kMonths; ++slot)
        captions << QStringLiteral("%1月").arg(calendarMonthOfSlot(slot));
    captions << QStringLiteral("合計") << QStringLiteral("標準") << QStringLiteral("過不足");
    if (looksAhead)
        captions << QStringLiteral("実施") << QStringLiteral("実施の過不足") << QStringLiteral("見込み")
                 << QStringLiteral("見込みの過不足");
    return captions;
}

QStringList rowTexts(const TallyRow& row, bool looksAhead)
{
    QStringList texts{row.subject};
    // The school-day row holds day counts rather than half periods, so it prints plain numbers and
    // pads the remaining columns with empty texts.
    if (row.isSchoolDays) {
        for (const int days : row.months)
            texts << QString::number(days);
        texts << QString::number(row.total);
        while (texts.size() < columnCaptions(looksAhead).size())
            texts << QString();
        return texts;
    }
    for (const int halves : row.months)
        texts << halvesText(halves);
    texts << halvesText(row.total);
    // The standard column shows the hours, else 標準外 for a subject outside an existing standard,
    // else nothing.
    texts << (row.standard ? row.standard->text() : row.outsideStandard ? outsideStandardText() : QString());
    texts << signedText(row.difference);
    if (looksAhead) {
        // done and forecast are set only by the outlook makeTable; in any other table they stay
        // unset and print blank.
        texts << (row.done ? halvesText(*row.done) : QString()) << signedText(row.doneDifference);
        texts << (row.forecast ? halvesText(*row.forecast) : QString()) << signedText(row.forecastDifference);
    }
    return texts;
}

QByteArray toCsv(const TallyTable& table)
{
    QByteArray bytes("\xEF\xBB\xBF");
    // Each field is quoted as needed, joined with commas and ended with CR LF.
    const auto line = [&bytes](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        bytes += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    // The heading line is written only when it is set, and comes before the captions.
    if (!table.heading.isEmpty())
        line({table.heading});
    line(columnCaptions(table.looksAhead));
    for (const TallyRow& row : table.rows)
        line(rowTexts(row, table.looksAhead));
    return bytes;
}

QString outsideStandardText() { return QStringLiteral("標準外"); }

QString tallyHeading(const LessonCount& count, SchoolType school, int grade, QDate today)
{
    return QStringLiteral("%1 %2 %3年 %4年%5月%6日現在 %7")
        .arg(count.year.caption(), schoolTypeName(school))
        .arg(grade)
        .arg(today.year())
        .arg(today.month())
        .arg(today.day())
        .arg(doneLineCaption(count));
}

QString doneLineCaption(const LessonCount& count)
{
    // An invalid doneThrough means the year has not begun, so every figure is still planned.
    if (!count.doneThrough.isValid())
        return QStringLiteral("%1はまだ始まっていません。すべて予定です").arg(count.year.caption());
    // Once doneThrough reaches the year's last day the whole year is done; otherwise the caption
    // names the last day done.
    if (count.doneThrough >= count.year.last())
        return QStringLiteral("%1の終わり（%2月%3日）まで実施")
            .arg(count.year.caption())
            .arg(count.year.last().month())
            .arg(count.year.last().day());
    return QStringLiteral("〜%1月%2日まで実施、以降は予定").arg(count.doneThrough.month()).arg(count.doneThrough.day());
}

} // namespace corvelle::tally
