// The week's fields on the worksheet 「週」: what a store leaves in the workbook (read back with
// xlrd and through LibreOffice), a visit that changes nothing, and a sheet a teacher made.

#include "core/diary/search.h"
#include "core/diary/weekfields.h"
#include "core/diary/yearfiles.h"
#include "core/xls/workbook.h"
#include "support/xlsrecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvelle::diary;
using corvelle::store::DiaryStore;
namespace xls = corvelle::xls;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The cells of a worksheet as xlrd reads them, one "row col type value" line each (type 1 text,
// 3 date as yyyy-mm-dd); nothing when xlrd is not there.
std::optional<QStringList> xlrdCells(const QString& path, const QString& sheet)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo::exists(python))
        return std::nullopt;
    static const char* script = R"(
import sys
try:
    import xlrd
except ImportError:
    sys.exit(2)
book = xlrd.open_workbook(sys.argv[1])
s = book.sheet_by_name(sys.argv[2])
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == 0:
            continue
        v = cell.value
        if cell.ctype == 3:
            v = '%04d-%02d-%02d' % xlrd.xldate_as_tuple(v, book.datemode)[:3]
        sys.stdout.buffer.write(('%d %d %d %s\n' % (r, c, cell.ctype, v)).encode('utf-8'))
)";
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(script), path, sheet});
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "xlrd did not finish";
        return QStringList();
    }
    if (p.exitCode() == 2)
        return std::nullopt;
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class WeekFields : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        createDiaryIfMissing(store, year);
    }
    QTemporaryDir dir;
    DiaryStore store{dir.path()};
    SchoolYear year = SchoolYear::starting(2026);
    Diary diary{store, year};
    const QDate monday{2026, 6, 15};
    const WeekNotes sample{QStringLiteral("めあて：話を最後まで聞く"), QStringLiteral("反省\r\n二行目"),
                           QStringLiteral("連絡 😀 プール開き")};
};

TEST(WeekKey, IsTheMondayOfTheDiarysWeek)
{
    EXPECT_EQ(weekKey(QDate(2026, 6, 15)), QDate(2026, 6, 15));
    EXPECT_EQ(weekKey(QDate(2026, 6, 20)), QDate(2026, 6, 15)); // Saturday
    EXPECT_EQ(weekKey(QDate(2026, 6, 14)), QDate(2026, 6, 15)); // the diary's weeks begin on Sunday
    EXPECT_EQ(weekKey(QDate(2027, 1, 1)), QDate(2026, 12, 28));
    EXPECT_EQ(weekKey(QDate(2027, 1, 3)), QDate(2027, 1, 4));
}

TEST_F(WeekFields, AStoreIsARowOfTheSheetWeekAndSheet1StaysAsItWas)
{
    const auto sheet1Before = xlrdCells(store.path(), QStringLiteral("sheet1"));
    writeWeekNotes(diary, monday.addDays(2), sample);
    writeWeekNotes(diary, QDate(2026, 6, 1), WeekNotes{QStringLiteral("前の週"), {}, {}});
    EXPECT_EQ(readWeekNotes(diary, monday.addDays(5)), sample);
    EXPECT_EQ(readWeekNotes(diary, QDate(2026, 6, 3)).aims, QStringLiteral("前の週"));
    EXPECT_EQ(readWeekNotes(diary, QDate(2026, 6, 8)), WeekNotes{});

    const auto cells = xlrdCells(store.path(), kWeekSheet);
    if (!cells)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // The head, then the weeks in the order they were first written, each Monday a real date
    // cell: the earlier week comes after the later one rather than moving its row, and holds only
    // what was typed.
    EXPECT_EQ(*cells, (QStringList{QStringLiteral("0 0 1 週の初め"), QStringLiteral("0 1 1 めあて"),
                                   QStringLiteral("0 2 1 反省"), QStringLiteral("0 3 1 連絡"),
                                   QStringLiteral("1 0 3 2026-06-15"), QStringLiteral("1 1 1 めあて：話を最後まで聞く"),
                                   QStringLiteral("1 2 1 反省\r"), QStringLiteral("二行目"),
                                   QStringLiteral("1 3 1 連絡 😀 プール開き"),
                                   QStringLiteral("2 0 3 2026-06-01"), QStringLiteral("2 1 1 前の週")}));
    EXPECT_EQ(xlrdCells(store.path(), QStringLiteral("sheet1")), sheet1Before);
}

TEST_F(WeekFields, OnlyTheFieldsTypedAreWritten)
{
    writeWeekNotes(diary, monday, sample);
    const WeekNotes loaded = readWeekNotes(diary, monday);
    // Another program changes the aims meanwhile; the window changed only the reflection.
    writeWeekNotes(diary, monday, WeekNotes{QStringLiteral("別の窓のめあて"), loaded.reflection, loaded.notes}, &loaded);
    WeekNotes typed = loaded;
    typed.reflection = QStringLiteral("よくできた");
    writeWeekNotes(diary, monday, typed, &loaded);
    EXPECT_EQ(readWeekNotes(diary, monday),
              (WeekNotes{QStringLiteral("別の窓のめあて"), QStringLiteral("よくできた"), sample.notes}));
}

TEST_F(WeekFields, AVisitWithoutTypingLeavesTheWorkbookUntouched)
{
    const auto untouched = [&](const std::function<void()>& visit) {
        const QByteArray bytes = readAll(store.path());
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &before), 0);
        visit();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(store.path()).constData(), &after), 0);
        EXPECT_EQ(readAll(store.path()), bytes);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_ino, before.st_ino);
    };
    // No sheet yet: nothing typed adds none.
    untouched([&] {
        const WeekNotes loaded = readWeekNotes(diary, monday);
        writeWeekNotes(diary, monday, loaded, &loaded);
        writeWeekNotes(diary, monday, WeekNotes{});
    });
    writeWeekNotes(diary, monday, sample);
    untouched([&] {
        const WeekNotes loaded = readWeekNotes(diary, monday);
        writeWeekNotes(diary, monday, loaded, &loaded);
        writeWeekNotes(diary, monday, sample); // the same texts again
    });
    EXPECT_FALSE(QDir(dir.path()).entryList({QStringLiteral(".gsf-save*"), QStringLiteral("*.tmp")}, QDir::Hidden | QDir::Files).size());
}

// A sheet a teacher made: the Monday as a date cell or typed as a text; other rows and cells
// come through a store.
class TeacherSheet : public WeekFields, public testing::WithParamInterface<int> {};

TEST_P(TeacherSheet, Reads)
{
    xls::Workbook book = xls::Workbook::parse(readAll(store.path()));
    const int s = book.addSheet(QStringLiteral("週"));
    const QStringList heads = {QStringLiteral("週の初め"), QStringLiteral("めあて"), QStringLiteral("反省"),
                               QStringLiteral("連絡"), QStringLiteral("校長印")};
    for (int c = 0; c < heads.size(); ++c)
        book.setCellText(s, 0, c, heads[c]);
    book.setCellText(s, 1, 0, QStringLiteral("2026/06/08"));
    book.setCellText(s, 1, 1, QStringLiteral("前の週のめあて"));
    book.setCellText(s, 1, 4, QStringLiteral("済"));
    book.setCellNumber(s, 1, 5, 2.5); // a number the teacher keeps beside the week
    switch (GetParam()) {
    case 0: book.setCellDate(s, 2, 0, monday); break;
    case 1: book.setCellText(s, 2, 0, QStringLiteral("2026/06/15")); break;
    case 2: book.setCellText(s, 2, 0, QStringLiteral("2026-06-15")); break;
    case 3: book.setCellText(s, 2, 0, QStringLiteral("2026/6/15")); break;
    }
    book.setCellText(s, 2, 1, QStringLiteral("手で書いためあて"));
    book.setCellText(s, 2, 4, QStringLiteral("印"));
    {
        QFile out(store.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray bytes = book.serialize();
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    const WeekNotes loaded = readWeekNotes(diary, monday.addDays(3));
    EXPECT_EQ(loaded, (WeekNotes{QStringLiteral("手で書いためあて"), {}, {}}));
    WeekNotes typed = loaded;
    typed.reflection = QStringLiteral("反省を足した");
    writeWeekNotes(diary, monday, typed, &loaded);
    EXPECT_EQ(readWeekNotes(diary, monday), typed);

    xls::Workbook back = xls::Workbook::parse(readAll(store.path()));
    const std::optional<int> t = back.findSheet(QStringLiteral("週"));
    ASSERT_TRUE(t);
    EXPECT_EQ(back.cellText(*t, 0, 4), QStringLiteral("校長印"));
    EXPECT_EQ(back.cellText(*t, 1, 0), QStringLiteral("2026/06/08"));
    EXPECT_FALSE(back.cellDate(*t, 1, 0)); // a text stays a text
    EXPECT_EQ(back.cellText(*t, 1, 1), QStringLiteral("前の週のめあて"));
    EXPECT_EQ(back.cellText(*t, 1, 4), QStringLiteral("済"));
    EXPECT_EQ(back.cellNumber(*t, 1, 5), 2.5); // still a number, not the text 2.5
    EXPECT_EQ(back.cellText(*t, 2, 4), QStringLiteral("印"));
    EXPECT_EQ(back.cellDate(*t, 2, 0).has_value(), GetParam() == 0);
    EXPECT_EQ(back.usedRows(*t), 3); // no second row for the week
}

INSTANTIATE_TEST_SUITE_P(DateForms, TeacherSheet, testing::Values(0, 1, 2, 3));

// A teacher's 「週」 with formulas (week-formulas.xls, made by LibreOffice: the second week's
// Monday =A2+7, a count =LEN(B2) beside the first): a week written later, whatever its date,
// takes a new row below them and moves none, so every formula stays where it was, a formula;
// a week that has its row is written there.
TEST(WeekSheetWithFormulas, ANewWeekMovesNoRow)
{
    const struct {
        const char* what;
        QDate day;
        int row; // 0-based row of the week after the write
    } cases[] = {
        {"a week before them", QDate(2026, 4, 1), 3},
        {"a week after them", QDate(2026, 4, 22), 3},
        {"the first week", QDate(2026, 4, 8), 1},
        {"the week dated by a formula", QDate(2026, 4, 15), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const DiaryStore store(dir.path());
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVELLE_FIXTURES "/week-formulas.xls"), store.path()));
        QFile::setPermissions(store.path(), QFile::ReadOwner | QFile::WriteOwner);
        const QStringList formulas = test::formulaCells(store.path()).value(kWeekSheet);
        ASSERT_EQ(formulas, (QStringList{QStringLiteral("1,4"), QStringLiteral("2,0")}));
        const Diary diary(store, SchoolYear::starting(2026));

        writeWeekNotes(diary, c.day, WeekNotes{QStringLiteral("新しいめあて"), {}, {}});

        EXPECT_EQ(test::formulaCells(store.path()).value(kWeekSheet), formulas);
        const QMap<QDate, QString> aims = {{QDate(2026, 4, 6), QStringLiteral("最初のめあて")},
                                           {QDate(2026, 4, 13), QStringLiteral("次のめあて")}};
        for (auto it = aims.cbegin(); it != aims.cend(); ++it)
            EXPECT_EQ(readWeekNotes(diary, it.key()).aims, weekKey(c.day) == it.key() ? QStringLiteral("新しいめあて") : *it);
        EXPECT_EQ(readWeekNotes(diary, c.day).aims, QStringLiteral("新しいめあて"));
        xls::Workbook book = xls::Workbook::parse(readAll(store.path()));
        const int sheet = *book.findSheet(kWeekSheet);
        EXPECT_EQ(book.usedRows(sheet), std::max(3, c.row + 1));
        EXPECT_EQ(book.cellDate(sheet, c.row, 0), weekKey(c.day));
        EXPECT_EQ(book.cellText(sheet, c.row, 1), QStringLiteral("新しいめあて"));
    }
}

TEST_F(WeekFields, SurviveALibreOfficeRoundTrip)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice is not installed";
    writeWeekNotes(diary, monday, sample);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("--infilter=MS Excel 97"), QStringLiteral("--convert-to"),
                      QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")),
                      store.path()});
    ASSERT_TRUE(p.waitForFinished(180000)) << "soffice did not finish";
    const DiaryStore converted(dir.filePath(QStringLiteral("out")));
    ASSERT_TRUE(converted.exists()) << p.readAll().constData();
    const Diary back(converted, year);
    WeekNotes expected = sample;
    expected.reflection = QStringLiteral("反省\n二行目"); // LibreOffice keeps line breaks as LF
    const WeekNotes read = readWeekNotes(back, monday);
    EXPECT_EQ(read.aims, expected.aims);
    EXPECT_EQ(read.reflection.split(QRegularExpression(QStringLiteral("\r?\n"))), expected.reflection.split(u'\n'));
    EXPECT_EQ(read.notes, expected.notes);
}

TEST_F(WeekFields, TheSearchFindsThemByTheirMonday)
{
    DayEntry day;
    day.schedule = QStringLiteral("プールの準備");
    diary.writeDay(monday, day);
    writeWeekNotes(diary, monday.addDays(1), sample);
    writeWeekNotes(diary, QDate(2025, 6, 16), WeekNotes{QStringLiteral("去年のプール"), {}, {}}); // not this year
    const QList<Match> found = findInYear(store, SearchText(QStringLiteral("ﾌﾟｰﾙ")));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].field, Field::Schedule);
    EXPECT_EQ(found[1].date, monday);
    EXPECT_EQ(found[1].field, Field::WeekNotes);
    EXPECT_EQ(fieldLabel(found[1].field), QStringLiteral("連絡"));
    EXPECT_EQ(fieldLabel(Field::WeekAims), QStringLiteral("めあて"));
    EXPECT_EQ(fieldLabel(Field::WeekReflection), QStringLiteral("反省"));
}

} // namespace
