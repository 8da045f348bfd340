/*
 * Tests the diary store, which opens a workbook file or an in-memory one as a DiaryBook and reads,
 * writes and saves its cells. The StoreContract suite runs each case against both backends and
 * records the order of access operations through the store's observer. The remaining DiaryFile
 * tests use real files only. They check that a store that changes nothing leaves the file, its
 * inode and its modification time as they were, that other sheets and their formulas survive, and
 * that damaged, missing or old-format files are refused without being overwritten. A final test
 * checks how saveError turns a SaveFailure into the StoreError kind and message the teacher sees.
 */
#include "core/platform/platform.h"
#include "core/store/atomicfile.h"
#include "core/store/diarybook.h"
#include "core/xls/compoundfile.h"
#include "core/xls/recordstream.h"
#include "core/diary/schoolyear.h"
#include "core/diary/yearfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <fcntl.h>
#include <sys/stat.h>

using namespace corvelle::store;
using namespace corvelle::diary;

// A text of exactly this length must round-trip, and one character more must be refused.
constexpr int kCellLimit = 32767; // characters a cell of a .xls workbook holds

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A failed open yields an empty array, so a missing file and an empty file compare alike here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A new diary's workbook, as a first run makes it.
QByteArray blankWorkbook()
{
    // The temporary folder is removed on return, but the bytes are read before that, so the result
    // outlives it.
    QTemporaryDir dir;
    const DiaryStore store(dir.path());
    createDiaryIfMissing(store, SchoolYear::legacy());
    QFile file(store.path());
    // These bytes seed the truncated damaged-file case below.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs every contract test against both kinds of store: the windows' tests use the in-memory
// one, so it must behave like the file.
enum class Backend { Memory, File };

class StoreContract : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The file backend needs a workbook on disk before any access, and createIfMissing lays
        // one out in the fixture's temporary folder.
        if (GetParam() == Backend::File) {
            store = std::make_unique<DiaryStore>(dir.path());
            store->createIfMissing();
        } else {
            // The in-memory store has no path, so file-only checks below are guarded by the
            // backend parameter.
            store = std::make_unique<DiaryStore>(DiaryStore::inMemory());
        }
        // Each access event appends its op, so a test compares the exact sequence of Open, Read,
        // Write, Save and Close.
        store->setObserver([this](const AccessEvent& e) { ops.push_back(e.op); });
    }

    // Open, every write, one save, then close, in that order. An empty list still saves once,
    // which the first contract test relies on.
    void store_cells(const std::vector<std::tuple<int, int, QString>>& cells)
    {
        DiaryBook book = open_diary_book(*store);
        for (const auto& [row, column, text] : cells)
            book.write_cell(row, column, text);
        book.save_diary_book();
        book.close_diary_book();
    }

    // Opens a fresh book for each read, so the value comes from what was saved and not from a book
    // still open.
    QString load_cell(int row, int column)
    {
        DiaryBook book = open_diary_book(*store);
        const QString text = book.read_cell(row, column);
        book.close_diary_book();
        return text;
    }

    QTemporaryDir dir;
    std::unique_ptr<DiaryStore> store;
    std::vector<AccessEvent::Op> ops;
};

using Op = AccessEvent::Op;

// A load must produce only Open, Read and Close. A store with no writes must still report exactly
// one Save.
TEST_P(StoreContract, LoadNeverSavesAndStoreSavesOnceEvenWithoutWrites)
{
    // Captured before the load so a load that rewrote the file would show up as changed bytes.
    const QByteArray before = GetParam() == Backend::File ? readAll(store->path()) : QByteArray();
    EXPECT_EQ(load_cell(2, column::kSchedule), QString());
    EXPECT_EQ(ops, (std::vector{Op::Open, Op::Read, Op::Close}));
    if (GetParam() == Backend::File) {
        EXPECT_EQ(readAll(store->path()), before);
    }

    ops.clear();
    store_cells({});
    EXPECT_EQ(ops, (std::vector{Op::Open, Op::Save, Op::Close}));
}

// Backup, sync tools and other programs must not see a changed file after a store that changed
// no cell: not the bytes, not the modification time, not the file itself.
TEST(DiaryFile, AStoreThatChangesNoCellLeavesTheFileUntouched)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    // Starts from a fixture rather than a new diary, so the file is one another program made.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/other-first.xls"), store.path()));
    // Makes the copied fixture writable by its owner so the save is not refused for permissions.
    ASSERT_TRUE(QFile::setPermissions(store.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Sets access and modification times to a fixed past value so any rewrite would show as a
    // changed mtime.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}}; // 2001: clearly not "now"
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(store.path()).constData(), old, 0), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &before), 0);
    const QByteArray bytes = readAll(store.path());
    std::vector<AccessEvent::Op> ops;
    store.setObserver([&ops](const AccessEvent& e) { ops.push_back(e.op); });
    {
        DiaryBook book = open_diary_book(store);
        const QString text = book.read_cell(diary_row_of(1), column::kSchedule);
        book.write_cell(diary_row_of(1), column::kSchedule, text); // the same text again
        book.save_diary_book();
        book.close_diary_book();
    }
    // The observer still sees Write and Save, so the no-op check happens inside the save itself
    // rather than by skipping the call.
    EXPECT_EQ(ops, (std::vector{AccessEvent::Op::Open, AccessEvent::Op::Read, AccessEvent::Op::Write,
                                AccessEvent::Op::Save, AccessEvent::Op::Close}));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &after), 0);
    EXPECT_EQ(readAll(store.path()), bytes);
    // An unchanged inode shows the file was not replaced by a rename of a new copy.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Only data.xls may be in the folder: no temporary or backup entry was created.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("data.xls")});

    // A store that changes a cell still writes.
    {
        DiaryBook book = open_diary_book(store);
        // A different text forces a real rewrite, proving the earlier no-op was not a store that
        // never writes.
        book.write_cell(diary_row_of(1), column::kSchedule, QStringLiteral("書き換えた"));
        book.save_diary_book();
    }
    EXPECT_NE(readAll(store.path()), bytes);
}

TEST_P(StoreContract, StoreThenLoadReadsBackWhatItWrote)
{
    DiaryBook book = open_diary_book(*store);
    book.write_cell(10, column::kSchedule, QStringLiteral("遠足"));
    book.write_cell(10, column::period_subject(3), QStringLiteral("国語"));
    book.save_diary_book();
    // The same open book reads back its own writes after the save and before close.
    EXPECT_EQ(book.read_cell(10, column::kSchedule), QStringLiteral("遠足"));
    EXPECT_EQ(book.read_cell(10, column::period_subject(3)), QStringLiteral("国語"));
    book.close_diary_book();
    // And a new access sees it too: it reached the file.
    EXPECT_EQ(load_cell(10, column::period_subject(3)), QStringLiteral("国語"));
}

TEST_P(StoreContract, EmptyTextClearsACell)
{
    store_cells({{5, column::kImpressions, QStringLiteral("よくできた")}});
    // A null QString written over the earlier text must leave the cell reading empty.
    store_cells({{5, column::kImpressions, QString()}});
    EXPECT_EQ(load_cell(5, column::kImpressions), QString());
}

TEST_P(StoreContract, AwkwardTextsRoundTrip)
{
    // Texts that a spreadsheet program might reinterpret (leading zeros, dates, formulas,
    // booleans), multi-line and surrogate-pair texts, and one of exactly kCellLimit characters.
    const QStringList texts = {
        QStringLiteral("国語の授業：漢字の書き取り。宿題を忘れた子が三人。"),
        QStringLiteral("line one\nline two\n"),
        QStringLiteral("windows\r\nbreak\ttab"),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("\u3000全角スペース\u3000"),
        QStringLiteral("emoji 😀 𠮷野家"),
        QStringLiteral("0123"),
        QStringLiteral("2002/4/1"),
        QStringLiteral("=1+1"),
        QStringLiteral("TRUE"),
        QStringLiteral("～〜ｶﾀｶﾅ"),
        QString(kCellLimit, QChar(u'あ')),
    };
    std::vector<std::tuple<int, int, QString>> cells;
    for (int i = 0; i < texts.size(); ++i)
        cells.emplace_back(40 + i, column::period_content(1 + i % 7), texts[i]);
    store_cells(cells);
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(load_cell(40 + i, column::period_content(1 + i % 7)), texts[i]) << i;
}

// The first write is valid and the second too long. Neither may reach the stored file, so the
// check happens before anything is written.
TEST_P(StoreContract, TooLongTextIsRefusedBeforeAnythingIsWritten)
{
    store_cells({{3, column::kSchedule, QStringLiteral("前の予定")}});
    const QByteArray before = GetParam() == Backend::File ? readAll(store->path()) : QByteArray();
    try {
        DiaryBook book = open_diary_book(*store);
        book.write_cell(3, column::kSchedule, QStringLiteral("新しい予定"));
        // One character over the limit.
        book.write_cell(4, column::kSchedule, QString(kCellLimit + 1, QChar(u'x')));
        book.save_diary_book();
        FAIL() << "a text longer than a cell was accepted";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::TextTooLong);
        // The message names the limit, so the teacher sees how long a text may be.
        EXPECT_TRUE(error.message().contains(QStringLiteral("32767")));
    }
    EXPECT_EQ(load_cell(3, column::kSchedule), QStringLiteral("前の予定"));
    if (GetParam() == Backend::File) {
        EXPECT_EQ(readAll(store->path()), before);
    }
}

TEST_P(StoreContract, AFailureInjectedAtSaveChangesNothing)
{
    store_cells({{7, column::kSchedule, QStringLiteral("元の予定")}});
    // Throwing from the observer at Save simulates a save that fails partway, for both backends.
    store->setObserver([](const AccessEvent& e) {
        if (e.op == Op::Save)
            throw StoreError(StoreError::Kind::Injected, QStringLiteral("テスト"));
    });
    EXPECT_THROW(store_cells({{7, column::kSchedule, QStringLiteral("新しい予定")}}), StoreError);
    // Cleared before the check, or the load below would also go through the throwing observer.
    store->setObserver({});
    EXPECT_EQ(load_cell(7, column::kSchedule), QStringLiteral("元の予定"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreContract, testing::Values(Backend::Memory, Backend::File),
                         [](const auto& p) { return p.param == Backend::Memory ? "Memory" : "File"; });

// --- The file ------------------------------------------------------------------------------------

// Another sheet reads whole, whatever its cells' places: the first and the last column and row
// of a worksheet, rows without cells between, a row whose only cell is far right.
TEST(DiaryFile, AnotherSheetReadsToItsLastRowAndColumn)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    store.createIfMissing([](DiaryBook&) {});
    // 65536 rows and 256 columns per row span the whole grid of a sheet in this format; index
    // 65535 is the last row and 255 the last column.
    SheetRows rows(65536);
    // Brace-initialised SheetValue with only its text set and the other two members left default.
    rows[0] = {SheetValue{QStringLiteral("見出し"), {}, {}}};
    rows[2].resize(256);
    rows[2][255] = SheetValue::ofNumber(7);
    rows[3] = {SheetValue::ofDate(QDate(2026, 6, 15)), SheetValue{QStringLiteral("めあて"), {}, {}}};
    rows[65535].resize(256);
    rows[65535][0] = SheetValue{QStringLiteral("最初"), {}, {}};
    rows[65535][255] = SheetValue{QStringLiteral("最後"), {}, {}};
    {
        DiaryBook book = open_diary_book(store);
        book.write_sheet(QStringLiteral("週"), rows);
        book.save_diary_book();
    }
    DiaryBook book = open_diary_book(store);
    const std::optional<SheetRows> read = book.read_sheet(QStringLiteral("週"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 65536);
    EXPECT_EQ((*read)[0].value(0).text, QStringLiteral("見出し"));
    // Row 1 had no cells written and must read back as an empty row, not be dropped, since row
    // indices must stay in place.
    EXPECT_TRUE((*read)[1].isEmpty());
    ASSERT_EQ((*read)[2].size(), 256);
    EXPECT_EQ((*read)[2][255].number, 7.0);
    EXPECT_EQ((*read)[3].value(0).date, QDate(2026, 6, 15));
    EXPECT_EQ((*read)[3].value(1).text, QStringLiteral("めあて"));
    ASSERT_EQ((*read)[65535].size(), 256);
    EXPECT_EQ((*read)[65535][0].text, QStringLiteral("最初"));
    EXPECT_EQ((*read)[65535][255].text, QStringLiteral("最後"));
}

// A sheet a teacher keeps formulas in (week-formulas.xls, made by LibreOffice: a date =A2+7 and
// a count =LEN(B2) on 「週」): a write changes only the cells that show something else, so the
// formulas stay formulas; an emptied cell reads empty.
TEST(DiaryFile, AWriteOfAnotherSheetKeepsTheFormulasItLeavesAlone)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/week-formulas.xls"), store.path()));
    QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner);
    // Counts records of type 0x0006 in every Workbook stream of the compound file; the test
    // compares this count before and after the write.
    const auto formulas = [&store] {
        QFile file(store.path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const corvelle::xls::CompoundFile compound = corvelle::xls::CompoundFile::read(file.readAll());
        int n = 0;
        for (const corvelle::xls::CompoundEntry& e : compound.entries)
            if (e.name == QStringLiteral("Workbook")) {
                corvelle::xls::RecordStream stream;
                stream.bytes = e.data;
                stream.split();
                for (const corvelle::xls::Record& r : stream.records)
                    n += r.type == 0x0006 ? 1 : 0;
            }
        return n;
    };
    // The fixture holds two such records, matching its two formulas.
    ASSERT_EQ(formulas(), 2);
    {
        DiaryBook book = open_diary_book(store);
        SheetRows rows = *book.read_sheet(QStringLiteral("週"));
        // The fixture's sheet reads as three rows.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[2].value(0).date, QDate(2026, 4, 13)); // the formula's date
        rows[2][1].text = QStringLiteral("書き直しためあて");
        rows[1].resize(4); // the count emptied
        // A fourth row is appended, so the sheet grows while the rows left alone keep their cells.
        rows.append({SheetValue::ofDate(QDate(2026, 4, 20)), SheetValue{QStringLiteral("三週目"), {}, {}}});
        book.write_sheet(QStringLiteral("週"), rows);
        book.save_diary_book();
    }
    EXPECT_EQ(formulas(), 1); // =A2+7 stays; =LEN(B2) is gone with its cell's text
    DiaryBook book = open_diary_book(store);
    const SheetRows rows = *book.read_sheet(QStringLiteral("週"));
    ASSERT_EQ(rows.size(), 4);
    // The emptied cells are not read back, leaving only two cells in that row.
    EXPECT_EQ(rows[1].size(), 2);
    EXPECT_EQ(rows[2].value(0).date, QDate(2026, 4, 13));
    EXPECT_EQ(rows[2].value(1).text, QStringLiteral("書き直しためあて"));
    EXPECT_EQ(rows[3].value(0).date, QDate(2026, 4, 20));
}

TEST(DiaryFile, PathHasExactlyOneSeparator)
{
    // A root folder and a trailing slash must not produce a doubled separator.
    EXPECT_EQ(DiaryStore("/").path(), "/data.xls");
    EXPECT_EQ(DiaryStore("/srv/diary").path(), "/srv/diary/data.xls");
    EXPECT_EQ(DiaryStore("/srv/diary/").path(), "/srv/diary/data.xls");
}

TEST(DiaryFile, CreateIfMissingMakesSheet1AndLeavesAnExistingFileAlone)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    // The layout callback runs only when the file is created, and fills the new workbook before it
    // is first written.
    store.createIfMissing([](DiaryBook& book) {
        book.write_heading(1, 2, QStringLiteral("見出し"));
        book.write_date(2, 1, QDate(2024, 2, 29));
    });
    {
        DiaryBook book = open_diary_book(store);
        EXPECT_EQ(book.read_cell(1, 2), QStringLiteral("見出し"));
        EXPECT_EQ(book.read_date(2, 1), QDate(2024, 2, 29));
        // A date cell also reads as text, formatted as year/month/day with zero padding.
        EXPECT_EQ(book.read_cell(2, 1), QStringLiteral("2024/02/29"));
        EXPECT_EQ(book.read_date(1, 2), std::nullopt); // a text is no date
        book.write_cell(2, column::kSchedule, QStringLiteral("始業式"));
        book.save_diary_book();
    }
    // A second call leaves the teacher's file alone.
    store.createIfMissing([](DiaryBook&) { FAIL() << "laid out an existing diary again"; });
    EXPECT_EQ(open_diary_book(store).read_cell(2, column::kSchedule), QStringLiteral("始業式"));
}

TEST(DiaryFile, AFolderThatCannotBeWrittenIsAClearError)
{
    QTemporaryDir dir;
    // The folder is never created, so createIfMissing has nowhere to write.
    DiaryStore store(dir.filePath("missing-folder"));
    try {
        store.createIfMissing();
        FAIL() << "no error for a folder that does not exist";
    } catch (const StoreError& error) {
        // The message names data.xls so the teacher knows which file could not be made.
        EXPECT_TRUE(error.message().contains(QStringLiteral("data.xls")));
    }
}

// One damaged input: a display name, a maker of its bytes, and the StoreError kind its opening
// must raise.
struct BadFile {
    const char* name;
    QByteArray (*make)();
    StoreError::Kind kind;
};

// Lets googletest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class DamagedFile : public testing::TestWithParam<BadFile> {};

TEST_P(DamagedFile, IsRefusedAndNeverWritten)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    // Each maker builds its bytes afresh for this test case.
    const QByteArray bytes = GetParam().make();
    writeFile(store.path(), bytes);
    try {
        DiaryBook book = open_diary_book(store);
        FAIL() << "a damaged workbook was opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind);
        EXPECT_TRUE(error.message().contains(QStringLiteral("data.xls"))) << error.message().toStdString();
    }
    // The damaged bytes must survive a later createIfMissing: an unreadable file still counts as
    // existing.
    store.createIfMissing(); // must not replace a damaged file either
    EXPECT_EQ(readAll(store.path()), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DamagedFile,
    testing::Values(BadFile{"empty", [] { return QByteArray(); }, StoreError::Kind::NotWorkbook},
                    BadFile{"random",
                            [] {
                                // 16384 bytes of noise from a generator seeded with 7, so every
                                // run gets the same bytes.
                                QByteArray b(16384, '\0');
                                QRandomGenerator rng(7);
                                for (auto& c : b)
                                    c = static_cast<char>(rng.bounded(256));
                                return b;
                            },
                            StoreError::Kind::NotWorkbook},
                    BadFile{"truncated", [] { return blankWorkbook().left(blankWorkbook().size() / 2); },
                            StoreError::Kind::NotWorkbook},
                    BadFile{"text", [] { return QByteArray("日付,今日の予定\n2002/04/01,始業式\n"); },
                            StoreError::Kind::NotWorkbook}),
    [](const auto& p) { return std::string(p.param.name); });

// Spreadsheet programs name the sheet "Sheet1", and the teacher may add sheets before it.
class SheetName : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(SheetName, IsFoundWhateverItsCaseAndPlace)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    // Each fixture is paired with the schedule text expected in the first diary row of its diary
    // sheet.
    const auto [fixture, schedule] = GetParam();
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/") + fixture, store.path()));
    ASSERT_TRUE(QFile::setPermissions(store.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        DiaryBook book = open_diary_book(store);
        EXPECT_EQ(book.read_cell(diary_row_of(1), column::kSchedule), QString::fromUtf8(schedule));
        // Writing a far row and reading it in a fresh book checks that the save went to the same
        // sheet that was found.
        book.write_cell(diary_row_of(200), column::kImpressions, QStringLiteral("秋の遠足"));
        book.save_diary_book();
    }
    EXPECT_EQ(open_diary_book(store).read_cell(diary_row_of(200), column::kImpressions), QStringLiteral("秋の遠足"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SheetName, testing::Values(std::pair{"case-sheet.xls", "大文字のシート"},
                                                                  std::pair{"other-first.xls", "二枚目のシート"}));

// Excel 5/95 workbooks and the bare files of Excel 4 and older: the teacher is told the format is
// old and how to save it again, and the file is left as it is.
TEST(DiaryFile, AnOldFormatSaysHowToSaveItAgain)
{
    // Each old fixture gets its own temporary folder, so the two cases cannot see each other's
    // file.
    for (const char* fixture : {"biff4.xls", "biff2.xls"}) {
        QTemporaryDir dir;
        DiaryStore store(dir.path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/") + fixture, store.path()));
        const QByteArray before = readAll(store.path());
        try {
            open_diary_book(store);
            FAIL() << "an old workbook was opened";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.kind(), StoreError::Kind::NotWorkbook);
            EXPECT_TRUE(error.message().contains(QStringLiteral("古い形式"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QStringLiteral("「Excel 97-2003 ブック（.xls）」")));
        }
        // A file refused as an old format must still count as existing, and createIfMissing must
        // not replace it.
        store.createIfMissing();
        EXPECT_EQ(readAll(store.path()), before);
    }
}

// Without createIfMissing no file exists, and opening must report Missing rather than create one.
TEST(DiaryFile, MissingFileIsReported)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    try {
        open_diary_book(store);
        FAIL() << "no error for a missing file";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::Missing);
    }
}

TEST(DiaryFile, ASaveThatFailsLeavesTheFileAndSaysWhy)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    store.createIfMissing();
    const QByteArray before = readAll(store.path());
    // The file is made read-only after it was created, so opening for reading still works and only
    // the save is refused.
    ASSERT_EQ(::chmod(QFile::encodeName(store.path()).constData(), 0444), 0);
    DiaryBook book = open_diary_book(store);
    book.write_cell(2, column::kSchedule, QStringLiteral("消えてはいけない"));
    try {
        book.save_diary_book();
        FAIL() << "saving over a read-only file succeeded";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::NotWritable);
        EXPECT_TRUE(error.message().contains(QStringLiteral("読み取り専用")));
    }
    // The refused save leaves the previous bytes untouched.
    EXPECT_EQ(readAll(store.path()), before);
}

// What a failed save tells the teacher, by the step that failed and the system's error: a
// file another program holds (Windows refuses to replace it) is named as such, with what to do.
TEST(DiaryFile, AFailedSaveSaysWhatHeldIt)
{
    QTemporaryDir dir;
    DiaryStore store(dir.path());
    store.createIfMissing();
    // One case: a label, the failed step, the system error code, the expected kind, and a phrase
    // the message must hold.
    const struct {
        const char* name;
        SaveStep step;
        int error;
        StoreError::Kind kind;
        const char* said;
    } cases[] = {
        {"held by another program", SaveStep::Rename, corvelle::platform::kHeldByAnotherProgram, StoreError::Kind::InUse,
         "ほかのプログラムが開いたまま"},
        {"disk full", SaveStep::Write, ENOSPC, StoreError::Kind::DiskFull, "ディスクに空きがない"},
        {"read-only", SaveStep::CheckTarget, EACCES, StoreError::Kind::NotWritable, "読み取り専用"},
        {"an I/O error", SaveStep::Rename, EIO, StoreError::Kind::WriteFailed, "エラーが起きました"},
    };
    for (const auto& c : cases) {
        // saveError is called directly with a built SaveFailure, so each case needs no real
        // failing save.
        const StoreError error = saveError(store.path(), SaveFailure(c.step, c.error, c.name));
        EXPECT_EQ(error.kind(), c.kind) << c.name;
        // Every message must hold the case's phrase, the file's full path, and a closing phrase
        // shared by all cases.
        for (const QString& said : {QString::fromUtf8(c.said), store.path(), QStringLiteral("そのまま残っています")})
            EXPECT_TRUE(error.message().contains(said)) << c.name << ": " << error.message().toStdString();
    }
}

} // namespace
