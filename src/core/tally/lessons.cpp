#include "core/tally/lessons.h"

#include "core/diary/textform.h"
#include "core/plan/dayrule.h"

#include <QHash>
#include <QSettings>

#include <algorithm>
#include <cstdlib>

namespace corvelle::tally {

namespace {

const QString kAliasGroup = QStringLiteral("tally/aliases");

// The marks that join two subjects in one cell, after NFKC ("／" is "/", "･" is "・").
bool isJoiner(QChar c) { return c == QChar(0x30FB) || c == QLatin1Char('/'); }

// A name without the note in brackets that follows it: "国語(漢字テスト)" (（） after NFKC) and
// "算数【習熟】" are 国語 and 算数; notes in a row go too. A name that is only a note stays.
QString withoutNote(QString name)
{
    while (name.endsWith(QLatin1Char(')')) || name.endsWith(QChar(0x3011))) {
        const QChar close = name.back();
        const QChar open = close == QLatin1Char(')') ? QLatin1Char('(') : QChar(0x3010);
        int depth = 0;
        qsizetype at = -1;
        for (qsizetype i = name.size() - 1; i >= 0; --i) {
            if (name[i] == close)
                ++depth;
            else if (name[i] == open && --depth == 0) {
                at = i;
                break;
            }
        }
        const QString subject = at > 0 ? normalizedName(name.left(at)) : QString();
        if (subject.isEmpty())
            break;
        name = subject;
    }
    return name;
}

} // namespace

int monthSlot(QDate date) { return (date.month() + 8) % 12; }
int calendarMonthOfSlot(int slot) { return (slot + 3) % 12 + 1; }

QString normalizedName(const QString& text) { return diary::compatibilityForm(text).trimmed(); }

bool isSchoolEvent(const QString& subject) { return subject == plan::kEventPeriod || subject == QStringLiteral("行事"); }

const QStringList& knownSubjects()
{
    static const QStringList subjects = {
        QStringLiteral("国語"),     QStringLiteral("社会"),       QStringLiteral("算数"),
        QStringLiteral("数学"),     QStringLiteral("理科"),       QStringLiteral("生活"),
        QStringLiteral("音楽"),     QStringLiteral("図画工作"),   QStringLiteral("美術"),
        QStringLiteral("家庭"),     QStringLiteral("体育"),       QStringLiteral("保健体育"),
        QStringLiteral("技術・家庭"), QStringLiteral("外国語"),   QStringLiteral("英語"),
        QStringLiteral("道徳"),     QStringLiteral("特別の教科 道徳"), QStringLiteral("外国語活動"),
        QStringLiteral("総合的な学習の時間"), QStringLiteral("特別活動"), QStringLiteral("選択教科等"),
    };
    return subjects;
}

AliasTable AliasTable::standard()
{
    // The names teachers write in a timetable, each with the subject it counts towards. The
    // subjects are those of the standard lesson-hour tables of both eras held here (小学校 and
    // 中学校, 2002 and today), named as the lesson-hours note names them (a copy of its tables
    // is tests/tally/lesson-hours.md). A name of one era that counts towards the other era's
    // subject (道徳 towards 特別の教科 道徳, 英語 towards 外国語) is gathered by the standard
    // (standard.cpp), so that both eras count it.
    static const std::pair<const char*, const char*> pairs[] = {
        // 国語
        {"国", "国語"}, {"書写", "国語"},
        // 社会
        {"社", "社会"},
        // 算数, 数学
        {"算", "算数"}, {"数", "数学"},
        // 理科
        {"理", "理科"},
        // 生活
        {"生", "生活"},
        // 音楽
        {"音", "音楽"},
        // 図画工作, 美術
        {"図工", "図画工作"}, {"図", "図画工作"}, {"美", "美術"},
        // 家庭
        {"家", "家庭"}, {"家庭科", "家庭"},
        // 体育, 保健体育
        {"体", "体育"}, {"保体", "保健体育"},
        // 技術・家庭
        {"技家", "技術・家庭"}, {"技・家", "技術・家庭"}, {"技術家庭", "技術・家庭"}, {"技術", "技術・家庭"},
        // 外国語 (英語 is gathered by the standard)
        {"英", "英語"}, {"外", "外国語"},
        // 外国語活動
        {"外活", "外国語活動"},
        // 特別の教科 道徳, 道徳
        {"道", "道徳"}, {"道徳科", "道徳"},
        // 総合的な学習の時間
        {"総合", "総合的な学習の時間"}, {"総", "総合的な学習の時間"}, {"総合学習", "総合的な学習の時間"},
        {"総合的な学習", "総合的な学習の時間"},
        // 特別活動
        {"特活", "特別活動"}, {"学活", "特別活動"}, {"学級活動", "特別活動"}, {"学級指導", "特別活動"},
        // 選択教科等
        {"選択", "選択教科等"}, {"選択教科", "選択教科等"},
    };
    AliasTable table;
    for (const auto& [alias, full] : pairs)
        table.set(QString::fromUtf8(alias), QString::fromUtf8(full));
    return table;
}

AliasTable AliasTable::load(QSettings& settings)
{
    if (!settings.contains(kAliasGroup))
        return standard();
    AliasTable table;
    const QStringList lines = settings.value(kAliasGroup).toStringList();
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            table.set(line.left(tab), line.mid(tab + 1));
    }
    return table;
}

void AliasTable::save(QSettings& settings) const
{
    // One "alias<TAB>full" a line: QSettings keys would mangle the Japanese names.
    QStringList lines;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        lines << it.key() + QLatin1Char('\t') + it.value();
    settings.setValue(kAliasGroup, lines);
}

void AliasTable::set(const QString& alias, const QString& full)
{
    const QString a = normalizedName(alias);
    const QString f = normalizedName(full);
    if (a.isEmpty() || f.isEmpty() || a == f || a.contains(QLatin1Char('\t')) || f.contains(QLatin1Char('\t'))) {
        if (!a.isEmpty())
            m_entries.remove(a);
        return;
    }
    m_entries.insert(a, f);
}

void AliasTable::remove(const QString& alias) { m_entries.remove(normalizedName(alias)); }

QString AliasTable::resolve(const QString& name) const { return m_entries.value(name, name); }

bool AliasTable::isSubject(const QString& name) const
{
    if (m_entries.contains(name) || knownSubjects().contains(name))
        return true;
    return std::find(m_entries.cbegin(), m_entries.cend(), name) != m_entries.cend();
}

QList<Share> sharesOfCell(const QString& cell, const AliasTable& aliases)
{
    QString name = normalizedName(cell);
    if (name.isEmpty())
        return {};
    if (isSchoolEvent(name))
        return {{plan::kEventPeriod, 2}};
    if (!aliases.isSubject(name))
        name = withoutNote(name);
    if (!aliases.isSubject(name)) {
        // Two subjects in one period: half each. A name joining three or more stays one
        // subject as written, so that the teacher sees it rather than a guessed split.
        QStringList parts;
        QString part;
        int joiners = 0;
        int depth = 0; // a mark inside a note joins nothing
        for (const QChar c : name) {
            if (c == QLatin1Char('(') || c == QChar(0x3010))
                ++depth;
            else if ((c == QLatin1Char(')') || c == QChar(0x3011)) && depth > 0)
                --depth;
            if (isJoiner(c) && depth == 0) {
                ++joiners;
                parts << normalizedName(part);
                part.clear();
            } else {
                part += c;
            }
        }
        parts << normalizedName(part);
        for (QString& p : parts)
            if (!aliases.isSubject(p))
                p = withoutNote(p);
        if (joiners == 1 && !parts[0].isEmpty() && !parts[1].isEmpty())
            return {{aliases.resolve(parts[0]), 1}, {aliases.resolve(parts[1]), 1}};
        if (joiners == 1 && (parts[0].isEmpty() != parts[1].isEmpty())) // "国・": a dangling mark
            return {{aliases.resolve(parts[0].isEmpty() ? parts[1] : parts[0]), 2}};
    }
    return {{aliases.resolve(name), 2}};
}

int SubjectCount::total() const
{
    int sum = 0;
    for (int slot = 0; slot < kMonths; ++slot)
        sum += month(slot);
    return sum;
}

int SubjectCount::totalDone() const
{
    int sum = 0;
    for (const int halves : done)
        sum += halves;
    return sum;
}

MonthState LessonCount::monthState(int slot) const
{
    const QDate first = year.first().addMonths(slot);
    const QDate last = first.addDays(first.daysInMonth() - 1);
    if (!doneThrough.isValid() || doneThrough < first)
        return MonthState::Planned;
    return doneThrough >= last ? MonthState::Done : MonthState::Partly;
}

const SubjectCount* LessonCount::find(const QString& subject) const
{
    for (const SubjectCount& count : subjects)
        if (count.subject == subject)
            return &count;
    return nullptr;
}

LessonCount countLessons(const diary::SchoolYear& year, const QList<diary::DaySubjects>& days,
                         const AliasTable& aliases, QDate today)
{
    LessonCount result;
    result.year = year;
    if (today >= year.first())
        result.doneThrough = std::min(today, year.last());

    QHash<QString, qsizetype> at;
    for (const auto& [date, subjects] : days) {
        if (!year.contains(date))
            continue;
        const int slot = monthSlot(date);
        const bool done = result.doneThrough.isValid() && date <= result.doneThrough;
        for (const QString& cell : subjects) {
            for (const Share& share : sharesOfCell(cell, aliases)) {
                auto it = at.find(share.subject);
                if (it == at.end()) {
                    it = at.insert(share.subject, result.subjects.size());
                    result.subjects.push_back(SubjectCount{share.subject, {}, {}});
                }
                SubjectCount& count = result.subjects[*it];
                (done ? count.done : count.planned)[slot] += share.halves;
            }
        }
    }
    // The timetable's order for known subjects; the others as they first came (a stable sort).
    const QStringList& order = knownSubjects();
    const auto rank = [&order](const SubjectCount& c) {
        const qsizetype i = order.indexOf(c.subject);
        return i < 0 ? order.size() : i;
    };
    std::stable_sort(result.subjects.begin(), result.subjects.end(),
                     [&rank](const SubjectCount& a, const SubjectCount& b) { return rank(a) < rank(b); });
    return result;
}

QString halvesText(int halves)
{
    const int whole = std::abs(halves) / 2;
    QString text = QString::number(whole);
    if (std::abs(halves) % 2)
        text += QStringLiteral(".5");
    return halves < 0 ? QLatin1Char('-') + text : text;
}

} // namespace corvelle::tally
