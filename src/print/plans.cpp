#include "print/plans.h"

#include "diary/weekfields.h"
#include "holidays/holidays.h"
#include "plan/planstore.h"
#include "print/render.h"
#include "tally/table.h"

#include <QColor>
#include <QFont>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <optional>

namespace corvelle::print {

namespace {

using diary::WeekEntry;

// Lengths are given in points and set in the dots of the device the document is laid out for.
struct Units {
    double dpi;
    double table(double points) const { return points * dpi / 72.0; }
    double block(double points) const { return points * dpi / 72.0; }
};

const QColor kHolidayRed(0xC0, 0x00, 0x00);
const QColor kSaturdayBlue(0x00, 0x30, 0xA0);
const QColor kHeaderShade(0xEE, 0xEE, 0xEE);
// The school calendar's names (行事, 休業日), apart from the national holidays' red.
const QColor kCalendarBrown(0x80, 0x40, 0x00);

constexpr double kBodyPoints = 9.0;
constexpr double kTitlePoints = 13.0;
constexpr double kSmallPoints = 7.5;
// The least height of a period's row and of the schedule's row: room for a subject and a line of
// content, or to write them in by hand.
constexpr double kPeriodRowPoints = 24;
constexpr double kScheduleRowPoints = 24;
// Room under the week's texts (めあて, 反省, 所見・連絡) and in the reader's boxes.
constexpr double kNotesRoomPoints = 18;
constexpr double kStampRoomPoints = 30;
// The group of the week's texts among the rows that grow to fill the page (the table's rows
// are grouped by their number).
constexpr int kNotesGroup = 100;
// The line of a row's label (a period's number, 予定).
constexpr double kLabelLinePoints = 14;
// Room below each day's text in the month, to write in by hand.
constexpr double kMonthRoomPoints = 24;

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

// The workbook may keep CR LF or a lone CR; the document breaks lines at LF only.
QString plain(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}


// Full-width characters a column holds on the default paper (A4 landscape, 10 mm margins:
// 277 mm) in the body's size, for the cells' line count: `percent` of the width, less padding.
int charsPerLine(double percent)
{
    constexpr double kPrintWidthMm = 277.0;
    constexpr double kCharMm = kBodyPoints * 25.4 / 72.0;
    return std::max(4, static_cast<int>(kPrintWidthMm * percent / 100.0 / kCharMm) - 1);
}

// A cell's pieces, bounded as printedCell says.
QList<std::pair<QString, QTextCharFormat>> printed(const QList<std::pair<QString, QTextCharFormat>>& pieces, int perLine)
{
    QStringList texts;
    for (const auto& piece : pieces)
        texts << piece.first;
    texts = printedCell(texts, perLine);
    QList<std::pair<QString, QTextCharFormat>> out;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out.append({texts[i], pieces[i].second});
    return out;
}

std::unique_ptr<QTextDocument> newDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(printFont(kBodyPoints));
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    return document;
}

QTextTableFormat tableFormat(const Units& u, int headerRows, const QList<QTextLength>& widths)
{
    QTextTableFormat format;
    format.setHeaderRowCount(headerRows);
    format.setBorder(u.table(0.6));
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(u.table(2.5));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(widths);
    return format;
}

void shade(QTextTable* table, int row, int column)
{
    QTextTableCellFormat format = table->cellAt(row, column).format().toTableCellFormat();
    format.setBackground(kHeaderShade);
    table->cellAt(row, column).setFormat(format);
}

// Below a cell's text: an empty paragraph `points` high, room to write in by hand. (A bottom
// margin would not do: the layout leaves out the margin below a cell's last paragraph.)
void addRoom(QTextTable* table, int row, int column, const Units& u, double points)
{
    QTextCursor cursor = table->cellAt(row, column).lastCursorPosition();
    QTextBlockFormat room;
    room.setLineHeight(u.block(points), QTextBlockFormat::MinimumHeight);
    room.setProperty(kGrowingRoom, row);
    cursor.insertBlock(room, textFormat(kSmallPoints));
}

// A table of labelled boxes side by side, each a label over a text and room to write by hand.
struct Box {
    QString label;
    QString text;
    double percent;
};
void addBoxes(QTextCursor& cursor, const Units& u, const QList<Box>& boxes, double roomPoints, int roomGroup)
{
    QList<QTextLength> widths;
    for (const Box& box : boxes)
        widths << QTextLength(QTextLength::PercentageLength, box.percent);
    QTextTable* table = cursor.insertTable(1, static_cast<int>(boxes.size()), tableFormat(u, 0, widths));
    for (int i = 0; i < boxes.size(); ++i) {
        QTextCursor at = table->cellAt(0, i).firstCursorPosition();
        at.insertText(boxes[i].label, textFormat(kSmallPoints, true));
        if (!boxes[i].text.isEmpty()) {
            at.insertBlock();
            const QStringList cut = printedCell({boxes[i].text}, charsPerLine(boxes[i].percent));
            at.insertText(plain(cut.first()), textFormat(kBodyPoints));
        }
        QTextBlockFormat room;
        room.setLineHeight(u.block(roomPoints), QTextBlockFormat::MinimumHeight);
        room.setProperty(kGrowingRoom, roomGroup);
        at.insertBlock(room, textFormat(kSmallPoints));
    }
    cursor.movePosition(QTextCursor::End);
}

// Writes into a cell: each piece of text as its own paragraph, empty pieces left out.
// `minimumHeight` (points) keeps the row at least that tall, even when it is empty.
void fill(QTextTable* table, int row, int column, const QList<std::pair<QString, QTextCharFormat>>& pieces,
          Qt::Alignment alignment = Qt::AlignLeft, double minimumHeight = 0, const Units* u = nullptr)
{
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    QTextBlockFormat block;
    block.setAlignment(alignment);
    cursor.setBlockFormat(block);
    bool first = true;
    for (const auto& [text, format] : pieces) {
        if (text.isEmpty())
            continue;
        if (!first)
            cursor.insertBlock(block);
        cursor.insertText(plain(text), format);
        first = false;
    }
    // The label's line, and a paragraph for the rest of the height.
    if (minimumHeight > 0 && u)
        addRoom(table, row, column, *u, minimumHeight - kLabelLinePoints);
}

QString hoursText(const std::optional<tally::Hours>& hours) { return hours ? hours->text() : QStringLiteral("—"); }
QString halvesOrDash(const std::optional<int>& halves) { return halves ? tally::halvesText(*halves) : QStringLiteral("—"); }

// 時数: each subject's lessons this week, to the end of the week (累計), the year's standard and
// what remains, three subjects to a line of the table.
void addHours(QTextCursor& cursor, const Units& u, const WeekPlan& plan)
{
    QTextBlockFormat gap;
    gap.setTopMargin(u.block(6));
    cursor.insertBlock(gap);
    cursor.insertText(QStringLiteral("時数（%1）").arg(plan.standardCaption), textFormat(kBodyPoints, true));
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
    QTextTable* table = cursor.insertTable(1 + lines, kGroups * kFields, tableFormat(u, 0, widths));
    for (int g = 0; g < kGroups; ++g) {
        for (int f = 0; f < kFields; ++f) {
            fill(table, 0, g * kFields + f, {{captions[f], textFormat(kSmallPoints, true)}}, Qt::AlignHCenter);
            shade(table, 0, g * kFields + f);
        }
    }
    for (int i = 0; i < plan.hours.size(); ++i) {
        const HoursRow& row = plan.hours[i];
        const int line = 1 + i % lines, first = (i / lines) * kFields;
        const QTextCharFormat number = textFormat(kBodyPoints, row.isTotal);
        fill(table, line, first, printed({{row.subject, textFormat(kSmallPoints, row.isTotal)}}, charsPerLine(13)));
        shade(table, line, first);
        fill(table, line, first + 1, {{tally::halvesText(row.week), number}}, Qt::AlignRight);
        fill(table, line, first + 2, {{tally::halvesText(row.total), number}}, Qt::AlignRight);
        fill(table, line, first + 3, {{hoursText(row.standard), number}}, Qt::AlignRight);
        fill(table, line, first + 4, {{halvesOrDash(row.remaining), number}}, Qt::AlignRight);
    }
    cursor.movePosition(QTextCursor::End);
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

QString printCutMark() { return QStringLiteral("…（続きは日記に）"); }

QStringList printedCell(const QStringList& texts, int charsPerLine)
{
    const double perLine = std::max(1, charsPerLine);
    QStringList out;
    int line = -1;   // the line being filled, counted over the cell's paragraphs
    double used = 0; // of it, in full-width characters
    bool cut = false;
    for (const QString& text : texts) {
        if (cut || text.isEmpty()) {
            out << QString();
            continue;
        }
        // Each text is a paragraph of its own. Cut where line kPrintedCellLines would begin.
        ++line;
        used = 0;
        qsizetype cutAt = line >= kPrintedCellLines ? 0 : -1;
        for (qsizetype i = 0; cutAt < 0 && i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                if (i + 1 < text.size() && ++line >= kPrintedCellLines)
                    cutAt = i + 1;
                used = 0;
                continue;
            }
            const char16_t u = c.unicode();
            const double width = u < 0x0100 || (u >= 0xFF61 && u <= 0xFF9F) ? 0.5 : 1.0;
            if (used + width > perLine) {
                used = 0;
                if (++line >= kPrintedCellLines)
                    cutAt = i;
            }
            used += width;
        }
        if (cutAt < 0) {
            out << text;
            continue;
        }
        // The lines that fit, and the mark on a line of its own.
        QString kept = text.left(cutAt);
        while (kept.endsWith(QLatin1Char('\n')) || kept.endsWith(QLatin1Char('\r')))
            kept.chop(1);
        out << (kept.isEmpty() ? printCutMark() : kept + QLatin1Char('\n') + printCutMark());
        cut = true;
    }
    return out;
}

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
    plan.standardCaption = QStringLiteral("%1 %2年").arg(tally::schoolTypeName(choice.grade.school)).arg(choice.grade.grade);
    plan.standardCaption += QStringLiteral("　") + (standard.standard ? standard.standard->source : standard.reason);
}

namespace {

// The names the school calendar gives `date`: its 休業日 and 行事.
QStringList calendarNames(const plan::SchoolCalendar& calendar, QDate date)
{
    QStringList names;
    for (const plan::CalendarEntry& entry : calendar.entries) {
        if (!entry.covers(date) || (entry.kind != plan::EntryKind::Closed && entry.kind != plan::EntryKind::Event))
            continue;
        const QString name = entry.text.trimmed().isEmpty() ? plan::kindName(entry.kind) : entry.text.trimmed();
        if (!names.contains(name))
            names << name;
    }
    return names;
}

plan::SchoolCalendar readCalendar(const diary::Diary& diary, QString& problem)
{
    try {
        return plan::loadPlan(diary.store()).calendar;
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
    const plan::SchoolCalendar calendar = readCalendar(diary, plan.calendarProblem);
    for (std::size_t day = 0; day < plan.calendar.size(); ++day)
        plan.calendar[day] = calendarNames(calendar, plan.dateOf(static_cast<int>(day)));
    plan.texts = readWeekTexts(diary, anyDay);
    countWeekHours(plan, diary.year(), diary.readYearSubjects(), choice);
    return plan;
}

MonthPlan readMonthPlan(const diary::Diary& diary, QDate first)
{
    MonthPlan plan{diary.year().caption(), diary.readMonth(first), {}, {}};
    const plan::SchoolCalendar calendar = readCalendar(diary, plan.calendarProblem);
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

std::unique_ptr<QTextDocument> weekDocument(const WeekPlan& plan, const Sheet& sheet, const WeekOptions& options)
{
    const Units u{sheet.dpi};
    auto document = newDocument();
    document->setMetaInformation(QTextDocument::DocumentTitle, weekTitle(plan));
    const QList<int> shown = plan.shownDays();
    const int columns = 1 + static_cast<int>(shown.size());
    constexpr int kTitleRow = 0, kDaysRow = 1, kScheduleRow = 2, kFirstPeriodRow = 3;
    const int rows = kFirstPeriodRow + diary::column::kPeriods;

    // The percentages leave room for the cells' padding and rules, which they do not include.
    QList<QTextLength> widths{QTextLength(QTextLength::PercentageLength, 4)};
    for (int i = 0; i < shown.size(); ++i)
        widths << QTextLength(QTextLength::PercentageLength, 92.0 / static_cast<double>(shown.size()));

    QTextCursor cursor(document.get());
    QTextTable* table = cursor.insertTable(rows, columns, tableFormat(u, 2, widths));
    table->mergeCells(kTitleRow, 0, 1, columns);
    fill(table, kTitleRow, 0, {{weekTitle(plan), textFormat(kTitlePoints, true)}}, Qt::AlignHCenter);

    fill(table, kScheduleRow, 0, {{QStringLiteral("予定"), textFormat(kSmallPoints, true)}}, Qt::AlignHCenter, kScheduleRowPoints, &u);
    shade(table, kDaysRow, 0);
    shade(table, kScheduleRow, 0);
    for (int period = 1; period <= diary::column::kPeriods; ++period) {
        fill(table, kFirstPeriodRow + period - 1, 0, {{QString::number(period), textFormat(kBodyPoints, true)}},
             Qt::AlignHCenter, kPeriodRowPoints, &u);
        shade(table, kFirstPeriodRow + period - 1, 0);
    }

    for (int i = 0; i < shown.size(); ++i) {
        const int day = shown[i];
        const int column = 1 + i;
        const QDate date = plan.dateOf(day);
        fill(table, kDaysRow, column,
             {{diary::dayCaption(date), textFormat(kBodyPoints, true, dayColor(date))},
              {holidayName(date), textFormat(kSmallPoints, false, kHolidayRed)},
              {plan.calendar[static_cast<std::size_t>(day)].join(QStringLiteral("・")), textFormat(kSmallPoints, false, kCalendarBrown)}},
             Qt::AlignHCenter);
        shade(table, kDaysRow, column);
        if (!plan.kept[static_cast<std::size_t>(day)])
            continue; // outside the year: blank, as in the week window
        const diary::DayEntry& entry = plan.days[static_cast<std::size_t>(day)];
        const int perLine = charsPerLine(92.0 / static_cast<double>(shown.size()));
        fill(table, kScheduleRow, column, printed({{entry.schedule, textFormat(kBodyPoints)}}, perLine));
        for (int period = 1; period <= diary::column::kPeriods; ++period) {
            const auto at = static_cast<std::size_t>(period - 1);
            fill(table, kFirstPeriodRow + period - 1, column,
                 printed({{entry.subjects[at], textFormat(kBodyPoints, true)}, {entry.contents[at], textFormat(kBodyPoints)}},
                         perLine));
        }
    }

    // Below the table: the week's own texts, its lesson hours, and the reader's boxes.
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat gap;
    gap.setTopMargin(u.block(6));
    cursor.setBlockFormat(gap);
    addBoxes(cursor, u,
             {{QStringLiteral("めあて"), plan.texts.aims, 34}, {QStringLiteral("反省"), plan.texts.reflection, 33},
              {QStringLiteral("所見・連絡"), plan.texts.notes, 33}},
             kNotesRoomPoints, kNotesGroup);
    addHours(cursor, u, plan);
    if (options.stampBoxes) {
        cursor.setBlockFormat(gap);
        addBoxes(cursor, u,
                 {{QStringLiteral("コメント"), QString(), 84}, {QStringLiteral("検印"), QStringLiteral("　　年　　月　　日"), 16}},
                 kStampRoomPoints, -1);
    }
    if (!plan.calendarProblem.isEmpty())
        cursor.insertText(plan.calendarProblem, textFormat(kSmallPoints));
    return document;
}

std::unique_ptr<QTextDocument> monthDocument(const MonthPlan& plan, const Sheet& sheet)
{
    const Units u{sheet.dpi};
    auto document = newDocument();
    document->setMetaInformation(QTextDocument::DocumentTitle, monthTitle(plan));
    const QDate first = plan.month.first;
    const int lead = first.dayOfWeek() % 7; // Sunday first
    const int days = first.daysInMonth();
    const int weeks = (lead + days + 6) / 7;
    constexpr int kTitleRow = 0, kWeekdaysRow = 1, kFirstWeekRow = 2;

    QList<QTextLength> widths;
    for (int i = 0; i < 7; ++i)
        widths << QTextLength(QTextLength::PercentageLength, 96.0 / 7.0);
    QTextCursor cursor(document.get());
    QTextTable* table = cursor.insertTable(kFirstWeekRow + weeks, 7, tableFormat(u, 2, widths));
    table->mergeCells(kTitleRow, 0, 1, 7);
    fill(table, kTitleRow, 0, {{monthTitle(plan), textFormat(kTitlePoints, true)}}, Qt::AlignHCenter);

    const QStringList weekdays{QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                               QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")};
    for (int column = 0; column < 7; ++column) {
        const std::optional<QColor> color = column == 0 ? std::optional(kHolidayRed)
                                            : column == 6 ? std::optional(kSaturdayBlue)
                                                          : std::nullopt;
        fill(table, kWeekdaysRow, column, {{weekdays[column], textFormat(kBodyPoints, true, color)}}, Qt::AlignHCenter);
        shade(table, kWeekdaysRow, column);
    }
    for (int n = 1; n <= days; ++n) {
        const int cell = lead + n - 1;
        const QDate date = plan.month.dateOf(n);
        QTextCharFormat number = textFormat(kBodyPoints, true, dayColor(date));
        fill(table, kFirstWeekRow + cell / 7, cell % 7,
             printed({{QString::number(n) + QStringLiteral("日"), number},
                      {holidayName(date), textFormat(kSmallPoints, false, kHolidayRed)},
                      {plan.calendar[static_cast<std::size_t>(n - 1)].join(QStringLiteral("・")),
                       textFormat(kSmallPoints, false, kCalendarBrown)},
                      {plan.month.schedules.value(n - 1), textFormat(kBodyPoints)}},
                     charsPerLine(96.0 / 7.0)));
        addRoom(table, kFirstWeekRow + cell / 7, cell % 7, u, kMonthRoomPoints);
    }
    if (!plan.calendarProblem.isEmpty()) {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(plan.calendarProblem, textFormat(kSmallPoints));
    }
    return document;
}

} // namespace corvelle::print
