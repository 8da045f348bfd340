// Finding a text in the diary: in the year in use and in every year of the folder, full-width
// and half-width alike, Latin letters in either case, each match told where it lies in the text
// as stored, and the workbooks only read.

#include "core/diary/diary.h"
#include "core/diary/search.h"
#include "core/diary/yearfiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

#include <sys/stat.h>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

using namespace corvelle::diary;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;
using corvelle::store::StoreError;

namespace {

// The year in use is 2026 (data.xls); 2024 lies beside it as data-2024.xls.
const QDate kDay2026(2026, 5, 12);
// Falls in February 2027 but inside the school year that starts in 2026, so it is written to
// data.xls and reported with startYear 2026.
const QDate kLateDay2026(2027, 2, 3);
const QDate kDay2024(2024, 9, 20);

// Writes two workbooks that the Find cases depend on. In the 2026 day, "ＡＬＴと英語の授業。\r\n" is 12
// UTF-16 units, so the half-width ｶﾞｲﾄﾞ starts at 12 and takes 5 units. contents[2] is labelled
// 内容3 and subjects[1] is labelled 時間2.
void fillFolder(const QString& folder)
{
    const DiaryStore inUse(folder);
    createDiaryIfMissing(inUse, SchoolYear::starting(2026));
    DayEntry day;
    day.contents[2] = QStringLiteral("ＡＬＴと英語の授業。\r\nｶﾞｲﾄﾞﾌﾞｯｸを作る");
    day.impressions = QStringLiteral("Alt の先生と話した");
    day.attendance = QStringLiteral("欠席：山田（かぜ）");
    Diary(inUse, SchoolYear::starting(2026)).writeDay(kDay2026, day);
    DayEntry late;
    late.schedule = QStringLiteral("㍻の資料を返す");
    Diary(inUse, SchoolYear::starting(2026)).writeDay(kLateDay2026, late);

    const DiaryStore parked(folder, yearFileName(2024));
    createDiaryIfMissing(parked, SchoolYear::starting(2024));
    DayEntry old;
    old.subjects[1] = QStringLiteral("ガイド");
    old.schedule = QStringLiteral("alt来校");
    Diary(parked, SchoolYear::starting(2024)).writeDay(kDay2024, old);
}

// "2026 2026-05-12 内容3 0+3": the year, the date, the field, and where the match lies.
QStringList described(const QList<Match>& matches)
{
    // Keeps the order of the matches, so comparing these lines also checks the order in which the
    // searches report them.
    QStringList lines;
    for (const Match& m : matches)
        lines << QStringLiteral("%1 %2 %3 %4+%5")
                     .arg(m.startYear)
                     .arg(m.date.toString(Qt::ISODate), fieldLabel(m.field))
                     .arg(m.at.position)
                     .arg(m.at.length);
    return lines;
}

// allYears picks findInAllYears over findInYear; expected holds the described lines in the order
// they must come.
struct FindCase {
    const char* name;
    const char16_t* text;
    bool allYears;
    QStringList expected;
};

void PrintTo(const FindCase& c, std::ostream* out) { *out << c.name; }

// The folder is filled once for the whole suite and shared through the static pointer. Every case
// only searches it, so no case can change what another sees.
class Find : public testing::TestWithParam<FindCase> {
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        fillFolder(dir->path());
    }
    static void TearDownTestSuite() { dir.reset(); }
    static inline std::unique_ptr<QTemporaryDir> dir;
};

TEST_P(Find, FindsExactlyTheMatchesWhereTheyLieInTheStoredText)
{
    const FindCase& c = GetParam();
    const SearchText search(QString::fromUtf16(c.text));
    const DiaryStore store(dir->path());
    // Searching all years must also report no failures, since every file fillFolder writes is a
    // readable workbook.
    if (c.allYears) {
        const AllYearsFindings findings = findInAllYears(store, search);
        EXPECT_EQ(described(findings.matches), c.expected);
        EXPECT_TRUE(findings.failures.isEmpty());
    } else {
        EXPECT_EQ(described(findInYear(store, search)), c.expected);
    }
}

// In all-years results the year in use comes before 2024. ﾄﾞ is one character in the compared
// form, so ｲﾄ cannot match inside ｲﾄﾞ. "AcrossTheLineBreak" starts at 授, unit 7 (after Ａ Ｌ Ｔ と 英 語
// の), and spans 7 units up to ﾞ. The empty search finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Find,
    testing::Values(
        // 2026 holds ｶﾞｲﾄﾞ (half-width, five units), 2024 ガイド.
        FindCase{"WideInUse", u"ガイド", false, {"2026 2026-05-12 内容3 12+5"}},
        FindCase{"WideAllYears", u"ガイド", true, {"2026 2026-05-12 内容3 12+5", "2024 2024-09-20 時間2 0+3"}},
        FindCase{"NarrowInUse", u"ｶﾞｲﾄﾞ", false, {"2026 2026-05-12 内容3 12+5"}},
        FindCase{"NarrowAllYears", u"ｶﾞｲﾄﾞ", true, {"2026 2026-05-12 内容3 12+5", "2024 2024-09-20 時間2 0+3"}},
        // ｶﾞ is one character in the compared form: finding ガ selects both stored ones.
        FindCase{"VoicedKanaCoversBothHalves", u"ガ", false, {"2026 2026-05-12 内容3 12+2"}},
        FindCase{"EndingInAVoicedKana", u"ｲﾄﾞ", false, {"2026 2026-05-12 内容3 14+3"}},
        FindCase{"UnvoicedIsNotVoiced", u"ｲﾄ", false, QStringList{}},
        // ㍻ is 平成: part of it selects the whole stored character.
        FindCase{"SquaredEraWhole", u"平成", false, {"2026 2027-02-03 予定 0+1"}},
        FindCase{"SquaredEraPart", u"成の", false, {"2026 2027-02-03 予定 0+2"}},
        FindCase{"LatinLower", u"alt", true,
                 {"2026 2026-05-12 内容3 0+3", "2026 2026-05-12 感想 0+3", "2024 2024-09-20 予定 0+3"}},
        FindCase{"LatinWideUpper", u"ＡＬＴ", false, {"2026 2026-05-12 内容3 0+3", "2026 2026-05-12 感想 0+3"}},
        FindCase{"LatinMixed", u"aLt", false, {"2026 2026-05-12 内容3 0+3", "2026 2026-05-12 感想 0+3"}},
        FindCase{"WideColonFindsNarrow", u"欠席:", false, {"2026 2026-05-12 出欠 0+3"}},
        FindCase{"AcrossTheLineBreak", u"授業。\r\nｶﾞ", false, {"2026 2026-05-12 内容3 7+7"}},
        FindCase{"NowhereInAnyYear", u"理科室", true, QStringList{}},
        FindCase{"Empty", u"", true, QStringList{}}),
    [](const auto& p) { return std::string(p.param.name); });

// The compared form of single texts: what a character becomes, and which stored characters a
// match covers.
struct TextCase {
    // expected gives each match's position and length in UTF-16 units of the stored text.
    const char* name;
    const char16_t* text;
    const char16_t* search;
    QList<TextMatch> expected;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class FindInOneText : public testing::TestWithParam<TextCase> {};

TEST_P(FindInOneText, CoversTheStoredCharactersOfEachMatch)
{
    const TextCase& c = GetParam();
    const QList<TextMatch> found = findInText(SearchText(QString::fromUtf16(c.search)), QString::fromUtf16(c.text));
    // Sizes are asserted first so that the loop never indexes past the shorter list.
    ASSERT_EQ(found.size(), c.expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].position, c.expected[i].position) << i;
        EXPECT_EQ(found[i].length, c.expected[i].length) << i;
    }
}

// A match covers whole stored characters. A base letter plus its combining mark counts as one
// character (café spans 5 units), and a surrogate pair takes 2 units (𝐀𝐁 gives 1+4). A ligature, a
// circled digit or the Kelvin sign match as the letters they stand for. 成平 spans the end of one ㍻
// and the start of the next, so it covers both. Matches do not overlap: aa in aaaa is found at 0
// and 2, not at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInOneText,
    testing::Values(
        TextCase{"VoicedKanaTwice", u"ｶﾞｶﾞｸ", u"ガ", {{0, 2}, {2, 2}}},
        TextCase{"CombiningVoicedMark", u"か\u3099き", u"が", {{0, 2}}},
        TextCase{"CombiningAcute", u"cafe\u0301!", u"café", {{0, 5}}},
        TextCase{"HangulFinalConsonant", u"가\u11A8", u"각", {{0, 2}}},
        TextCase{"CircledNumber", u"①②③", u"2", {{1, 1}}},
        TextCase{"Ligature", u"ﬁle", u"i", {{0, 1}}},
        TextCase{"KelvinSign", u"20\u212A", u"k", {{2, 1}}},
        TextCase{"SurrogatePairs", u"x𝐀𝐁", u"ab", {{1, 4}}},
        TextCase{"LatinOneUpper", u"ÅNGSTRÖM", u"ångström", {{0, 8}}},
        TextCase{"AcrossTwoSquaredEras", u"㍻㍻", u"成平", {{0, 2}}},
        TextCase{"NotOverlapping", u"aaaa a", u"aa", {{0, 2}, {2, 2}}},
        TextCase{"VoicedIsNotUnvoiced", u"ﾄﾞ", u"ト", {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The text around a match: one line, the match's place within it, cut with "…".
struct SnippetCase {
    // matchPosition and matchLength give the match's place within the snippet, not within the
    // stored text.
    const char* name;
    const char16_t* text;
    TextMatch at;
    const char16_t* snippet;
    qsizetype matchPosition;
    qsizetype matchLength;
};

void PrintTo(const SnippetCase& c, std::ostream* out) { *out << c.name; }

class SnippetOfMatch : public testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetOfMatch, IsOneLineAroundTheMatch)
{
    const SnippetCase& c = GetParam();
    const Snippet s = snippetAround(QString::fromUtf16(c.text), c.at);
    EXPECT_EQ(s.text, QString::fromUtf16(c.snippet));
    EXPECT_EQ(s.matchPosition, c.matchPosition);
    EXPECT_EQ(s.matchLength, c.matchLength);
}

// "\r\n" becomes a single ↵, so position 3 moves to 2; a lone \n also becomes ↵ and a tab becomes
// a space. "CutBothSides" keeps 20 units on each side plus an ellipsis, putting the match at 21.
// In the last case a 20-unit window would split 𠮷 at both ends; both pairs stay whole, so the left
// side needs no ellipsis and the cut falls before x.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetOfMatch,
    testing::Values(
        SnippetCase{"Short", u"遠足の準備", {3, 2}, u"遠足の準備", 3, 2},
        SnippetCase{"LineBreaks", u"一\r\n二\n三\t四", {3, 1}, u"一↵二↵三 四", 2, 1},
        SnippetCase{"CutBothSides",
                    u"0123456789012345678901234567890123456789★0123456789012345678901234567890123456789",
                    {40, 1}, u"…01234567890123456789★01234567890123456789…", 21, 1},
        SnippetCase{"CutKeepsSurrogatePairs", u"𠮷012345678901234567890123456789012345678𠮷x", {21, 1},
                    u"𠮷012345678901234567890123456789012345678𠮷…", 21, 1}),
    [](const auto& p) { return std::string(p.param.name); });

QByteArray digest(const QString& path)
{
    QFile file(path);
    // An unreadable file hashes to an empty array, so a vanished workbook fails the comparison
    // instead of passing it.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Modification time with nanoseconds from POSIX stat, so that even a rewrite within the same
// second is noticed. EXPECT is used because the function must still return a value.
struct timespec modified(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mtim;
}

TEST(FindReadsOnly, EachWorkbookInOneAccessWithItsBytesAndTimeUnchanged)
{
    QTemporaryDir dir;
    fillFolder(dir.path());
    const QStringList files{QStringLiteral("data.xls"), yearFileName(2024)};
    QList<QByteArray> before;
    QList<struct timespec> times;
    for (const QString& name : files) {
        before << digest(dir.filePath(name));
        times << modified(dir.filePath(name));
    }

    DiaryStore store(dir.path());
    QStringList ops;
    // Only operations other than reads are recorded: opens, closes and any write would show up
    // here.
    store.setObserver([&](const AccessEvent& e) {
        if (e.op != AccessEvent::Op::Read)
            ops << QString::number(static_cast<int>(e.op));
    });
    const AllYearsFindings findings = findInAllYears(store, SearchText(QStringLiteral("ガイド")));
    ASSERT_EQ(findings.matches.size(), 2);
    EXPECT_EQ(findInYear(store, SearchText(QStringLiteral("ガイド"))).size(), 1);

    const QString open = QString::number(static_cast<int>(AccessEvent::Op::Open));
    const QString close = QString::number(static_cast<int>(AccessEvent::Op::Close));
    // Across both searches, this store's observer must see exactly two open-close pairs and
    // nothing but reads between them.
    EXPECT_EQ(ops, (QStringList{open, close, open, close}));
    // Each workbook's bytes and modification time must be unchanged, so the searches never rewrite
    // a file, not even with the same content.
    for (qsizetype i = 0; i < files.size(); ++i) {
        EXPECT_EQ(digest(dir.filePath(files[i])), before[i]) << files[i].toStdString();
        const struct timespec now = modified(dir.filePath(files[i]));
        EXPECT_EQ(now.tv_sec, times[i].tv_sec);
        EXPECT_EQ(now.tv_nsec, times[i].tv_nsec);
    }
    // Hidden and system files are listed too, so a lock, temporary or backup file left by a search
    // would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), (QStringList{"data-2024.xls", "data.xls"}));
}

TEST(FindInAllYears, ReportsAWorkbookItCannotReadAndSearchesTheOthers)
{
    QTemporaryDir dir;
    fillFolder(dir.path());
    {
        // A file named like the 2025 year file but holding plain text, which must be reported
        // rather than stop the search.
        QFile damaged(dir.filePath(yearFileName(2025)));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("not a workbook at all");
    }
    const AllYearsFindings findings = findInAllYears(DiaryStore(dir.path()), SearchText(QStringLiteral("ガイド")));
    EXPECT_EQ(described(findings.matches), (QStringList{"2026 2026-05-12 内容3 12+5", "2024 2024-09-20 時間2 0+3"}));
    // The damaged file gives one failure carrying its file name, its start year taken from that
    // name, the NotWorkbook kind, and a message naming the file.
    ASSERT_EQ(findings.failures.size(), 1);
    EXPECT_EQ(findings.failures[0].fileName, yearFileName(2025));
    EXPECT_EQ(findings.failures[0].startYear, 2025);
    EXPECT_EQ(findings.failures[0].kind, StoreError::Kind::NotWorkbook);
    EXPECT_TRUE(findings.failures[0].message.contains(yearFileName(2025))) << findings.failures[0].message.toStdString();

    // data.xls itself unreadable: the year files are still searched.
    ASSERT_TRUE(QFile::remove(dir.filePath("data.xls")));
    // With data.xls gone, the search still returns the 2024 match, and two failures are reported:
    // the first one, checked here, is data.xls with Missing.
    const AllYearsFindings withoutInUse = findInAllYears(DiaryStore(dir.path()), SearchText(QStringLiteral("ガイド")));
    EXPECT_EQ(described(withoutInUse.matches), QStringList{"2024 2024-09-20 時間2 0+3"});
    ASSERT_EQ(withoutInUse.failures.size(), 2);
    EXPECT_EQ(withoutInUse.failures[0].fileName, QStringLiteral("data.xls"));
    EXPECT_EQ(withoutInUse.failures[0].kind, StoreError::Kind::Missing);
    // The year in use alone: its failure is the search's.
    EXPECT_THROW(findInYear(DiaryStore(dir.path()), SearchText(QStringLiteral("ガイド"))), StoreError);
}

} // namespace
