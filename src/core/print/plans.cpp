#include "core/print/plans.h"

#include "core/diary/weekfields.h"
#include "core/holidays/holidays.h"
#include "core/plan/dayrule.h"
#include "core/plan/planstore.h"
#include "core/print/piecetable.h"
#include "core/print/render.h"
#include "core/tally/table.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace corvelle::print {

namespace {

using diary::WeekEntry;

// Lengths are given in points and set in the dots of the device the document is laid out for.
struct Units {
    double dpi;
    double dots(double points) const { return points * dpi / 72.0; }
};

const QColor kHolidayRed(0xC0, 0x00, 0x00);
const QColor kSaturdayBlue(0x00, 0x30, 0xA0);
const QColor kHeaderShade(0xEE, 0xEE, 0xEE);
// The school calendar's names (行事, 休業日), apart from the national holidays' red.
const QColor kCalendarBrown(0x80, 0x40, 0x00);

// How a document is set: its type and the room around and below its texts, in points.
struct Setting {
    double body = 9.0;
    double small = 7.5; // labels, holidays, the school calendar's names
    double title = 13.0;
    double padding = 2.5; // inside each cell
    double gap = 6;       // above each part below the week's table
    // The least height of a period's row and of the schedule's row: room for a subject and a line
    // of content, or to write them in by hand.
    double periodRow = 24;
    double notesRoom = 18; // under the week's texts (めあて, 反省, 所見・連絡)
    double stampRoom = 30; // in the reader's boxes
    double monthRoom = 24; // below each day's text in the month, to write in by hand
    // The line of a row's label (a period's number, 予定).
    double labelLine() const { return body * 14.0 / 9.0; }
};

// The settings a week may be set in, its own first: when it takes two pages, the first of the
// others that makes it one sheet, less room first, then smaller type, down to 7 points for the
// texts and 6.5 for the labels, about the least a teacher reads on paper without effort.
constexpr std::array<Setting, 6> kWeekSettings{{
    {},
    {.padding = 1.5, .gap = 3, .periodRow = 18, .notesRoom = 6, .stampRoom = 24},
    {.body = 8.5, .small = 7, .title = 12, .padding = 1.5, .gap = 3, .periodRow = 18, .notesRoom = 6, .stampRoom = 24},
    {.body = 8, .small = 7, .title = 11, .padding = 1.2, .gap = 3, .periodRow = 16, .notesRoom = 4, .stampRoom = 24},
    {.body = 7.5, .small = 6.5, .title = 10, .padding = 1, .gap = 2, .periodRow = 16, .notesRoom = 4, .stampRoom = 24},
    {.body = 7, .small = 6.5, .title = 10, .padding = 1, .gap = 2, .periodRow = 14, .notesRoom = 4, .stampRoom = 24},
}};

// The rows that grow together to fill the page (kGrowingRoom): the week's texts, the reader's
// boxes; the table's rows are grouped by their number.
constexpr int kNotesGroup = 100;
constexpr int kStampGroup = -1;

// The IPA fonts ship with the program. IPAmj明朝 has the kanji outside the BMP that names use
// (𠮷) and Symbola the pictographs (😀, 🏃), which the IPA fonts lack; any other font the
// system has fills in what is still missing.
QFont printFont(double points, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("IPAmjMincho"),
                      QStringLiteral("Symbola")});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QTextCharFormat textFormat(double points, bool bold = false, std::optional<QColor> color = std::nullopt)
{
    QTextCharFormat format;
    format.setFont(printFont(points, bold));
    if (color)
        format.setForeground(*color);
    return format;
}

std::unique_ptr<QTextDocument> newDocument(const Setting& s)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(printFont(s.body));
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    return document;
}

TableShape tableShape(const Units& u, const Setting& s, const QList<QTextLength>& widths, int headerRows = 0,
                      std::function<void(QTextTable*)> header = {})
{
    QTextTableFormat format;
    format.setBorder(u.dots(0.6));
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(u.dots(s.padding));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(widths);
    return TableShape{format, headerRows, std::move(header), kHeaderShade, textFormat(s.small)};
}

void shade(QTextTable* table, int row, int column)
{
    QTextTableCellFormat format = table->cellAt(row, column).format().toTableCellFormat();
    format.setBackground(kHeaderShade);
    table->cellAt(row, column).setFormat(format);
}

// The gap above a part below the week's table, in the paragraph before it.
void addGap(QTextCursor& cursor, const Units& u, const Setting& s)
{
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat gap;
    gap.setTopMargin(u.dots(s.gap));
    cursor.setBlockFormat(gap);
}

// A table of labelled boxes side by side, each a label over a text and room to write by hand.
struct Box {
    QString label;
    QString text;
    double percent;
};
void addBoxes(QTextCursor& cursor, const Units& u, const Setting& s, const QList<Box>& boxes, double roomPoints, int roomGroup)
{
    QList<QTextLength> widths;
    Row row{{}, u.dots(roomPoints), true, roomGroup};
    for (const Box& box : boxes) {
        widths << QTextLength(QTextLength::PercentageLength, box.percent);
        row.cells << Cell{{{box.label, textFormat(s.small, true)}, {box.text, textFormat(s.body)}}, charsPerLine(box.percent)};
    }
    addPieceTable(cursor, tableShape(u, s, widths), {row});
}

QString hoursText(const std::optional<tally::Hours>& hours) { return hours ? hours->text() : QStringLiteral("—"); }
QString halvesOrDash(const std::optional<int>& halves) { return halves ? tally::halvesText(*halves) : QStringLiteral("—"); }

// 時数: each subject's lessons this week, to the end of the week (累計), the year's standard and
// what remains, three subjects to a line of the table.
void addHours(QTextCursor& cursor, const Units& u, const Setting& s, const WeekPlan& plan)
{
    addGap(cursor, u, s);
    cursor.insertText(QStringLiteral("時数（%1）").arg(plan.standardCaption), textFormat(s.body, true));
    if (plan.hours.isEmpty())
        return;
    constexpr int kGroups = 3, kFields = 5;
    const QStringList captions{QStringLiteral("教科"), QStringLiteral("今週"), QStringLiteral("累計"), QStringLiteral("標準"),
                               QStringLiteral("残り")};
    QList<QTextLength> widths;
    for (int g = 0; g < kGroups; ++g) {
        widths << QTextLength(QTextLength::PercentageLength, 13);
        for (int f = 1; f < kFields; ++f)
            widths << QTextLength(QTextLength::PercentageLength, 5);
    }
    const int lines = (static_cast<int>(plan.hours.size()) + kGroups - 1) / kGroups;
    QList<Row> rows(1 + lines);
    for (int g = 0; g < kGroups; ++g)
        for (int f = 0; f < kFields; ++f)
            rows[0].cells << Cell{{{captions[f], textFormat(s.small, true)}}, 0, Qt::AlignHCenter, true};
    for (int line = 1; line <= lines; ++line)
        rows[line].cells.resize(kGroups * kFields);
    for (int i = 0; i < plan.hours.size(); ++i) {
        const HoursRow& row = plan.hours[i];
        QList<Cell>& cells = rows[1 + i % lines].cells;
        const int first = (i / lines) * kFields;
        const QTextCharFormat number = textFormat(s.body, row.isTotal);
        cells[first] = Cell{{{row.subject, textFormat(s.small, row.isTotal)}}, charsPerLine(13), Qt::AlignLeft, true};
        cells[first + 1] = Cell{{{tally::halvesText(row.week), number}}, 0, Qt::AlignRight};
        cells[first + 2] = Cell{{{tally::halvesText(row.total), number}}, 0, Qt::AlignRight};
        cells[first + 3] = Cell{{{hoursText(row.standard), number}}, 0, Qt::AlignRight};
        cells[first + 4] = Cell{{{halvesOrDash(row.remaining), number}}, 0, Qt::AlignRight};
    }
    addPieceTable(cursor, tableShape(u, s, widths), rows);
}

std::optional<QColor> dayColor(QDate date)
{
    if (date.dayOfWeek() == Qt::Sunday || holidays::holidayOf(date))
        return kHolidayRed;
    if (date.dayOfWeek() == Qt::Saturday)
        return kSaturdayBlue;
    return std::nullopt;
}

QString holidayName(QDate date)
{
    const std::optional<holidays::Holiday> holiday = holidays::holidayOf(date);
    return holiday ? holiday->name : QString();
}

bool holdsAnything(const diary::DayEntry& day)
{
    const auto any = [](const diary::PeriodTexts& texts) {
        for (const QString& t : texts)
            if (!t.trimmed().isEmpty())
                return true;
        return false;
    };
    return !day.schedule.trimmed().isEmpty() || any(day.subjects) || any(day.contents);
}

} // namespace

QList<int> WeekPlan::shownDays() const
{
    QList<int> shown;
    if (kept[0] && holdsAnything(days[0]))
        shown << 0;
    for (int day = 1; day < WeekEntry::kDays; ++day)
        shown << day;
    return shown;
}

HoursChoice keptHoursChoice()
{
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    return HoursChoice{tally::AliasTable::load(*settings), tally::keptGrade(*settings)};
}

HoursChoice yearHoursChoice(const diary::Diary& diary)
{
    const std::optional<tally::GradeChoice> yearGrade = tally::readYearGrade(diary.store());
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    return HoursChoice{tally::AliasTable::load(*settings), tally::gradeToCount(yearGrade, *settings)};
}

QList<SubjectCount> subjectCounts(const WeekPlan& plan)
{
    QList<SubjectCount> counts;
    for (const HoursRow& row : plan.hours)
        if (!row.isTotal && row.week != 0)
            counts.push_back({row.subject, row.week});
    return counts;
}

void countWeekHours(WeekPlan& plan, const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                    const HoursChoice& choice)
{
    const QDate saturday = plan.sunday.addDays(diary::WeekEntry::kDays - 1);
    QList<diary::DaySubjects> toEnd, week;
    for (const diary::DaySubjects& day : days) {
        if (day.first > saturday)
            continue;
        toEnd.push_back(day);
        if (day.first >= plan.sunday)
            week.push_back(day);
    }
    // Everything up to the week's end counts, done or planned alike; `today` only splits them.
    const tally::StandardChoice standard = tally::standardFor(choice.grade.school, choice.grade.grade, year.startYear());
    const tally::TallyTable totals = tally::makeTable(tally::countLessons(year, toEnd, choice.aliases, saturday), standard);
    const tally::TallyTable thisWeek = tally::makeTable(tally::countLessons(year, week, choice.aliases, saturday), standard);
    plan.hours.clear();
    for (const tally::TallyRow& row : totals.rows) {
        HoursRow out{row.subject, 0, row.total, row.standard, std::nullopt, row.isTotal};
        if (row.difference)
            out.remaining = -*row.difference;
        for (const tally::TallyRow& w : thisWeek.rows)
            if (w.subject == row.subject && w.isTotal == row.isTotal)
                out.week = w.total;
        plan.hours.push_back(out);
    }
    plan.standardCaption = tally::gradeCaption(choice.grade);
    plan.standardCaption += QStringLiteral("　") + (standard.standard ? standard.standard->source : standard.reason);
}

namespace {

// The names the school calendar gives `date`: its 休業日, 行事 and 短縮 days (始業式, 終業式…).
QStringList calendarNames(const plan::SchoolCalendar& calendar, QDate date)
{
    QStringList names;
    for (const plan::CalendarEntry& entry : calendar.entries) {
        if (!entry.covers(date)
            || (entry.kind != plan::EntryKind::Closed && entry.kind != plan::EntryKind::Event && entry.kind != plan::EntryKind::Short))
            continue;
        const QString name = entry.text.trimmed().isEmpty() ? plan::kindName(entry.kind) : entry.text.trimmed();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

plan::YearPlan readYearPlan(const diary::Diary& diary, QString& problem)
{
    try {
        return plan::loadPlan(diary.store());
    } catch (const plan::TableError& error) {
        problem = QStringLiteral("行事予定を読めなかったので、行事と休業日は載せていません（%1）").arg(error.message());
    }
    return {};
}

WeekTexts readWeekTexts(const diary::Diary& diary, QDate anyDay)
{
    const diary::WeekNotes notes = diary::readWeekNotes(diary, anyDay);
    return WeekTexts{notes.aims, notes.reflection, notes.notes};
}

} // namespace

WeekPlan readWeekPlan(const diary::Diary& diary, QDate anyDay, const HoursChoice& choice)
{
    const WeekEntry shape = diary.weekShape(anyDay);
    WeekPlan plan;
    plan.yearCaption = diary.year().caption();
    plan.sunday = shape.sunday;
    for (std::size_t day = 0; day < plan.kept.size(); ++day)
        plan.kept[day] = shape.days[day].kept;
    plan.days = diary.readWeekDays(anyDay);
    const plan::YearPlan yearPlan = readYearPlan(diary, plan.calendarProblem);
    for (std::size_t day = 0; day < plan.calendar.size(); ++day) {
        const QDate date = plan.dateOf(static_cast<int>(day));
        plan.calendar[day] = calendarNames(yearPlan.calendar, date);
        if (plan::planOfDay(date, yearPlan, diary.year()).schoolDay)
            plan.patterns[day] = yearPlan.timetables.timetableFor(date).name;
    }
    plan.texts = readWeekTexts(diary, anyDay);
    countWeekHours(plan, diary.year(), diary.readYearSubjects(), choice);
    return plan;
}

MonthPlan readMonthPlan(const diary::Diary& diary, QDate first)
{
    MonthPlan plan{diary.year().caption(), diary.readMonth(first), {}, {}};
    const plan::SchoolCalendar calendar = readYearPlan(diary, plan.calendarProblem).calendar;
    for (int n = 1; n <= first.daysInMonth(); ++n)
        plan.calendar[static_cast<std::size_t>(n - 1)] = calendarNames(calendar, plan.month.dateOf(n));
    return plan;
}

namespace {
const QString kStampBoxesKey = QStringLiteral("print/stampBoxes");
}

WeekOptions rememberedWeekOptions()
{
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    WeekOptions options;
    options.stampBoxes = settings->value(kStampBoxesKey, true).toBool();
    return options;
}

void rememberWeekOptions(const WeekOptions& options)
{
    const std::unique_ptr<QSettings> settings = tally::openSettings();
    settings->setValue(kStampBoxesKey, options.stampBoxes);
}

QString weekTitle(const WeekPlan& plan)
{
    const QList<int> shown = plan.shownDays();
    return QStringLiteral("%1　週案　%2～%3")
        .arg(plan.yearCaption, diary::dayCaption(plan.dateOf(shown.first())), diary::dayCaption(plan.dateOf(shown.last())));
}

QString monthTitle(const MonthPlan& plan)
{
    return QStringLiteral("%1　%2年%3月の予定").arg(plan.yearCaption).arg(plan.month.first.year()).arg(plan.month.first.month());
}

namespace {

// The week's table: the title and the days (repeated on each page), the schedule, the periods.
PrintedTable addWeekTable(QTextCursor& cursor, const Units& u, const Setting& s, const WeekPlan& plan, const QList<int>& breaks)
{
    const QList<int> shown = plan.shownDays();
    const int columns = 1 + static_cast<int>(shown.size());
    const double dayPercent = 92.0 / static_cast<double>(shown.size());
    // The percentages leave room for the cells' padding and rules, which they do not include.
    QList<QTextLength> widths{QTextLength(QTextLength::PercentageLength, 4)};
    for (int i = 0; i < shown.size(); ++i)
        widths << QTextLength(QTextLength::PercentageLength, dayPercent);

    const auto header = [&, columns](QTextTable* table) {
        table->mergeCells(0, 0, 1, columns);
        fillCell(table, 0, 0, {{weekTitle(plan), textFormat(s.title, true)}}, Qt::AlignHCenter);
        shade(table, 1, 0);
        for (int i = 0; i < shown.size(); ++i) {
            const int day = shown[i];
            const QDate date = plan.dateOf(day);
            fillCell(table, 1, 1 + i,
                     {{diary::dayCaption(date), textFormat(s.body, true, dayColor(date))},
                      {holidayName(date), textFormat(s.small, false, kHolidayRed)},
                      {plan.calendar[static_cast<std::size_t>(day)].join(QStringLiteral("・")),
                       textFormat(s.small, false, kCalendarBrown)},
                      {plan.patterns[static_cast<std::size_t>(day)], textFormat(s.small, true, kCalendarBrown)}},
                     Qt::AlignHCenter);
            shade(table, 1, 1 + i);
        }
    };

    const auto label = [&](const QString& text, double points) {
        return Cell{{{text, textFormat(points, true)}}, 0, Qt::AlignHCenter, true, true};
    };
    const double room = u.dots(s.periodRow - s.labelLine());
    Row schedule{{label(QStringLiteral("予定"), s.small)}, room, false, 2};
    QList<Row> rows{schedule};
    for (int period = 1; period <= diary::column::kPeriods; ++period)
        rows << Row{{label(QString::number(period), s.body)}, room, false, 2 + period};
    const int perLine = charsPerLine(dayPercent);
    for (const int day : shown) {
        const bool kept = plan.kept[static_cast<std::size_t>(day)]; // outside the year: blank, as in the week window
        const diary::DayEntry& entry = plan.days[static_cast<std::size_t>(day)];
        rows[0].cells << Cell{kept ? Texts{{entry.schedule, textFormat(s.body)}} : Texts{}, perLine};
        for (int period = 1; period <= diary::column::kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            rows[period].cells << Cell{kept ? Texts{{entry.subjects[at], textFormat(s.body, true)}, {entry.contents[at], textFormat(s.body)}}
                                            : Texts{},
                                       perLine};
        }
    }
    return addPieceTable(cursor, tableShape(u, s, widths, 2, header), rows, breaks);
}

// Below the week's table: its own texts, its lesson hours, and the reader's boxes.
void addWeekTail(QTextCursor& cursor, const Units& u, const Setting& s, const WeekPlan& plan, const WeekOptions& options)
{
    addGap(cursor, u, s);
    addBoxes(cursor, u, s,
             {{QStringLiteral("めあて"), plan.texts.aims, 34}, {QStringLiteral("反省"), plan.texts.reflection, 33},
              {QStringLiteral("所見・連絡"), plan.texts.notes, 33}},
             s.notesRoom, kNotesGroup);
    addHours(cursor, u, s, plan);
    if (options.stampBoxes) {
        addGap(cursor, u, s);
        addBoxes(cursor, u, s,
                 {{QStringLiteral("コメント"), QString(), 84}, {QStringLiteral("検印"), QStringLiteral("　　年　　月　　日"), 16}},
                 s.stampRoom, kStampGroup);
    }
    if (!plan.calendarProblem.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(plan.calendarProblem, textFormat(s.small));
    }
}

struct WeekBuild {
    std::unique_ptr<QTextDocument> document;
    PrintedTable table;
};

WeekBuild buildWeek(const WeekPlan& plan, const Units& u, const Setting& s, const WeekOptions& options,
                    const QList<int>& breaks = {})
{
    WeekBuild week{newDocument(s), {}};
    week.document->setMetaInformation(QTextDocument::DocumentTitle, weekTitle(plan));
    QTextCursor cursor(week.document.get());
    week.table = addWeekTable(cursor, u, s, plan, breaks);
    addWeekTail(cursor, u, s, plan, options);
    return week;
}

double bottomOf(const QTextDocument& document)
{
    return document.documentLayout()->blockBoundingRect(document.lastBlock()).bottom();
}

// The height of what comes below the week's table, laid out alone on the sheet; nothing when it
// takes more than a page.
std::optional<double> tailHeight(const WeekPlan& plan, const Units& u, const Setting& s, const WeekOptions& options,
                                 const Sheet& sheet)
{
    const std::unique_ptr<QTextDocument> document = newDocument(s);
    QTextCursor cursor(document.get());
    addWeekTail(cursor, u, s, plan, options);
    if (layOutPages(*document, sheet) != 1)
        return std::nullopt;
    return bottomOf(*document);
}

// Where a printed row of the table begins: its label's first line.
double rowTop(const QTextDocument& document, const std::pair<QTextTable*, int>& row)
{
    return document.documentLayout()->blockBoundingRect(row.first->cellAt(row.second, 0).firstCursorPosition().block()).top();
}

bool holdsText(const std::pair<QTextTable*, int>& row)
{
    for (int column = 1; column < row.first->columns(); ++column) {
        const QTextTableCell cell = row.first->cellAt(row.second, column);
        QTextCursor text = cell.firstCursorPosition();
        text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        if (!text.selectedText().trimmed().isEmpty())
            return true;
    }
    return false;
}

// A week laid out on more pages than one: when what comes below its table (`tail` high) does not
// fit on the page of the table's last rows, the printed row to begin a new part of the table
// with, on a new page, so that it does: the fewest last rows, one with text among them.
std::optional<int> breakForTail(const WeekBuild& week, double tail, const Sheet& sheet, double slack)
{
    const QTextDocument& document = *week.document;
    const QList<std::pair<QTextTable*, int>>& rows = week.table.rows;
    const QList<QTextTable*>& parts = week.table.parts;
    if (rows.isEmpty())
        return std::nullopt;
    const double page = sheet.page.height();
    const auto pageOf = [page](double y) { return std::floor((y - 0.5) / page); };
    const double tableEnd = document.documentLayout()->frameBoundingRect(parts.last()).bottom();
    if (pageOf(bottomOf(document)) == pageOf(tableEnd))
        return std::nullopt;
    // A new part repeats the title and the days above its rows.
    const double header = rowTop(document, rows.first()) - document.documentLayout()->frameBoundingRect(parts.first()).top();
    const auto fits = [&](qsizetype from) { return header + (tableEnd - rowTop(document, rows[from])) + tail + slack <= page; };
    qsizetype firstOfLastPart = rows.size() - 1;
    while (firstOfLastPart > 0 && rows[firstOfLastPart - 1].first == parts.last())
        --firstOfLastPart;
    for (qsizetype from = rows.size() - 1; from > firstOfLastPart && fits(from); --from)
        if (holdsText(rows[from]))
            return static_cast<int>(from);
    if (rows.size() - 1 > firstOfLastPart && fits(rows.size() - 1))
        return static_cast<int>(rows.size() - 1);
    return std::nullopt;
}

} // namespace

std::unique_ptr<QTextDocument> weekDocument(const WeekPlan& plan, const Sheet& sheet, const WeekOptions& options)
{
    const Units u{sheet.dpi};
    const Setting& own = kWeekSettings[0];
    WeekBuild week = buildWeek(plan, u, own, options);
    if (sheet.page.isEmpty())
        return std::move(week.document);
    const int pages = layOutPages(*week.document, sheet);
    if (pages == 1)
        return std::move(week.document);
    // A week of two pages is set tighter when that makes it one sheet (one over two pages is
    // longer than its tightest setting holds). The settings only grow tighter: the first that
    // makes one sheet is found by halving.
    if (pages == 2) {
        std::size_t low = 1, high = kWeekSettings.size() - 1;
        std::unique_ptr<QTextDocument> fitted;
        while (low <= high) {
            const std::size_t middle = (low + high) / 2;
            WeekBuild tighter = buildWeek(plan, u, kWeekSettings[middle], options);
            if (layOutPages(*tighter.document, sheet) == 1) {
                fitted = std::move(tighter.document);
                high = middle - 1;
            } else {
                low = middle + 1;
            }
        }
        if (fitted)
            return fitted;
    }
    // A week that runs on keeps what comes below its table (the 検印 and コメント boxes among it)
    // with the table's last rows.
    if (const std::optional<double> tail = tailHeight(plan, u, own, options, sheet)) {
        const double slack = u.dots(2 * own.padding + 2);
        if (const std::optional<int> from = breakForTail(week, *tail, sheet, slack))
            return std::move(buildWeek(plan, u, own, options, {*from}).document);
    }
    return std::move(week.document);
}

std::unique_ptr<QTextDocument> monthDocument(const MonthPlan& plan, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    const Setting s;
    auto document = newDocument(s);
    document->setMetaInformation(QTextDocument::DocumentTitle, monthTitle(plan));
    const QDate first = plan.month.first;
    const int lead = first.dayOfWeek() % 7; // Sunday first
    const int days = first.daysInMonth();
    const int weeks = (lead + days + 6) / 7;

    QList<QTextLength> widths;
    for (int i = 0; i < 7; ++i)
        widths << QTextLength(QTextLength::PercentageLength, 96.0 / 7.0);
    const auto header = [&](QTextTable* table) {
        table->mergeCells(0, 0, 1, 7);
        fillCell(table, 0, 0, {{monthTitle(plan), textFormat(s.title, true)}}, Qt::AlignHCenter);
        const QStringList weekdays{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                   QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
        for (int column = 0; column < 7; ++column) {
            const std::optional<QColor> color = column == 0 ? std::optional(kHolidayRed)
                                                : column == 6 ? std::optional(kSaturdayBlue)
                                                              : std::nullopt;
            fillCell(table, 1, column, {{weekdays[column], textFormat(s.body, true, color)}}, Qt::AlignHCenter);
            shade(table, 1, column);
        }
    };
    QList<Row> rows(weeks);
    for (int week = 0; week < weeks; ++week)
        rows[week] = Row{QList<Cell>(7), u.dots(s.monthRoom), true, 2 + week};
    for (int n = 1; n <= days; ++n) {
        const int cell = lead + n - 1;
        const QDate date = plan.month.dateOf(n);
        rows[cell / 7].cells[cell % 7] =
            Cell{{{QString::number(n) + QStringLiteral("日"), textFormat(s.body, true, dayColor(date))},
                  {holidayName(date), textFormat(s.small, false, kHolidayRed)},
                  {plan.calendar[static_cast<std::size_t>(n - 1)].join(QStringLiteral("・")), textFormat(s.small, false, kCalendarBrown)},
                  {plan.month.schedules.value(n - 1), textFormat(s.body)}},
                 charsPerLine(96.0 / 7.0)};
    }
    QTextCursor cursor(document.get());
    addPieceTable(cursor, tableShape(u, s, widths, 2, header), rows);
    if (!plan.calendarProblem.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(plan.calendarProblem, textFormat(s.small));
    }
    return document;
}

} // namespace corvelle::print
