#include "print/plans.h"

#include "holidays/holidays.h"

#include <QColor>
#include <QFont>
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

constexpr double kBodyPoints = 9.0;
constexpr double kTitlePoints = 13.0;
constexpr double kSmallPoints = 7.5;
// The least height of a period's row and of the schedule's row: room for a subject and a line of
// content, or to write them in by hand.
constexpr double kPeriodRowPoints = 30;
constexpr double kScheduleRowPoints = 30;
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
    cursor.insertBlock(room, textFormat(kSmallPoints));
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

QList<SubjectCount> subjectCounts(const WeekPlan& plan)
{
    QList<SubjectCount> counts;
    for (const int day : plan.shownDays()) {
        for (const QString& cell : plan.days[static_cast<std::size_t>(day)].subjects) {
            const QString subject = cell.trimmed();
            if (subject.isEmpty())
                continue;
            auto it = std::find_if(counts.begin(), counts.end(), [&](const SubjectCount& c) { return c.subject == subject; });
            if (it == counts.end())
                counts.push_back({subject, 1});
            else
                ++it->periods;
        }
    }
    return counts;
}

WeekPlan readWeekPlan(const diary::Diary& diary, QDate anyDay)
{
    const WeekEntry shape = diary.weekShape(anyDay);
    WeekPlan plan;
    plan.yearCaption = diary.year().caption();
    plan.sunday = shape.sunday;
    for (std::size_t day = 0; day < plan.kept.size(); ++day)
        plan.kept[day] = shape.days[day].kept;
    plan.days = diary.readWeekDays(anyDay);
    return plan;
}

MonthPlan readMonthPlan(const diary::Diary& diary, QDate first)
{
    return MonthPlan{diary.year().caption(), diary.readMonth(first)};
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

std::unique_ptr<QTextDocument> weekDocument(const WeekPlan& plan, double dpi)
{
    const Units u{dpi};
    auto document = newDocument();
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
              {holidayName(date), textFormat(kSmallPoints, false, kHolidayRed)}},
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

    // The week's periods of each subject, below the table.
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat gap;
    gap.setTopMargin(u.block(8));
    cursor.insertBlock(gap);
    const QList<SubjectCount> counts = subjectCounts(plan);
    int total = 0;
    for (const SubjectCount& c : counts)
        total += c.periods;
    cursor.insertText(QStringLiteral("教科別の時数（合計 %1 時間）").arg(total), textFormat(kBodyPoints, true));
    if (!counts.isEmpty()) {
        constexpr int kPairsPerRow = 6;
        const int countRows = (static_cast<int>(counts.size()) + kPairsPerRow - 1) / kPairsPerRow;
        QList<QTextLength> countWidths;
        for (int i = 0; i < kPairsPerRow; ++i)
            countWidths << QTextLength(QTextLength::PercentageLength, 12) << QTextLength(QTextLength::PercentageLength, 4);
        QTextTable* countTable = cursor.insertTable(countRows, 2 * kPairsPerRow, tableFormat(u, 0, countWidths));
        for (int i = 0; i < counts.size(); ++i) {
            const int row = i / kPairsPerRow, column = 2 * (i % kPairsPerRow);
            fill(countTable, row, column, printed({{counts[i].subject, textFormat(kBodyPoints)}}, charsPerLine(12)));
            shade(countTable, row, column);
            fill(countTable, row, column + 1, {{QString::number(counts[i].periods), textFormat(kBodyPoints)}},
                 Qt::AlignRight);
        }
    }
    return document;
}

std::unique_ptr<QTextDocument> monthDocument(const MonthPlan& plan, double dpi)
{
    const Units u{dpi};
    auto document = newDocument();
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
                      {plan.month.schedules.value(n - 1), textFormat(kBodyPoints)}},
                     charsPerLine(96.0 / 7.0)));
        addRoom(table, kFirstWeekRow + cell / 7, cell % 7, u, kMonthRoomPoints);
    }
    return document;
}

} // namespace corvelle::print
