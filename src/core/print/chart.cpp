/*
 * Draws the year's lesson-hour progress onto any QPainter and wraps that drawing as a one-object
 * QTextDocument for printing. drawProgress stacks a title, a legend, the total's summary, a
 * wrapped line about short subjects and then a grid of per-subject panels, sized by columnsFor and
 * painted by drawPanel. All lengths are in 96-per-inch dots made by dots(). Period counts arrive
 * as halves, which are integers of half periods, and are turned into text by periodsText;
 * tally::Hours standards are doubled to halves before they are plotted or compared.
 * progressDocument registers a ChartObject handler, owned by the document, that calls drawProgress
 * wherever the layout places the object.
 */
#include "core/print/chart.h"

#include "core/tally/table.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <cmath>

namespace corvelle::print {

namespace {

using tally::ProgressLine;
using tally::YearProgress;

constexpr double kDpi = 96.0;
// Converts points (72 per inch) to dots (96 per inch), so 9 pt gives 12 dots and 7.5 pt gives 10
// dots.
double dots(double points) { return points * kDpi / 72.0; }

// Dark enough to print as black; the short subjects' red prints as a darker grey, and is never
// the only mark (they are also framed thick and named).
const QColor kInk(0x10, 0x10, 0x10);
const QColor kDoneColor(0x1F, 0x4E, 0x9A);
const QColor kForecastColor(0x1F, 0x4E, 0x9A);
const QColor kStandardColor(0x40, 0x40, 0x40);
const QColor kTodayColor(0xB0, 0x50, 0x00);
const QColor kShortColor(0xB0, 0x00, 0x00);
const QColor kGridColor(0xD8, 0xD8, 0xD8);
const QColor kShortShade(0xFB, 0xEC, 0xEC);

QFont chartFont(double points, bool bold = false)
{
    QFont font;
    // The families are tried in order; the pixel size below is clamped to at least 1 so that a
    // very small point size still yields a usable font.
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    // In the chart's dots: the painter scales them to its device as it scales the lines.
    font.setPixelSize(std::max(1, qRound(dots(points))));
    font.setBold(bold);
    return font;
}

QPen pen(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    // Flat caps end each line exactly at its end points, so axes and rules do not run past the
    // plot's edges.
    QPen p(color, width, style, Qt::FlatCap, Qt::MiterJoin);
    return p;
}

// Takes a count of halves and adds thousands separators to the whole part of tally::halvesText's
// result. The sign is set aside first so it is never counted as a digit.
QString periodsText(int halves)
{
    // 1,015 and 12.5, as the teacher reads them.
    const QString text = tally::halvesText(halves);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? text : text.left(point);
    const bool negative = whole.startsWith(QLatin1Char('-'));
    if (negative)
        whole.remove(0, 1);
    // Commas are inserted from the right in steps of three, so earlier inserts never shift the
    // positions still to come: "1015" becomes "1,015", and "-1234.5" becomes "1,234" before the
    // sign and ".5" are put back, giving "-1,234.5".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + (point < 0 ? QString() : text.mid(point));
}

QString standardText(const tally::Hours& hours)
{
    // Hours are whole periods, so each end is doubled to halves before formatting; a range prints
    // as "low-high".
    return hours.isRange() ? QStringLiteral("%1-%2").arg(periodsText(2 * hours.low), periodsText(2 * hours.high))
                           : periodsText(2 * hours.low);
}

// Where a day lies on the time axis, 0 (before 1 April) to 1 (the end of 31 March).
double along(const diary::SchoolYear& year, QDate date)
{
    // Both counts include the day itself, so a date maps to the end of that day: in a 365-day year
    // the first day gives 1/365 and the last gives 1. Callers therefore pass the day before a
    // month's first to mark where that month starts.
    const double days = static_cast<double>(year.first().daysTo(year.last()) + 1);
    return static_cast<double>(year.first().daysTo(date) + 1) / days;
}

// The legend's sample of a line.
void drawSample(QPainter& painter, QPointF at, double length, const QPen& linePen, bool upright = false)
{
    painter.setPen(linePen);
    if (upright)
        painter.drawLine(QPointF(at.x() + length / 2, at.y() - dots(5)), QPointF(at.x() + length / 2, at.y() + dots(5)));
    else
        painter.drawLine(at, QPointF(at.x() + length, at.y()));
}

// Draws text at the left of `box`, and gives the width it took.
double drawText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, align, text);
    // Returns the text's natural advance rather than the box width, so the legend can step past
    // each label by its real length.
    return QFontMetricsF(font).horizontalAdvance(text);
}

// One pen per kind of mark. review is the total panel's review level, and shortFrame replaces
// frame on panels whose subject falls short.
struct Pens {
    QPen done, forecast, standard, review, today, frame, shortFrame;
};

Pens pens()
{
    return Pens{pen(kDoneColor, dots(1.6)),
                pen(kForecastColor, dots(1.2), Qt::DashLine),
                pen(kStandardColor, dots(0.9), Qt::DashDotLine),
                pen(kStandardColor, dots(0.7), Qt::DotLine),
                pen(kTodayColor, dots(0.9), Qt::DotLine),
                pen(QColor(0x70, 0x70, 0x70), dots(0.5)),
                pen(kShortColor, dots(2.0))};
}

// One subject's small chart.
void drawPanel(QPainter& painter, const QRectF& box, const ProgressLine& line, const YearProgress& progress,
               const Pens& p, bool monthLabels)
{
    // The presence of a shortfall alone marks the panel as short: it gets a shaded fill, a thicker
    // frame, a mark in the head and a hollow end point.
    const std::optional<int> shortfall = line.shortfall();
    const QFont nameFont = chartFont(8.5, true);
    const QFont figureFont = chartFont(7.5);
    const QFont smallFont = chartFont(7.5);
    const double pad = dots(3);
    // The head holds two text rows, the name and the figures, plus a 2-dot gap.
    const double headHeight = QFontMetricsF(nameFont).height() + QFontMetricsF(figureFont).height() + dots(2);

    if (shortfall)
        painter.fillRect(box, kShortShade);
    painter.setPen(shortfall ? p.shortFrame : p.frame);
    painter.setBrush(Qt::NoBrush);
    // Inset by half a dot so that the thin frame pen's stroke, which is centred on the rectangle's
    // edge, falls inside the box.
    painter.drawRect(box.adjusted(dots(0.5), dots(0.5), -dots(0.5), -dots(0.5)));

    // The head: the name, and the figures below it; a short subject says by how much.
    const QRectF head(box.left() + pad, box.top() + pad / 2, box.width() - 2 * pad, headHeight);
    const QString name = line.isTotal ? QStringLiteral("合計（年間）") : line.subject;
    QString mark;
    if (shortfall)
        mark = QStringLiteral("▼不足 %1").arg(periodsText(*shortfall));
    // The mark's width plus a 4-dot gap is reserved at the right, and the name is elided to fit
    // what is left.
    const double markWidth = mark.isEmpty() ? 0 : QFontMetricsF(nameFont).horizontalAdvance(mark) + dots(4);
    painter.setFont(nameFont);
    painter.setPen(kInk);
    const QRectF nameBox(head.left(), head.top(), head.width() - markWidth, QFontMetricsF(nameFont).height());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, nameBox.width()));
    if (!mark.isEmpty())
        drawText(painter, QRectF(head.right() - markWidth, head.top(), markWidth, nameBox.height()), mark, nameFont, kShortColor,
                 Qt::AlignRight | Qt::AlignVCenter);
    QStringList figures;
    // 見込み even once the year is over (it is then what was done), so that every page reads alike.
    figures << QStringLiteral("実施 %1").arg(periodsText(line.doneTotal()));
    figures << QStringLiteral("見込み %1").arg(periodsText(line.forecastTotal()));
    figures << (line.standard ? QStringLiteral("標準 %1").arg(standardText(*line.standard)) : QStringLiteral("標準なし"));
    const QRectF figureBox(head.left(), nameBox.bottom(), head.width(), QFontMetricsF(figureFont).height());
    painter.setFont(figureFont);
    painter.drawText(figureBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(figureFont).elidedText(figures.join(QStringLiteral("　")), Qt::ElideRight, figureBox.width()));

    // The plot: periods upwards from 0, the year along.
    const double labelWidth = QFontMetricsF(smallFont).horizontalAdvance(QStringLiteral("1,000")) + dots(2);
    const double monthHeight = monthLabels ? QFontMetricsF(smallFont).height() : dots(2);
    const QRectF plot(box.left() + pad + labelWidth, head.bottom() + dots(3), box.width() - 2 * pad - labelWidth - dots(2),
                      box.bottom() - head.bottom() - dots(3) - monthHeight - pad / 2);
    // A panel too small for a plot keeps only its frame and head.
    if (plot.width() < 10 || plot.height() < 10)
        return;
    // The scale's top is at least 2 halves, one period, so a subject with nothing done and no
    // standard still has a non-zero range. It is raised to the standard's high end and, on the
    // total panel, to the review level. Then 8% headroom is added: a forecast of 1000 halves with
    // a standard high of 525 periods gives a top of 1050 and a high of 1134.
    int top = std::max({line.forecastTotal(), line.doneTotal(), 2});
    if (line.standard)
        top = std::max(top, 2 * line.standard->high);
    if (line.isTotal && progress.total.standard)
        top = std::max(top, 2 * tally::kReviewPeriods);
    const double high = top * 1.08;
    // Maps halves to a y position, with 0 on the plot's bottom edge and high at its top.
    const auto y = [&](int halves) { return plot.bottom() - plot.height() * halves / high; };
    const auto x = [&](QDate date) { return plot.left() + plot.width() * along(progress.year, date); };

    // Months: a light rule at each month's first day, its number under the plot.
    painter.setFont(smallFont);
    for (int slot = 0; slot < tally::kMonths; ++slot) {
        const QDate first = progress.year.first().addMonths(slot);
        // The end of the day before the month's first is the month's start. For slot 0 this is the
        // plot's left edge, which is why that rule is not drawn.
        const double at = x(first.addDays(-1));
        painter.setPen(pen(kGridColor, dots(0.4)));
        if (slot > 0)
            painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
        const double next = x(first.addMonths(1).addDays(-1));
        // When every month's number fits in its share of the width, all twelve are labelled;
        // otherwise only slots 0, 3, 6 and 9 are.
        const bool every = plot.width() / tally::kMonths >= QFontMetricsF(smallFont).horizontalAdvance(QStringLiteral("12")) + dots(2);
        if (monthLabels && (every || slot % 3 == 0)) {
            painter.setPen(kInk);
            // The label is centred across the month's whole span, from this month's start to the
            // next one's.
            painter.drawText(QRectF(at, plot.bottom() + dots(1), next - at, monthHeight), Qt::AlignHCenter | Qt::AlignTop,
                             QString::number(tally::calendarMonthOfSlot(slot)));
        }
    }
    painter.setPen(pen(QColor(0x70, 0x70, 0x70), dots(0.5)));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.setPen(kInk);
    painter.drawText(QRectF(box.left() + pad, plot.bottom() - dots(5), labelWidth - dots(2), dots(10)),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));

    // The standard, as a level with its figure at the axis; a range as two.
    if (line.standard) {
        // The levels are in halves, so y() and periodsText take them directly.
        QList<int> levels{2 * line.standard->low};
        if (line.standard->isRange())
            levels << 2 * line.standard->high;
        for (const int level : levels) {
            painter.setPen(p.standard);
            painter.drawLine(QPointF(plot.left(), y(level)), QPointF(plot.right(), y(level)));
            painter.setPen(kInk);
            painter.drawText(QRectF(box.left() + pad, y(level) - dots(5), labelWidth - dots(2), dots(10)),
                             Qt::AlignRight | Qt::AlignVCenter, periodsText(level));
        }
    }
    // The review level appears only on the total panel, and only when the total has a standard.
    // Its caption sits just above the line, at the plot's left.
    if (line.isTotal && progress.total.standard) {
        painter.setPen(p.review);
        const double level = y(2 * tally::kReviewPeriods);
        painter.drawLine(QPointF(plot.left(), level), QPointF(plot.right(), level));
        painter.setPen(kInk);
        painter.drawText(QRectF(plot.left() + dots(2), level - dots(9), plot.width(), dots(8)), Qt::AlignLeft | Qt::AlignBottom,
                         QStringLiteral("%1（見直しの目安）").arg(periodsText(2 * tally::kReviewPeriods)));
    }

    // Today.
    if (progress.doneThrough.isValid() && progress.doneThrough < progress.year.last()) {
        painter.setPen(p.today);
        const double at = x(progress.doneThrough);
        painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    }

    // Antialiasing is switched on only for the sloped lines and the end mark, and switched off
    // afterwards so later panels' rules and frames stay crisp.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Done: from the year's start to today, week by week.
    QPointF doneEnd(plot.left(), y(0));
    if (!line.done.isEmpty()) {
        QPainterPath path(doneEnd);
        for (qsizetype w = 0; w < line.done.size(); ++w) {
            // done and weekEnds are read in parallel, so weekEnds must have at least done.size()
            // entries. The last done week is cut at doneThrough, putting the line's end at today
            // rather than at the week's end.
            const QDate at = w == line.done.size() - 1 ? std::min(progress.doneThrough, progress.weekEnds[w]) : progress.weekEnds[w];
            path.lineTo(x(at), y(line.done[w]));
        }
        doneEnd = path.currentPosition();
        painter.setPen(p.done);
        painter.drawPath(path);
    }
    // The forecast: from today to 31 March.
    if (progress.todayWeek < progress.weekEnds.size() - 1) {
        QPainterPath path(doneEnd);
        for (qsizetype w = progress.todayWeek + 1; w < line.forecast.size(); ++w)
            path.lineTo(x(progress.weekEnds[w]), y(line.forecast[w]));
        painter.setPen(p.forecast);
        painter.drawPath(path);
        // Where it ends: a hollow mark, filled black when it reaches the standard.
        const QPointF end = path.currentPosition();
        painter.setPen(pen(shortfall ? kShortColor : kInk, dots(1)));
        painter.setBrush(shortfall ? QBrush(Qt::white) : QBrush(kInk));
        painter.drawEllipse(end, dots(2.2), dots(2.2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// How many columns of small charts suit `count` of them in `area`: charts about twice as wide as
// high, as many as fit.
int columnsFor(qsizetype count, const QSizeF& area)
{
    // Tries 1 to 6 columns and scores each by the width a 2:1 chart could use in one cell, min(w,
    // 2h). Cells flatter than 3.2:1 or taller than square are scored at 0.6 of that. For 10 charts
    // in 700x900: 1 column gives cells 700x90, scored 180×0.6=108; 2 columns give 350x180, scored
    // 350; 3 columns give about 233x225, scored about 233. So 2 columns win. The strict comparison
    // keeps the fewer columns on a tie.
    int best = 1;
    double bestScore = -1;
    for (int columns = 1; columns <= 6; ++columns) {
        // Rounds up, so a part-filled last row still counts as a row.
        const qsizetype rows = (count + columns - 1) / columns;
        const double w = area.width() / columns;
        const double h = area.height() / static_cast<double>(rows);
        const double ratio = w / h;
        const double score = std::min(w, 2.0 * h) * (ratio > 3.2 || ratio < 1.0 ? 0.6 : 1.0);
        if (score > bestScore) {
            bestScore = score;
            best = columns;
        }
    }
    return best;
}

} // namespace

QString progressTitle(const YearProgress& progress)
{
    return QStringLiteral("%1　時数の進み具合　%2 %3年")
        .arg(progress.year.caption(), tally::schoolTypeName(progress.school))
        .arg(progress.grade);
}

void drawProgress(QPainter& painter, const QRectF& area, const YearProgress& progress)
{
    // The clip keeps everything inside area. save and restore undo the clip, pen, font, brush and
    // render hints set below.
    painter.save();
    painter.setClipRect(area);
    const Pens p = pens();
    const QFont titleFont = chartFont(12, true);
    const QFont bodyFont = chartFont(9);
    const QFont boldFont = chartFont(9, true);
    const double lineHeight = QFontMetricsF(bodyFont).height() + dots(1.5);
    double top = area.top();

    // The title and the day.
    const QString day = progress.today.isValid()
                            ? QStringLiteral("%1年%2月%3日現在").arg(progress.today.year()).arg(progress.today.month()).arg(progress.today.day())
                            : QString();
    const double titleHeight = QFontMetricsF(titleFont).height();
    drawText(painter, QRectF(area.left(), top, area.width(), titleHeight), progressTitle(progress), titleFont, kInk);
    drawText(painter, QRectF(area.left(), top, area.width(), titleHeight), day, bodyFont, kInk, Qt::AlignRight | Qt::AlignVCenter);
    top += titleHeight + dots(2);

    // The legend: each line's style beside its name.
    {
        double x = area.left();
        const double sample = dots(22);
        const double mid = top + lineHeight / 2;
        // Lays the legend out left to right on one row: the sample, a 3-dot gap, the label and a
        // 10-dot space. Nothing wraps.
        const auto item = [&](const QPen& linePen, const QString& text, bool upright = false) {
            drawSample(painter, QPointF(x, mid), sample, linePen, upright);
            x += sample + dots(3);
            x += drawText(painter, QRectF(x, top, area.right() - x, lineHeight), text, bodyFont, kInk) + dots(10);
        };
        item(p.done, QStringLiteral("実施（週ごとの累計）"));
        // The forecast's label depends on looksAhead: whether the line is worked out ahead or was
        // entered.
        item(p.forecast, progress.looksAhead ? QStringLiteral("見込み（時間割と行事予定から）") : QStringLiteral("予定（入力済み）"));
        item(p.standard, QStringLiteral("標準時数"));
        item(p.today, QStringLiteral("今日"), true);
        top += lineHeight;
    }

    // The year's total against the standard, and the review mark.
    {
        const ProgressLine& total = progress.total;
        QString text = QStringLiteral("年間合計：実施 %1　見込み %2").arg(periodsText(total.doneTotal()), periodsText(total.forecastTotal()));
        if (total.standard) {
            // The difference is taken against the low end of the standard, in halves. A "+" is
            // added only for positive values, since periodsText already shows the sign of a
            // negative: a forecast of 2050 halves against a low of 1015 periods gives a diff of 20
            // halves.
            const int diff = total.forecastTotal() - 2 * total.standard->low;
            text += QStringLiteral("　標準 %1（%2 %3%4）")
                        .arg(standardText(*total.standard), QStringLiteral("過不足"), diff > 0 ? QStringLiteral("+") : QString(),
                             periodsText(diff));
        }
        drawText(painter, QRectF(area.left(), top, area.width(), lineHeight), text, boldFont, kInk);
        top += lineHeight;
        // The warning line appears only when the total has a standard and its forecast reaches the
        // review level.
        if (total.standard && total.forecastTotal() >= 2 * tally::kReviewPeriods) {
            drawText(painter, QRectF(area.left(), top, area.width(), lineHeight),
                     QStringLiteral("※ 年間 %1 単位時間以上の計画です。授業時数の計画を見直すよう求められている水準です。")
                         .arg(periodsText(2 * tally::kReviewPeriods)),
                     boldFont, kShortColor);
            top += lineHeight;
        }
    }

    // The subjects heading below their standard, with their shortfall; wrapped as the width allows.
    {
        const QList<const ProgressLine*> shorts = progress.shortSubjects();
        QString text;
        QColor color = kInk;
        // With no standard at all the line shows the standard's reason; otherwise it either says
        // that every subject reaches its standard or lists the short ones in red.
        if (!progress.standard.standard) {
            text = progress.standard.reason;
        } else if (shorts.isEmpty()) {
            text = QStringLiteral("どの教科も標準時数に届く見込みです。");
        } else {
            QStringList parts;
            for (const ProgressLine* line : shorts)
                parts << QStringLiteral("%1 %2").arg(line->subject, periodsText(*line->shortfall()));
            text = QStringLiteral("▼ 標準時数に届かない見込みの教科（不足する時数）：") + parts.join(QStringLiteral("、"));
            color = kShortColor;
        }
        painter.setFont(boldFont);
        painter.setPen(color);
        const QRectF room(area.left(), top, area.width(), area.bottom() - top);
        // The text is measured with the same flags it is drawn with, so top moves below however
        // many lines the wrapping takes.
        const QRectF used = painter.boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        top = used.bottom() + dots(4);
    }

    // The small charts, the total last.
    QList<const ProgressLine*> lines;
    for (const ProgressLine& line : progress.subjects)
        lines << &line;
    lines << &progress.total;
    const QRectF grid(area.left(), top, area.width(), area.bottom() - top);
    // The grid is skipped when 20 dots or fewer remain below the text.
    if (grid.height() > dots(20)) {
        const int columns = columnsFor(lines.size(), grid.size());
        const auto rows = static_cast<int>((lines.size() + columns - 1) / columns);
        const double w = grid.width() / columns;
        const double h = grid.height() / rows;
        const double gap = dots(3);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int column = static_cast<int>(i % columns);
            const int row = static_cast<int>(i / columns);
            // Each cell is shrunk by the gap at its right and bottom, which leaves space between
            // neighbouring panels.
            const QRectF box(grid.left() + column * w, grid.top() + row * h, w - gap, h - gap);
            drawPanel(painter, box, *lines[i], progress, p, true);
        }
    }
    painter.restore();
}

namespace {

// The same type is given to both the handler and the inserted character's format, which is how the
// layout finds ChartObject.
constexpr int kChartObject = QTextFormat::UserObject + 7;

// The picture as an object of a document, drawn by drawProgress wherever the document is painted.
class ChartObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // Keeps its own YearProgress, so the document can be painted after the caller's value has
    // gone.
    ChartObject(YearProgress progress, QObject* parent) : QObject(parent), m_progress(std::move(progress)) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        // Reads the size that progressDocument stored under the same property key.
        return format.property(QTextFormat::UserProperty + 8).toSizeF();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat&) override
    {
        // Draws into whatever rectangle the layout gives, on whatever painter is in use: the
        // screen, a printer or a PDF.
        drawProgress(*painter, rect, m_progress);
    }

private:
    YearProgress m_progress;
};

} // namespace

std::unique_ptr<QTextDocument> progressDocument(const YearProgress& progress, const Sheet& sheet)
{
    auto document = std::make_unique<QTextDocument>();
    // With no margin, the object sits at the page's origin and can take the page's full size.
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    document->setMetaInformation(QTextDocument::DocumentTitle, progressTitle(progress));
    // The handler is parented to the document, so it is freed together with it.
    document->documentLayout()->registerHandler(kChartObject, new ChartObject(progress, document.get()));
    // The page, less a hair so that the line holding it stays on the one page; on a screen (no
    // page) the size of an A4 page in portrait.
    const QSizeF size = sheet.page.isEmpty() ? QSizeF(dots(535), dots(770))
                                             : QSizeF(sheet.page.width() - 1, sheet.page.height() - dots(4));
    QTextCharFormat format;
    format.setObjectType(kChartObject);
    format.setProperty(QTextFormat::UserProperty + 8, size);
    QTextCursor cursor(document.get());
    // The document holds a single object-replacement character with the chart format. The layout
    // asks intrinsicSize for its size and drawObject to paint it.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    return document;
}

} // namespace corvelle::print

#include "chart.moc"
