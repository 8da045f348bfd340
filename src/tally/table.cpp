#include "tally/table.h"

#include <QSet>

namespace corvelle::tally {

namespace {

std::optional<int> differenceOf(int totalHalves, const Hours& standard)
{
    if (totalHalves < 2 * standard.low)
        return totalHalves - 2 * standard.low;
    if (totalHalves > 2 * standard.high)
        return totalHalves - 2 * standard.high;
    return 0;
}

void add(TallyRow& row, const SubjectCount& count)
{
    for (int slot = 0; slot < kMonths; ++slot)
        row.months[slot] += count.month(slot);
    row.total += count.total();
}

QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

TallyTable makeTable(const LessonCount& count, const StandardChoice& standard)
{
    TallyTable table{count, standard, {}};
    QSet<QString> placed;
    if (standard.standard) {
        for (const StandardRow& s : standard.standard->rows) {
            TallyRow row;
            row.subject = s.subject;
            row.standard = s.hours;
            for (const QString& name : s.countedAs) {
                if (placed.contains(name))
                    continue;
                placed.insert(name);
                if (const SubjectCount* c = count.find(name))
                    add(row, *c);
            }
            table.rows.push_back(row);
        }
    }
    for (const SubjectCount& c : count.subjects) {
        if (placed.contains(c.subject))
            continue;
        TallyRow row;
        row.subject = c.subject;
        row.outsideStandard = standard.standard.has_value();
        add(row, c);
        table.rows.push_back(row);
    }
    TallyRow sum;
    sum.subject = QStringLiteral("合計");
    sum.isTotal = true;
    for (const TallyRow& row : std::as_const(table.rows)) {
        for (int slot = 0; slot < kMonths; ++slot)
            sum.months[slot] += row.months[slot];
        sum.total += row.total;
    }
    if (standard.standard)
        sum.standard = standard.standard->total;
    table.rows.push_back(sum);
    for (TallyRow& row : table.rows)
        if (row.standard)
            row.difference = differenceOf(row.total, *row.standard);
    return table;
}

QStringList columnCaptions()
{
    QStringList captions{QStringLiteral("教科")};
    for (int slot = 0; slot < kMonths; ++slot)
        captions << QStringLiteral("%1月").arg(calendarMonthOfSlot(slot));
    captions << QStringLiteral("合計") << QStringLiteral("標準") << QStringLiteral("過不足");
    return captions;
}

QStringList rowTexts(const TallyRow& row)
{
    QStringList texts{row.subject};
    for (const int halves : row.months)
        texts << halvesText(halves);
    texts << halvesText(row.total);
    texts << (row.standard ? row.standard->text() : row.outsideStandard ? outsideStandardText() : QString());
    if (row.difference)
        texts << (*row.difference > 0 ? QStringLiteral("+") : QString()) + halvesText(*row.difference);
    else
        texts << QString();
    return texts;
}

QByteArray toCsv(const TallyTable& table)
{
    QByteArray bytes("\xEF\xBB\xBF");
    const auto line = [&bytes](const QStringList& fields) {
        QStringList quoted;
        for (const QString& field : fields)
            quoted << csvField(field);
        bytes += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    line(columnCaptions());
    for (const TallyRow& row : table.rows)
        line(rowTexts(row));
    return bytes;
}

QString outsideStandardText() { return QStringLiteral("標準外"); }

QString doneLineCaption(const LessonCount& count)
{
    if (!count.doneThrough.isValid())
        return QStringLiteral("%1はまだ始まっていません。すべて予定です").arg(count.year.caption());
    if (count.doneThrough >= count.year.last())
        return QStringLiteral("%1の終わり（%2月%3日）まで実施")
            .arg(count.year.caption())
            .arg(count.year.last().month())
            .arg(count.year.last().day());
    return QStringLiteral("〜%1月%2日まで実施、以降は予定").arg(count.doneThrough.month()).arg(count.doneThrough.day());
}

} // namespace corvelle::tally
