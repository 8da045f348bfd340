// The years of a diary folder: a new diary for any year, the year a workbook holds, and
// switching the year in use without losing or overwriting a file.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvelle::diary;
using corvelle::store::DiaryBook;
using corvelle::store::DiaryStore;
using corvelle::store::StoreError;
using corvelle::store::open_diary_book;

namespace {

// Returns the SHA-256 of the file's whole contents. The tests compare digests taken before and
// after a switch to show a file's bytes did not change. A file that cannot be opened gives an
// empty array instead of a hash.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The parameter is the start year passed to SchoolYear::starting, so one body checks a new diary
// for each year listed below.
class NewDiary : public testing::TestWithParam<int> {};

TEST_P(NewDiary, HoldsTheHeaderTheDatesAndTheWeekdaysOfItsYear)
{
    const SchoolYear year = SchoolYear::starting(GetParam());
    QTemporaryDir dir;
    const DiaryStore store(dir.path());
    // Creates data in an empty folder, so readYear must give back exactly the year the diary was
    // made for.
    createDiaryIfMissing(store, year);
    EXPECT_EQ(readYear(store), year);

    DiaryBook book = open_diary_book(store);
    // Row 1 is the header. Column 1 is checked by number, and the others through the column
    // helpers, so the helpers and the written header must agree.
    EXPECT_EQ(book.read_cell(1, 1), QStringLiteral("日付"));
    EXPECT_EQ(book.read_cell(1, column::kSchedule), QStringLiteral("今日の予定"));
    EXPECT_EQ(book.read_cell(1, column::kWeekday), QStringLiteral("曜日"));
    EXPECT_EQ(book.read_cell(1, column::period_subject(7)), QStringLiteral("時間7"));
    EXPECT_EQ(book.read_cell(1, column::period_content(1)), QStringLiteral("内容1"));
    EXPECT_EQ(book.read_cell(1, column::kImpressions), QStringLiteral("感想"));
    EXPECT_EQ(book.read_cell(1, column::kAttendance), QStringLiteral("出欠"));

    // RowLayout maps each date of the year to its row. The loop walks every laid-out day from the
    // first date up to lastLaidOut.
    const RowLayout layout(year);
    // Indexed by weekday_of(d) - 1, so weekday_of must give 1 to 7, and 1 picks the first entry.
    static const char16_t* const kWeekdays[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    for (QDate d = year.first(); d <= layout.lastLaidOut(); d = d.addDays(1)) {
        // Dereferences the optional without a check: every date in the loop's range is expected to
        // have a row.
        const int row = *layout.rowOf(d);
        ASSERT_EQ(book.read_date(row, 1), d) << row;
        // The date cell must also read as text in yyyy/MM/dd form, e.g. 2023-04-01 reads
        // "2023/04/01".
        ASSERT_EQ(book.read_cell(row, 1), d.toString(QStringLiteral("yyyy/MM/dd")));
        ASSERT_EQ(book.read_cell(row, column::kWeekday), QString::fromUtf16(kWeekdays[weekday_of(d) - 1]));
        // A new diary has dates and weekdays but no schedule text.
        ASSERT_EQ(book.read_cell(row, column::kSchedule), QString());
    }
    // The row after the last laid-out day must be empty, so the creation writes nothing past the
    // layout.
    const int afterLast = *layout.rowOf(layout.lastLaidOut()) + 1;
    EXPECT_EQ(book.read_cell(afterLast, 1), QString());
    // The leap year's last day is row 367.
    EXPECT_EQ(*layout.rowOf(year.last()), year.days() + 1);
}

// Names each instance by its year, e.g. NewDiary.HoldsTheHeader.../2023.
INSTANTIATE_TEST_SUITE_P(Years, NewDiary, testing::Values(2002, 2023, 2029),
                         [](const auto& p) { return std::to_string(p.param); });

// The 2002 diary a first run makes holds the same cells as the workbook earlier versions of the
// program started from.
TEST(NewDiary, For2002IsTheEarlierBlankDiaryCellForCell)
{
    QTemporaryDir dir;
    const DiaryStore made(dir.path());
    createDiaryIfMissing(made, SchoolYear::legacy());
    // Copies the fixture into the temporary folder, so the store opens a copy and the fixture
    // itself is never touched.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/blank-diary-2002.xls"), dir.filePath("old.xls")));
    const DiaryStore old(dir.path(), QStringLiteral("old.xls"));
    DiaryBook a = open_diary_book(made);
    DiaryBook b = open_diary_book(old);
    // Compares rows 1 to 373 and columns 1 to 20 cell by cell. The failure message gives the first
    // row and column that differ.
    for (int row = 1; row <= 373; ++row)
        for (int column = 1; column <= 20; ++column)
            ASSERT_EQ(a.read_cell(row, column), b.read_cell(row, column)) << row << "," << column;
    // The fixture, read as a workbook, must also report the legacy year.
    EXPECT_EQ(readYear(old), SchoolYear::legacy());
}

TEST(WorkbookYear, IsTheYearOfTheDateInRowTwo)
{
    QTemporaryDir dir;
    const DiaryStore store(dir.path());
    struct Case {
        std::function<void(DiaryBook&)> fill;
        int start;
    };
    // Each case fills a new workbook and gives the start year readYear must report. A date in
    // January 2026 still counts as the year starting 2025. A text instead of a date in row 2, or
    // no value there, gives 2002.
    const Case cases[] = {
        {[](DiaryBook& b) { b.write_date(2, 1, QDate(2025, 4, 1)); }, 2025},
        {[](DiaryBook& b) { b.write_date(2, 1, QDate(2026, 1, 20)); }, 2025},
        {[](DiaryBook& b) { b.write_cell(2, 1, QStringLiteral("2025/04/01")); }, 2002}, // a text
        {[](DiaryBook& b) { b.write_cell(2, 2, QStringLiteral("予定")); }, 2002},       // nothing there
    };
    for (const Case& c : cases) {
        // Removes the previous case's file first; otherwise createIfMissing would find it and skip
        // the fill.
        QFile::remove(store.path());
        store.createIfMissing(c.fill);
        EXPECT_EQ(readYear(store).startYear(), c.start);
    }
}

TEST(WorkbookYear, ItsSubjectsComeWithItsYearInOneAccess)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    // Makes a 2023 diary and writes a subject into its period 2 on 2024-02-29. The observer is set
    // only afterwards, so this setup is not counted.
    createDiaryIfMissing(store, SchoolYear::starting(2023));
    DayEntry entry;
    entry.subjects[2] = QStringLiteral("理科");
    Diary(store, SchoolYear::starting(2023)).writeDay(QDate(2024, 2, 29), entry);
    int opens = 0, saves = 0;
    store.setObserver([&](const corvelle::store::AccessEvent& e) {
        opens += e.op == corvelle::store::AccessEvent::Op::Open;
        saves += e.op == corvelle::store::AccessEvent::Op::Save;
    });
    // Reads the stored year and each day's subjects in one call.
    const auto [year, days] = Diary::readStoredYearSubjects(store);
    EXPECT_EQ(year, SchoolYear::starting(2023));
    // 366 entries, because the year starting 2023 holds 2024-02-29.
    ASSERT_EQ(days.size(), 366);
    const auto leapDay = std::find_if(days.begin(), days.end(), [](const DaySubjects& d) { return d.first == QDate(2024, 2, 29); });
    ASSERT_NE(leapDay, days.end());
    EXPECT_EQ(leapDay->second[2], QStringLiteral("理科"));
    // Exactly one open and no save: the year and the subjects both come from a single read of the
    // workbook.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(saves, 0);
}

// Each test starts from a folder holding data.xls for the year starting 2025.
class Switching : public testing::Test {
protected:
    void SetUp() override { createDiaryIfMissing(inUse, SchoolYear::starting(2025)); }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Writes a schedule into data.xls, to tell the years' files apart.
    void mark(const QString& text) const
    {
        // Opens the diary in use, writes the text into row 2's schedule, and saves, so the mark
        // survives the file's renames.
        DiaryBook book = open_diary_book(inUse);
        book.write_cell(2, column::kSchedule, text);
        book.save_diary_book();
    }
    QString markOf(const QString& name) const
    {
        // Reads row 2's schedule from the named file in the same folder.
        return open_diary_book(DiaryStore(dir.path(), name)).read_cell(2, column::kSchedule);
    }

    QTemporaryDir dir;
    // Declared after dir, so dir is already built when its path is taken here.
    DiaryStore inUse{dir.path()};
};

TEST_F(Switching, ToANewYearAndBackKeepsEveryFile)
{
    mark(QStringLiteral("2025年度の始業式"));
    // Switching from 2025 to 2026 leaves data-2025.xls holding the old diary and a new data.xls of
    // 2026.
    switchYear(dir.path(), SchoolYear::starting(2025), 2026);
    EXPECT_EQ(readYear(inUse).startYear(), 2026);
    EXPECT_EQ(markOf("data-2025.xls"), QStringLiteral("2025年度の始業式"));
    EXPECT_EQ(parkedYears(dir.path()), QList<int>{2025});
    mark(QStringLiteral("2026年度の始業式"));

    // Switching back takes data-2025.xls as data.xls again and parks 2026 as data-2026.xls.
    switchYear(dir.path(), SchoolYear::starting(2026), 2025);
    EXPECT_EQ(readYear(inUse).startYear(), 2025);
    EXPECT_EQ(markOf("data.xls"), QStringLiteral("2025年度の始業式"));
    EXPECT_EQ(markOf("data-2026.xls"), QStringLiteral("2026年度の始業式"));
    EXPECT_EQ(parkedYears(dir.path()), QList<int>{2026});
    // Hidden files are counted too, so no note or temporary file may remain after the two
    // switches.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(Switching, ANameAlreadyTakenIsRefusedAndNothingChanges)
{
    // A data-2025.xls beside a data.xls of 2025: switching away would make two files of 2025.
    createDiaryIfMissing(DiaryStore(dir.path(), "data-2025.xls"), SchoolYear::starting(2025));
    const QByteArray before = digest(file("data.xls"));
    const QByteArray parked = digest(file("data-2025.xls"));
    // Parking data.xls would need the name data-2025.xls, which is taken. The switch must throw
    // before touching either file or creating data-2026.xls.
    EXPECT_THROW(switchYear(dir.path(), SchoolYear::starting(2025), 2026), StoreError);
    EXPECT_EQ(digest(file("data.xls")), before);
    EXPECT_EQ(digest(file("data-2025.xls")), parked);
    EXPECT_FALSE(QFile::exists(file("data-2026.xls")));
}

TEST_F(Switching, AYearFileHoldingAnotherYearIsRefused)
{
    // data-2027.xls exists but holds the year starting 2024.
    createDiaryIfMissing(DiaryStore(dir.path(), "data-2027.xls"), SchoolYear::starting(2024));
    const QByteArray before = digest(file("data.xls"));
    // Taking that file as 2027 is refused. data.xls stays, and no data-2025.xls is made.
    EXPECT_THROW(switchYear(dir.path(), SchoolYear::starting(2025), 2027), StoreError);
    EXPECT_EQ(digest(file("data.xls")), before);
    EXPECT_FALSE(QFile::exists(file("data-2025.xls")));
}

TEST_F(Switching, AFolderThatCannotBeWrittenChangesNothing)
{
    // The superuser can write into a folder without write permission, so the refusal would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    const QByteArray before = digest(file("data.xls"));
    // 0555 keeps reading and listing but takes away writing.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
    EXPECT_THROW(switchYear(dir.path(), SchoolYear::starting(2025), 2026), StoreError);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    // The folder's permission was restored just above, so the temporary folder can still be
    // removed.
    EXPECT_EQ(digest(file("data.xls")), before);
    // One file only: no parked copy or note was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Switching, WithNoDataXlsTheChosenYearBecomesIt)
{
    // With no data.xls, the current-year argument, 2030, matches no file. The parked 2025 file
    // becomes data.xls, and nothing is parked.
    QFile::rename(file("data.xls"), file("data-2025.xls"));
    switchYear(dir.path(), SchoolYear::starting(2030), 2025);
    EXPECT_EQ(readYear(inUse).startYear(), 2025);
    EXPECT_TRUE(parkedYears(dir.path()).isEmpty());
    // With neither data.xls nor a data-2031.xls, the switch makes a new diary for 2031.
    QFile::remove(file("data.xls"));
    switchYear(dir.path(), SchoolYear::starting(2030), 2031);
    EXPECT_EQ(readYear(inUse).startYear(), 2031);
}

// A switch stopped between its renames, as by a kill or a power cut: data.xls is gone, the
// year it held is data-2025.xls. The next start finds the teacher's diary, never a new one.
struct CutShort {
    // Also the name of the test instance.
    const char* name;
    std::function<void(const QString& folder)> alsoLost; // what else happened to the folder
    // The year passed to finishCutShortSwitch.
    int yearToMake;
    int opened;         // the year data.xls holds afterwards
    // Matched as a UTF-8 substring of the returned notice.
    const char* told;   // in the notice
};

// Combines the Switching fixture with the parameter, so each case starts from the same 2025
// folder.
class CutShortSwitch : public Switching, public testing::WithParamInterface<CutShort> {};

TEST_P(CutShortSwitch, IsFinishedOrRolledBackAndTold)
{
    const CutShort& c = GetParam();
    mark(QStringLiteral("2025年度の日記"));
    // A local type, so only the injected throw can satisfy the expectation below.
    struct Stopped {};
    // The fourth argument runs partway through the switch. Its throw leaves the state checked
    // next: data.xls gone and the note present.
    EXPECT_THROW(switchYear(dir.path(), SchoolYear::starting(2025), 2026, [] { throw Stopped{}; }), Stopped);
    ASSERT_FALSE(QFile::exists(file("data.xls")));
    ASSERT_TRUE(QFile::exists(file(switchNoteName())));
    // Some cases further damage the folder before the next start.
    if (c.alsoLost)
        c.alsoLost(dir.path());

    // Each case passes its own year; the case table shows which year data.xls holds afterwards.
    const QString notice = finishCutShortSwitch(dir.path(), c.yearToMake);
    EXPECT_TRUE(notice.contains(QString::fromUtf8(c.told))) << notice.toStdString();
    EXPECT_EQ(readYear(inUse).startYear(), c.opened);
    // The teacher's diary is whole, in data.xls or beside it.
    EXPECT_EQ(markOf(c.opened == 2025 ? "data.xls" : "data-2025.xls"), QStringLiteral("2025年度の日記"));
    // Finishing or rolling back always removes the note.
    EXPECT_FALSE(QFile::exists(file(switchNoteName())));
    // Done: a second start finds nothing to do, and the years switch as ever.
    EXPECT_TRUE(finishCutShortSwitch(dir.path(), c.yearToMake).isEmpty());
    // A normal switch from the opened year must now succeed without throwing.
    switchYear(dir.path(), SchoolYear::starting(c.opened), c.opened == 2025 ? 2026 : 2025);
}

INSTANTIATE_TEST_SUITE_P(
    Start, CutShortSwitch,
    testing::Values(
        CutShort{"finished", {}, 2025, 2026, "切り替えを最後まで行い"},
        CutShort{"finished_also_when_asked_for_the_new_year", {}, 2026, 2026, "切り替えを最後まで行い"},
        CutShort{"rolled_back_without_the_new_years_file",
                 [](const QString& folder) { QFile::remove(QDir(folder).filePath("data-2026.xls")); }, 2025, 2025,
                 "切り替えを取り消し"},
        // A switch of an earlier version, without a note.
        CutShort{"without_a_note_the_year_file_is_taken_back",
                 [](const QString& folder) { QFile::remove(QDir(folder).filePath(switchNoteName())); }, 2025, 2025,
                 "新しい日記は作らず"},
        // A note cut short while it was written tells nothing; the year file is still taken.
        CutShort{"a_cut_note_and_the_year_file_is_taken_back",
                 [](const QString& folder) {
                     // Writes only the first bytes of a note's text, as a write stopped midway
                     // would leave it.
                     QFile note(QDir(folder).filePath(switchNoteName()));
                     note.open(QIODevice::WriteOnly | QIODevice::Truncate);
                     note.write("Corvelle year sw");
                 },
                 2025, 2025, "新しい日記は作らず"}),
    [](const testing::TestParamInfo<CutShort>& param) { return std::string(param.param.name); });

// A link at the note's name (to a file outside the diary) is never written through: the switch
// is refused before anything moves, and the file it points to stays as it was.
TEST_F(Switching, ALinkAtTheNotesNameIsNeverWrittenThrough)
{
    // A folder outside the diary holds the file the link points to.
    QTemporaryDir outside;
    const QString notes = QDir(outside.path()).filePath(QStringLiteral("notes.txt"));
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the teacher's notes");
    }
    // Creates a symbolic link at the name the switch uses for its note.
    ASSERT_TRUE(QFile::link(notes, file(switchNoteName())));
    const QByteArray before = digest(file("data.xls"));
    EXPECT_THROW(switchYear(dir.path(), SchoolYear::starting(2025), 2026), StoreError);
    // The outside file still holds exactly its original text.
    EXPECT_EQ(digest(notes), QCryptographicHash::hash("the teacher's notes", QCryptographicHash::Sha256));
    EXPECT_EQ(digest(file("data.xls")), before);
    // The refused switch leaves the year in use at 2025.
    EXPECT_EQ(readYear(inUse).startYear(), 2025);
}

TEST_F(Switching, ANoteLeftBesideDataXlsIsRemovedAndNothingMoves)
{
    // A completed switch: data.xls holds 2026 and data-2025.xls is parked.
    switchYear(dir.path(), SchoolYear::starting(2025), 2026);
    QFile note(file(switchNoteName()));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // A note naming a switch from 2025 to 2026 is put back beside the finished files.
    note.write("Corvelle year switch\nfrom 2025\nto 2026\n");
    note.close();
    // data.xls is present, so finishing only removes the note and reports nothing.
    EXPECT_TRUE(finishCutShortSwitch(dir.path(), 2025).isEmpty());
    EXPECT_EQ(readYear(inUse).startYear(), 2026);
    // The parked 2025 file stays where it is.
    EXPECT_EQ(parkedYears(dir.path()), QList<int>{2025});
    EXPECT_FALSE(QFile::exists(file(switchNoteName())));
}

} // namespace
