#include "core/diary/search.h"

#include "core/diary/diary.h"
#include "core/diary/textform.h"
#include "core/diary/weekfields.h"
#include "core/diary/yearfiles.h"

#include <QMap>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvelle::diary {

namespace {

constexpr int kFieldsOfADay = 2 + 2 * column::kPeriods + 1;

// The code point that begins at `at` (a lone surrogate stands for itself), and its length.
std::pair<char32_t, qsizetype> codePointAt(const QString& text, qsizetype at)
{
    const char16_t unit = text.at(at).unicode();
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(unit, text.at(at + 1).unicode()), 2};
    return {unit, 1};
}

// Letters in one case, in place. Simple case folding keeps every character's length, so the
// positions of the text stay as they are.
void foldCase(QString& text)
{
    QChar* out = nullptr; // the text is copied only when a letter changes
    for (qsizetype at = 0; at < text.size();) {
        const auto [c, length] = codePointAt(text, at);
        const char32_t folded = c < 0x80 ? (c >= U'A' && c <= U'Z' ? c + 0x20 : c) : QChar::toCaseFolded(c);
        if (folded != c && QChar::requiresSurrogates(folded) == (length == 2)) {
            if (!out)
                out = text.data();
            if (length == 2) {
                out[at] = QChar(QChar::highSurrogate(folded));
                out[at + 1] = QChar(QChar::lowSurrogate(folded));
            } else {
                out[at] = QChar(static_cast<char16_t>(folded));
            }
        }
        at += length;
    }
}

// The first code point of a character's full decomposition.
char32_t firstOfDecomposition(char32_t c)
{
    for (int depth = 0; depth < 8 && QChar::decompositionTag(c) != QChar::NoDecomposition; ++depth) {
        const QString parts = QChar::decomposition(c);
        if (parts.isEmpty())
            break;
        c = codePointAt(parts, 0).first;
    }
    return c;
}

// Characters that may join the one before them although they are no combining marks: the
// Hangul vowels and final consonants, and (taken broadly) the vowel signs of the Indic,
// Myanmar, Balinese and other Brahmic scripts.
bool mayJoinThePrevious(char32_t c)
{
    return (c >= 0x1161 && c <= 0x1175) || (c >= 0x11A8 && c <= 0x11C2) || (c >= 0x0900 && c <= 0x109F)
        || (c >= 0x1B00 && c <= 0x1B7F) || (c >= 0x11000 && c <= 0x11FFF);
}

// Whether the compatibility form of a text is that of the part before `c` followed by that of
// the part from `c` on: `c` begins with a character that combines with nothing before it.
bool isBoundaryBefore(char32_t c)
{
    const char32_t first = firstOfDecomposition(c);
    return QChar::combiningClass(first) == 0 && !mayJoinThePrevious(first);
}

// For each character of the Basic Multilingual Plane: whether a piece of the text begins at it,
// and the one unit it becomes on its own (compared form, one case), or 0 when it becomes more or
// fewer units. Made once, at the first search, in a few milliseconds; nearly every character of a diary is one unit
// that stays as it is, and a text of those alone is compared as it is stored.
struct UnitTable {
    static constexpr std::uint8_t kBoundary = 1; // a piece begins here
    static constexpr std::uint8_t kAsStored = 2; // and the unit is its own compared form
    std::array<std::uint8_t, 0x10000> flags{};
    std::array<char16_t, 0x10000> alone{};

    UnitTable()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            QString form;
            if (QChar::decompositionTag(c) == QChar::NoDecomposition || (c >= 0xAC00 && c <= 0xD7A3))
                form = QString(QChar(static_cast<char16_t>(c))); // a Hangul syllable is its own form
            else
                form = compatibilityForm(QString(QChar(static_cast<char16_t>(c))));
            foldCase(form);
            if (form.size() == 1 && !form.at(0).isSurrogate())
                alone[c] = form.at(0).unicode();
            if (isBoundaryBefore(c))
                flags[c] = alone[c] == c ? kBoundary | kAsStored : kBoundary;
        }
    }
    bool beginsPiece(char16_t unit) const { return flags[unit] & kBoundary; }
    bool asStored(char16_t unit) const { return flags[unit] & kAsStored; }
};

const UnitTable& unitTable()
{
    static const UnitTable table;
    return table;
}

// A text in the form it is compared in, and for each of its units the stored characters it
// came from.
struct FoldedText {
    struct Span {
        qsizetype begin;
        qsizetype end;
    };
    QString text;
    std::vector<Span> origin; // empty: each unit came from the stored unit at its own index

    TextMatch stored(qsizetype position, qsizetype length) const
    {
        if (origin.empty())
            return {position, length};
        const qsizetype begin = origin[static_cast<std::size_t>(position)].begin;
        return {begin, origin[static_cast<std::size_t>(position + length - 1)].end - begin};
    }
};

// The compared form of a stored text, piece by piece: a piece runs from a boundary to the next,
// so that its form is the part of the whole text's form it accounts for, and every unit of that
// part came from the whole piece.
FoldedText fold(const QString& stored)
{
    const UnitTable& table = unitTable();
    const char16_t* units = reinterpret_cast<const char16_t*>(stored.constData());
    const qsizetype size = stored.size();
    FoldedText folded;
    if (std::all_of(units, units + size, [&](char16_t u) { return table.asStored(u); })) {
        folded.text = stored;
        return folded;
    }
    // The form is written straight into the text's units, which grow when a piece needs more.
    folded.text.resize(size + 8);
    QChar* out = folded.text.data();
    qsizetype written = 0;
    const auto room = [&](qsizetype needed) {
        if (written + needed > folded.text.size()) {
            folded.text.resize(2 * (written + needed));
            out = folded.text.data();
        }
    };
    folded.origin.reserve(static_cast<std::size_t>(size + 8));
    const auto beginsPiece = [&](qsizetype at) {
        const char16_t unit = units[at];
        if (!QChar::isSurrogate(unit))
            return table.beginsPiece(unit);
        const auto [c, length] = codePointAt(stored, at);
        return length == 1 || isBoundaryBefore(c); // a lone surrogate stands alone
    };
    for (qsizetype begin = 0; begin < size;) {
        qsizetype end = begin + codePointAt(stored, begin).second;
        while (end < size && !beginsPiece(end))
            end += codePointAt(stored, end).second;
        const char16_t alone = end - begin == 1 && !QChar::isSurrogate(units[begin]) ? table.alone[units[begin]] : 0;
        if (alone != 0) {
            room(1);
            out[written++] = QChar(alone);
            folded.origin.push_back({begin, end});
            begin = end;
            continue;
        }
        QString form = compatibilityForm(stored.sliced(begin, end - begin));
        foldCase(form);
        room(form.size());
        std::copy(form.cbegin(), form.cend(), out + written);
        written += form.size();
        folded.origin.insert(folded.origin.end(), static_cast<std::size_t>(form.size()), FoldedText::Span{begin, end});
        begin = end;
    }
    folded.text.truncate(written);
    return folded;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

void appendOneLine(QString& line, const QString& text, qsizetype from, qsizetype to)
{
    for (qsizetype at = from; at < to; ++at) {
        const QChar c = text.at(at);
        if (isLineBreak(c)) {
            if (c == u'\r' && at + 1 < to && text.at(at + 1) == u'\n')
                ++at; // CR LF is one line break
            line += u'↵';
        } else if (c.category() == QChar::Other_Control) {
            line += u' ';
        } else {
            line += c;
        }
    }
}

void appendDayTexts(QList<FieldText>& texts, QDate date, const DayEntry& day)
{
    const auto add = [&](Field field, const QString& text) {
        if (!text.isEmpty())
            texts.push_back({date, field, text});
    };
    add(Field::Schedule, day.schedule);
    for (int period = 1; period <= column::kPeriods; ++period)
        add(subjectField(period), day.subjects[static_cast<std::size_t>(period - 1)]);
    for (int period = 1; period <= column::kPeriods; ++period)
        add(contentField(period), day.contents[static_cast<std::size_t>(period - 1)]);
    add(Field::Impressions, day.impressions);
    add(Field::Attendance, day.attendance);
}

} // namespace

Field subjectField(int period)
{
    if (period < 1 || period > column::kPeriods)
        throw std::out_of_range("no such period");
    return static_cast<Field>(static_cast<int>(Field::Subject1) + period - 1);
}

Field contentField(int period)
{
    if (period < 1 || period > column::kPeriods)
        throw std::out_of_range("no such period");
    return static_cast<Field>(static_cast<int>(Field::Content1) + period - 1);
}

int periodOf(Field field)
{
    const int n = static_cast<int>(field);
    if (field >= Field::Subject1 && field <= Field::Subject7)
        return n - static_cast<int>(Field::Subject1) + 1;
    if (field >= Field::Content1 && field <= Field::Content7)
        return n - static_cast<int>(Field::Content1) + 1;
    return 0;
}

QString fieldLabel(Field field)
{
    switch (field) {
    case Field::Schedule: return QStringLiteral("予定");
    case Field::Impressions: return QStringLiteral("感想");
    case Field::Attendance: return QStringLiteral("出欠");
    case Field::WeekAims: return QStringLiteral("めあて");
    case Field::WeekReflection: return QStringLiteral("反省");
    case Field::WeekNotes: return QStringLiteral("連絡");
    default: break;
    }
    return (field <= Field::Subject7 ? QStringLiteral("時間%1") : QStringLiteral("内容%1")).arg(periodOf(field));
}

SearchText::SearchText(const QString& typed) : m_typed(typed), m_folded(compatibilityForm(typed))
{
    foldCase(m_folded);
    m_matcher.setPattern(m_folded);
}

QList<TextMatch> findInText(const SearchText& search, const QString& text)
{
    QList<TextMatch> found;
    if (search.isEmpty() || text.isEmpty())
        return found;
    const FoldedText folded = fold(text);
    const qsizetype length = search.folded().size();
    for (qsizetype at = search.indexIn(folded.text, 0); at >= 0; at = search.indexIn(folded.text, at + length))
        found.push_back(folded.stored(at, length));
    return found;
}

Snippet snippetAround(const QString& text, const TextMatch& match)
{
    const qsizetype end = match.position + match.length;
    qsizetype from = std::max<qsizetype>(0, match.position - Snippet::kSnippetContext);
    qsizetype to = std::min(text.size(), end + Snippet::kSnippetContext);
    // Whole characters only, and a CR LF whole.
    if (from > 0 && (text.at(from).isLowSurrogate() || (text.at(from) == u'\n' && text.at(from - 1) == u'\r')))
        --from;
    if (to < text.size() && (text.at(to).isLowSurrogate() || (text.at(to) == u'\n' && text.at(to - 1) == u'\r')))
        ++to;
    Snippet snippet;
    if (from > 0)
        snippet.text += u'…';
    appendOneLine(snippet.text, text, from, match.position);
    snippet.matchPosition = snippet.text.size();
    appendOneLine(snippet.text, text, match.position, end);
    snippet.matchLength = snippet.text.size() - snippet.matchPosition;
    appendOneLine(snippet.text, text, end, to);
    if (to < text.size())
        snippet.text += u'…';
    return snippet;
}

YearTexts readYearTexts(const store::DiaryStore& store)
{
    store::DiaryBook book = store::open_diary_book(store);
    YearTexts year{yearOf(book), {}};
    const QList<DatedDay> days = readYearDays(book, RowLayout(year.year));
    const QList<DatedWeekNotes> weeks = readAllWeekNotes(book);
    book.close_diary_book();
    // A week's fields follow its Monday's (a first week whose Monday lies before the year comes
    // first), so the texts stay in date order whatever the sheet's order.
    QMap<QDate, WeekNotes> byMonday;
    for (const DatedWeekNotes& week : weeks)
        if (week.monday.addDays(6) >= year.year.first() && week.monday <= year.year.last())
            byMonday.insert(week.monday, week.notes);
    const auto appendWeek = [&](QDate monday) {
        const auto it = byMonday.constFind(monday);
        if (it == byMonday.constEnd())
            return;
        const auto add = [&](Field field, const QString& text) {
            if (!text.isEmpty())
                year.texts.push_back({monday, field, text});
        };
        add(Field::WeekAims, it->aims);
        add(Field::WeekReflection, it->reflection);
        add(Field::WeekNotes, it->notes);
    };
    year.texts.reserve(days.size() * kFieldsOfADay);
    if (!byMonday.isEmpty() && byMonday.firstKey() < year.year.first())
        appendWeek(byMonday.firstKey());
    for (const auto& [date, day] : days) {
        appendDayTexts(year.texts, date, day);
        appendWeek(date);
    }
    return year;
}

QList<Match> findInTexts(const SearchText& search, int startYear, const QList<FieldText>& texts)
{
    QList<Match> found;
    if (search.isEmpty())
        return found;
    for (const FieldText& field : texts)
        for (const TextMatch& at : findInText(search, field.text))
            found.push_back({startYear, field.date, field.field, at, snippetAround(field.text, at)});
    return found;
}

QList<Match> findInYear(const store::DiaryStore& store, const SearchText& search)
{
    if (search.isEmpty())
        return {};
    const YearTexts year = readYearTexts(store);
    return findInTexts(search, year.year.startYear(), year.texts);
}

AllYearsFindings findInAllYears(const store::DiaryStore& inUse, const SearchText& search)
{
    AllYearsFindings findings;
    if (search.isEmpty())
        return findings;
    const auto searchOne = [&](const store::DiaryStore& store, int yearOfName) {
        try {
            const YearTexts year = readYearTexts(store);
            findings.matches += findInTexts(search, year.year.startYear(), year.texts);
        } catch (const store::StoreError& error) {
            findings.failures.push_back({store.fileName(), yearOfName, error.kind(), error.message()});
        }
    };
    searchOne(inUse, 0);
    if (inUse.folder().isEmpty())
        return findings;
    for (const int startYear : parkedYears(inUse.folder()))
        searchOne(store::DiaryStore(inUse.folder(), yearFileName(startYear)), startYear);
    return findings;
}

} // namespace corvelle::diary
