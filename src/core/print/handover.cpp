/*
 * Builds the 引き継ぎ pack in two steps. readHandover first gathers everything into a Handover value:
 * the period, the year plan, the 連絡 texts, each week's plan and the subject hours.
 * handoverDocuments then turns it into one document maker per part, in this order: cover,
 * timetables, calendar, one per week, and hours. Each maker lays out a QTextDocument for a given
 * sheet through the shared helpers heading, paragraph and table. Those helpers always append at
 * the cursor's end, and table passes its rows to addPieceTable.
 */
#include "core/print/handover.h"

#include "core/diary/weekfields.h"
#include "core/holidays/holidays.h"
#include "core/plan/dayrule.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"
#include "core/print/piecetable.h"
#include "core/tally/outlook.h"
#include "core/tally/table.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <stdexcept>

namespace corvelle::print {

namespace {

// In points, set in the sheet's dots.
struct Units {
    // Resolution of the sheet being laid out, in dots per inch.
    double dpi;
    // A point is 1/72 inch, so 10 pt on a 300 dpi sheet is 10 × 300 / 72 ≈ 41.7 dots.
    double dots(double points) const { return points * dpi / 72.0; }
};

constexpr double kBody = 9.5;
constexpr double kSmall = 8;
constexpr double kHeading = 12;
const QColor kShade(0xEE, 0xEE, 0xEE);

QTextCharFormat textFormat(double points, bool bold = false)
{
    // The font's size and weight come from the arguments; the families below are tried in the
    // listed order.
    QFont font;
    // As the printed week: IPAmj明朝 for kanji outside the BMP, Symbola for pictographs.
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("IPAmjMincho"),
                      QStringLiteral("Symbola")});
    font.setPointSizeF(points);
    font.setBold(bold);
    QTextCharFormat format;
    format.setFont(font);
    return format;
}

std::unique_ptr<QTextDocument> newDocument(const QString& title)
{
    auto document = std::make_unique<QTextDocument>();
    // Text inserted without its own format gets the body size.
    document->setDefaultFont(textFormat(kBody).font());
    // No extra space is added around the content inside the document itself.
    document->setDocumentMargin(0);
    // Each document is built once and never edited, so no undo history is kept.
    document->setUndoRedoEnabled(false);
    document->setMetaInformation(QTextDocument::DocumentTitle, title);
    return document;
}

// With `first`, the document's initial empty block is reused rather than a new one inserted, so
// nothing blank precedes the heading; it then also has no top margin.
void heading(QTextCursor& cursor, const Units& u, const QString& text, bool first = false)
{
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block;
    block.setTopMargin(first ? 0 : u.dots(10));
    block.setBottomMargin(u.dots(4));
    if (first)
        cursor.setBlockFormat(block);
    else
        cursor.insertBlock(block);
    cursor.insertText(text, textFormat(kHeading, true));
}

// Always opens a new block, so calling it on an empty document leaves the initial block empty
// above the text.
void paragraph(QTextCursor& cursor, const QString& text, double points = kBody, bool bold = false)
{
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(text, textFormat(points, bold));
}

// A table whose first row names the columns; every cell's text whole, in pieces where long.
void table(QTextCursor& cursor, const Units& u, const QList<double>& percents, const QStringList& captions,
           const QList<QStringList>& lines, const QList<Qt::Alignment>& alignments = {})
{
    QTextTableFormat format;
    format.setBorder(u.dots(0.6));
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(u.dots(2));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One width per entry of `percents`; columns beyond them get no constraint here.
    QList<QTextLength> widths;
    for (const double percent : percents)
        widths << QTextLength(QTextLength::PercentageLength, percent);
    format.setColumnWidthConstraints(widths);
    // Row 0 holds the captions, centred in small bold type on the shaded background; the lambda
    // receives the table to fill.
    const auto header = [&](QTextTable* t) {
        for (int column = 0; column < captions.size(); ++column) {
            fillCell(t, 0, column, {{captions[column], textFormat(kSmall, true)}}, Qt::AlignHCenter);
            QTextTableCellFormat cell = t->cellAt(0, column).format().toTableCellFormat();
            cell.setBackground(kShade);
            t->cellAt(0, column).setFormat(cell);
        }
    };
    QList<Row> rows;
    for (const QStringList& line : lines) {
        Row row;
        for (int column = 0; column < line.size(); ++column) {
            // Decided from the row's first cell, so a row beginning with 合計 is bold in every cell;
            // an empty line adds no cells and never reaches this.
            const bool total = line.constFirst() == QStringLiteral("合計");
            // A column without a width counts as 10 percent when working out characters per line,
            // and a column without an alignment is left-aligned.
            row.cells << Cell{{{line[column], textFormat(kBody, total)}},
                              charsPerLine(percents.value(column, 10)),
                              alignments.value(column, Qt::AlignLeft)};
        }
        rows << row;
    }
    // The table always goes after everything written so far.
    cursor.movePosition(QTextCursor::End);
    addPieceTable(cursor, TableShape{format, 1, header, kShade, textFormat(kSmall)}, rows);
}

QString dayText(QDate date) { return diary::dayCaption(date); }

QString periodText(const Handover& h)
{
    // Both dates through dayText, followed by the number of weeks the period spans.
    return QStringLiteral("%1～%2（%3週）").arg(dayText(h.from), dayText(h.to)).arg(h.weeks);
}

std::unique_ptr<QTextDocument> coverDocument(const Handover& h, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    auto document = newDocument(handoverTitle(h));
    QTextCursor cursor(document.get());
    QTextBlockFormat title;
    title.setAlignment(Qt::AlignHCenter);
    title.setBottomMargin(u.dots(10));
    // The title takes the document's initial block, so it needs no heading(first).
    cursor.setBlockFormat(title);
    cursor.insertText(QStringLiteral("%1　引き継ぎ資料").arg(h.yearCaption), textFormat(18, true));
    // 時数の累計 names the day before `from`, the same day hoursDocument counts up to.
    table(cursor, u, {20, 80}, {QStringLiteral("項目"), QStringLiteral("内容")},
          {{QStringLiteral("学級"), tally::gradeCaption(h.grade)},
           {QStringLiteral("期間"), periodText(h)},
           {QStringLiteral("時数の累計"), QStringLiteral("%1まで").arg(dayText(h.from.addDays(-1)))}});
    heading(cursor, u, QStringLiteral("連絡"));
    // An empty notes list prints a placeholder sentence instead of an empty table.
    if (h.notes.isEmpty()) {
        paragraph(cursor, QStringLiteral("（週案の「所見・連絡」には何も書かれていません）"));
    } else {
        QList<QStringList> lines;
        for (const auto& [monday, text] : h.notes)
            lines << QStringList{QStringLiteral("%1の週").arg(dayText(monday)), text};
        table(cursor, u, {20, 80}, {QStringLiteral("週"), QStringLiteral("所見・連絡")}, lines);
    }
    heading(cursor, u, QStringLiteral("この資料の内容"));
    paragraph(cursor, QStringLiteral("1. 基本時間割と日課　2. 期間中の行事予定　3. 期間中の各週の週案　4. 授業時数（累計・標準・残り）"));
    return document;
}

std::unique_ptr<QTextDocument> timetableDocument(const Handover& h, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    auto document = newDocument(QStringLiteral("%1　時間割と日課").arg(h.yearCaption));
    QTextCursor cursor(document.get());
    QStringList captions{QStringLiteral("時限")};
    for (int weekday = 1; weekday <= plan::kWeekdays; ++weekday)
        captions << plan::weekdayName(weekday);
    // The base timetable comes first, then the patterns in their stored order.
    QList<plan::Timetable> timetables{h.plan.timetables.base};
    timetables += h.plan.timetables.patterns;
    bool first = true;
    for (const plan::Timetable& timetable : timetables) {
        // Any timetable with an empty name is captioned as the base timetable; only the first
        // heading reuses the initial block.
        heading(cursor, u, timetable.name.isEmpty() ? QStringLiteral("基本時間割") : QStringLiteral("日課「%1」").arg(timetable.name), first);
        first = false;
        QList<QStringList> lines;
        for (int period = 1; period <= plan::kPeriods; ++period) {
            QStringList line{QString::number(period)};
            for (int weekday = 1; weekday <= plan::kWeekdays; ++weekday)
                line << timetable.subject(weekday, period);
            lines << line;
        }
        // Seven columns: the period number at 6 percent and six at 15.5 percent, 99 in all. Only
        // the period column is centred.
        table(cursor, u, {6, 15.5, 15.5, 15.5, 15.5, 15.5, 15.5}, captions, lines, {Qt::AlignHCenter});
    }
    // The placeholder appears only when there is no pattern and the base timetable is empty.
    if (timetables.size() == 1 && timetables.first().isEmpty())
        paragraph(cursor, QStringLiteral("（時間割はまだ入っていません）"));
    QList<QStringList> choices;
    for (const plan::PatternChoice& choice : h.plan.timetables.choices)
        if (choice.last >= h.from && choice.first <= h.to)
            choices << QStringList{dayText(choice.first), dayText(choice.last), choice.pattern};
    if (!choices.isEmpty()) {
        heading(cursor, u, QStringLiteral("期間中の日課の指定"));
        table(cursor, u, {25, 25, 50}, {QStringLiteral("開始日"), QStringLiteral("終了日"), QStringLiteral("日課")}, choices);
    }
    // When the plan could not be loaded, the reason is printed last in small type.
    if (!h.planProblem.isEmpty())
        paragraph(cursor, h.planProblem, kSmall);
    return document;
}

std::unique_ptr<QTextDocument> calendarDocument(const Handover& h, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    auto document = newDocument(QStringLiteral("%1　期間中の行事予定").arg(h.yearCaption));
    QTextCursor cursor(document.get());
    heading(cursor, u, QStringLiteral("期間中の行事予定（%1）").arg(periodText(h)), true);
    // The year is taken from `from`; each day in the period is later than that day.
    const diary::SchoolYear year = diary::SchoolYear::containing(h.from);
    QList<QStringList> lines;
    for (const QDate date : h.periodDays) {
        const plan::DayPlan day = plan::planOfDay(date, h.plan, year);
        QStringList names;
        // A public holiday's name comes before the calendar entries.
        if (const std::optional<holidays::Holiday> holiday = holidays::holidayOf(date))
            names << holiday->name;
        for (const plan::CalendarEntry* entry : day.entries)
            names << QStringLiteral("%1：%2").arg(plan::kindName(entry->kind),
                                                 entry->text.trimmed().isEmpty() ? plan::kindName(entry->kind) : entry->text.trimmed());
        // Only school days get a pattern name.
        const QString pattern = day.schoolDay ? h.plan.timetables.timetableFor(date).name : QString();
        // A school day whose timetable row is empty (a Saturday, usually) has no lessons.
        const bool lessons = std::any_of(day.subjects.cbegin(), day.subjects.cend(), [](const QString& s) { return !s.trimmed().isEmpty(); });
        // Not a school day gives 休み; a school day with at least one subject gives 授業日; otherwise
        // 授業なし.
        lines << QStringList{dayText(date), !day.schoolDay ? QStringLiteral("休み") : lessons ? QStringLiteral("授業日") : QStringLiteral("授業なし"),
                             names.join(QStringLiteral("、")), pattern};
    }
    table(cursor, u, {16, 10, 56, 18}, {QStringLiteral("日付"), QStringLiteral("授業"), QStringLiteral("祝日・行事予定"), QStringLiteral("日課")},
          lines);
    if (!h.planProblem.isEmpty())
        paragraph(cursor, h.planProblem, kSmall);
    return document;
}

std::unique_ptr<QTextDocument> hoursDocument(const Handover& h, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    auto document = newDocument(QStringLiteral("%1　授業時数").arg(h.yearCaption));
    QTextCursor cursor(document.get());
    heading(cursor, u, QStringLiteral("授業時数（%1まで）").arg(dayText(h.from.addDays(-1))), true);
    paragraph(cursor, QStringLiteral("標準：%1").arg(h.standardCaption), kSmall);
    // The 見込み column is added only when at least one row has a forecast.
    const bool forecast = std::any_of(h.hours.cbegin(), h.hours.cend(), [](const HandoverHours& r) { return r.forecast.has_value(); });
    QStringList captions{QStringLiteral("教科"), QStringLiteral("累計"), QStringLiteral("標準"), QStringLiteral("残り")};
    // Without a forecast the widths sum to 85 percent; with one, 32 + 4 × 17 = 100.
    QList<double> percents{40, 15, 15, 15};
    if (forecast) {
        captions << QStringLiteral("見込み（年度末）");
        percents = {32, 17, 17, 17, 17};
    }
    QList<QStringList> lines;
    for (const HandoverHours& row : h.hours) {
        // A missing standard or missing remainder is shown as a dash.
        QStringList line{row.subject, tally::halvesText(row.done), row.standard ? row.standard->text() : QStringLiteral("—"),
                         row.remaining ? tally::halvesText(*row.remaining) : QStringLiteral("—")};
        if (forecast)
            line << (row.forecast ? tally::halvesText(*row.forecast) : QStringLiteral("—"));
        lines << line;
    }
    table(cursor, u, percents, captions, lines, {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight});
    return document;
}

// `halves` counts half periods while the standard's bounds are in periods, so the bounds are
// doubled. The result is negative when short of the standard, positive when beyond it, and 0
// inside it. For example, with low 30 and high 35: 56 halves gives −4, 64 gives 0, and 74 gives
// +4.
std::optional<int> differenceOf(int halves, const std::optional<tally::Hours>& standard)
{
    if (!standard)
        return std::nullopt;
    if (halves < 2 * standard->low)
        return halves - 2 * standard->low;
    if (halves > 2 * standard->high)
        return halves - 2 * standard->high;
    return 0;
}

} // namespace

Handover readHandover(const diary::Diary& diary, QDate from, int weeks, const HoursChoice& choice)
{
    const diary::SchoolYear& year = diary.year();
    // A `from` outside the diary's year is rejected before anything is read.
    if (!year.contains(from))
        throw std::invalid_argument("the first day lies outside the year");
    if (weeks < 1)
        throw std::invalid_argument("no week");
    Handover h;
    h.yearCaption = year.caption();
    h.from = from;
    h.grade = choice.grade;
    // dayOfWeek runs from Monday = 1 to Sunday = 7, and % 7 turns Sunday into 0, giving the Sunday
    // on or before `from`. For example, Monday 9/14 gives Sunday 9/13.
    const QDate sunday = from.addDays(-(from.dayOfWeek() % 7));
    // The Saturday of the weeks-th week, capped at the year's last day. For example, 9/13 + 7 × 4
    // − 1 = Saturday 10/10.
    h.to = std::min(sunday.addDays(7 * weeks - 1), year.last());
    // Recounted after the cap. For example, 9/13 to 10/10 gives (27 + 7) / 7 = 4, but a cap at
    // 9/30 gives (17 + 7) / 7 = 3.
    h.weeks = static_cast<int>((sunday.daysTo(h.to) + 7) / 7);
    // The days run from `from` itself, not from the Sunday, through `to`.
    for (QDate d = from; d <= h.to; d = d.addDays(1))
        h.periodDays << d;

    // When loading fails, the plan stays default-constructed and the reason is kept for the
    // documents to print.
    try {
        h.plan = plan::loadPlan(diary.store());
    } catch (const plan::TableError& error) {
        h.planProblem = QStringLiteral("時間割か行事予定のシートを読めなかったので、載せていません（%1）").arg(error.message());
    }
    // The 連絡 of the week before the period (what the teacher wrote last), then of the period's weeks.
    const QDate before = sunday.addDays(-1);
    // The Saturday before the first week is read only when it lies inside the year.
    if (year.contains(before)) {
        const QString notes = diary::readWeekNotes(diary, before).notes;
        if (!notes.trimmed().isEmpty())
            h.notes << std::pair{diary::monday_of(before), notes};
    }
    for (int week = 0; week < h.weeks; ++week) {
        // The first week is read at `from`, since its Sunday may fall before the year starts;
        // later weeks are read at their Sunday.
        const QDate anyDay = std::max(sunday.addDays(7 * week), from);
        h.weekPlans << readWeekPlan(diary, anyDay, choice);
        // The week's notes come from the week plan just read, so each week is read only once.
        const QString& notes = h.weekPlans.last().texts.notes;
        if (!notes.trimmed().isEmpty())
            h.notes << std::pair{diary::monday_of(anyDay), notes};
    }

    // The figures on the day before the period, counted as the tally counts on that day.
    const QDate dayBefore = from.addDays(-1);
    // The counts only go up to the day before the period.
    const QList<diary::DaySubjects> days = diary.readYearSubjects();
    const tally::StandardChoice standard = tally::standardFor(choice.grade.school, choice.grade.grade, year.startYear());
    tally::LessonCount count = tally::countLessons(year, days, choice.aliases, dayBefore);
    const bool looksAhead = tally::hasPlan(h.plan);
    tally::TallyTable table;
    // With a plan, the table also gets the outlook from that day on. Without one, each subject's
    // planned figures are cleared first.
    if (looksAhead) {
        table = tally::makeTable(count, standard, tally::makeOutlook(year, days, h.plan, choice.aliases, dayBefore));
    } else {
        for (tally::SubjectCount& subject : count.subjects)
            subject.planned = {};
        table = tally::makeTable(count, standard);
    }
    for (const tally::TallyRow& row : table.rows) {
        // Rows for school days and school events are left out, keeping the subjects and the
        // totals.
        if (row.isSchoolDays || row.isSchoolEvent)
            continue;
        // The done figure is row.done with a plan and row.total without one.
        HandoverHours out{row.subject, looksAhead ? *row.done : row.total, row.standard, std::nullopt, std::nullopt, row.isTotal};
        if (const std::optional<int> difference = differenceOf(out.done, row.standard))
            out.remaining = -*difference;
        if (looksAhead)
            out.forecast = row.forecast;
        h.hours << out;
    }
    h.standardCaption = tally::gradeCaption(choice.grade) + QStringLiteral("　")
                        + (standard.standard ? standard.standard->source : standard.reason);
    return h;
}

QString handoverTitle(const Handover& handover)
{
    // The first and last days of the period after the year caption.
    return QStringLiteral("%1　引き継ぎ　%2～%3").arg(handover.yearCaption, dayText(handover.from), dayText(handover.to));
}

QList<DocumentMaker> handoverDocuments(const std::shared_ptr<const Handover>& handover, const WeekOptions& options)
{
    // Each maker holds the shared_ptr, so the Handover lives as long as any maker does.
    QList<DocumentMaker> makers{
        [handover](const Sheet& sheet) { return coverDocument(*handover, sheet); },
        [handover](const Sheet& sheet) { return timetableDocument(*handover, sheet); },
        [handover](const Sheet& sheet) { return calendarDocument(*handover, sheet); },
    };
    for (qsizetype i = 0; i < handover->weekPlans.size(); ++i)
        makers << [handover, i, options](const Sheet& sheet) { return weekDocument(handover->weekPlans[i], sheet, options); };
    // The hours document always comes last.
    makers << [handover](const Sheet& sheet) { return hoursDocument(*handover, sheet); };
    return makers;
}

} // namespace corvelle::print
