#pragma once

// Finding a text in the diary: every field of every day of a school year, or of every year kept
// in the diary's folder.
//
// A text is found under the compatibility form (core/diary/textform.h) with letters in one case: ３
// finds 3, ｶﾞ finds ガ, abc finds ＡＢＣ. The form changes lengths (ｶﾞ is one character after it,
// ㍻ two), so a match is told in the text as stored, where the day window selects it: a match
// that begins or ends inside what one stored character became covers that whole character.
//
// A search reads each workbook in one access of its own and never writes.

#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringMatcher>

#include <cstdint>

namespace corvelle::diary {

// The fields a search looks in, in the order it reports a day's matches.
enum class Field : std::uint8_t {
    Schedule,
    Subject1, Subject2, Subject3, Subject4, Subject5, Subject6, Subject7,
    Content1, Content2, Content3, Content4, Content5, Content6, Content7,
    Impressions,
    Attendance,
    // The week's fields of the worksheet 「週」 (core/diary/weekfields.h), dated by the week's Monday;
    // readYearTexts reads them in the same access, after the days.
    WeekAims,
    WeekReflection,
    WeekNotes,
};

// Periods 1 to 7.
Field subjectField(int period);
Field contentField(int period);
// The period of a subject or content field; 0 for the others.
int periodOf(Field field);
// The field's name as the program shows it: 予定, 時間1 … 時間7, 内容1 … 内容7, 感想, 出欠, めあて,
// 反省, 連絡.
QString fieldLabel(Field field);

// Where a match lies in a text as stored, in UTF-16 units (QString indices).
struct TextMatch {
    qsizetype position = 0;
    qsizetype length = 0;
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// A text to look for, in the form it is compared in.
class SearchText {
public:
    explicit SearchText(const QString& typed);
    // Nothing to look for: the text is empty. An empty text finds nothing.
    bool isEmpty() const { return m_folded.isEmpty(); }
    const QString& typed() const { return m_typed; }
    // The compatibility form with letters in one case.
    const QString& folded() const { return m_folded; }

    // Where the text lies in `folded` (a text in the same form) from `from` on; -1 when nowhere.
    qsizetype indexIn(const QString& folded, qsizetype from) const { return m_matcher.indexIn(folded, from); }

private:
    QString m_typed;
    QString m_folded;
    QStringMatcher m_matcher;
};

// The matches of `search` in `text`, first to last, none overlapping another.
QList<TextMatch> findInText(const SearchText& search, const QString& text);

// The text around a match, on one line, for a list of results: up to kSnippetContext
// characters on each side, "…" where the text goes on, every line break shown as "↵" and a tab
// as a space.
struct Snippet {
    static constexpr qsizetype kSnippetContext = 20;
    QString text;
    qsizetype matchPosition = 0; // the match within `text`
    qsizetype matchLength = 0;
    friend bool operator==(const Snippet&, const Snippet&) = default;
};
Snippet snippetAround(const QString& text, const TextMatch& match);

// One field of one day (for a week field, the week's Monday) and its text as stored.
struct FieldText {
    QDate date;
    Field field;
    QString text;
};

// The year a workbook holds and every text a search looks in, by date and field.
struct YearTexts {
    SchoolYear year = SchoolYear::legacy();
    QList<FieldText> texts;
};
// One access that only reads. Throws store::StoreError.
YearTexts readYearTexts(const store::DiaryStore& store);

struct Match {
    int startYear = 0; // the school year of the workbook it was found in
    QDate date;
    Field field = Field::Schedule;
    TextMatch at;      // in the field's text as stored
    Snippet snippet;
    friend bool operator==(const Match&, const Match&) = default;
};

// The matches in `texts` (of the year beginning in `startYear`), in their order.
QList<Match> findInTexts(const SearchText& search, int startYear, const QList<FieldText>& texts);

// The matches in the workbook of `store` (data.xls: the year in use), by date, a day's in the
// order of Field. One access that only reads, none for an empty text. Throws store::StoreError.
QList<Match> findInYear(const store::DiaryStore& store, const SearchText& search);

// A workbook the search of all years could not read; the others were searched all the same.
struct YearFailure {
    QString fileName;  // data.xls or data-YYYY.xls
    int startYear = 0; // from a year file's name; 0 for data.xls
    store::StoreError::Kind kind = store::StoreError::Kind::Unreadable;
    QString message;   // Japanese, for the teacher
};
struct AllYearsFindings {
    QList<Match> matches;
    QList<YearFailure> failures;
};
// The workbook of `inUse` first, then the year files data-YYYY.xls of its folder by year (a
// store without a folder, kept in memory, has none). Each workbook is one access that only
// reads. A workbook that cannot be read is a failure of the findings, never an exception.
AllYearsFindings findInAllYears(const store::DiaryStore& inUse, const SearchText& search);

} // namespace corvelle::diary
