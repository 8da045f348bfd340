// The year's class (school and grade) in the year's workbook: written beside the timetable and
// read back, kept by the timetable's writes, written only where it changes, never over a cell of
// the teacher's; and what its cells read as.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "core/plan/yearclass.h"
#include "core/tally/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace corvelle;
using tally::GradeChoice;
using tally::SchoolType;

namespace {

// A file that cannot be opened reads as an empty array, so the before-and-after byte comparisons
// only mean something once the workbook exists, which SetUp ensures.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary directory and a diary workbook with one written day, so every
// class write below lands in a workbook that already holds diary data it must leave alone.
class YearClass : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        diary::createDiaryIfMissing(store, year);
        diary::DayEntry day;
        day.subjects[0] = QStringLiteral("国語");
        diary::Diary(store, year).writeDay(QDate(2026, 4, 8), day);
    }
    // A plan that differs from an empty YearPlan in both its timetable and its calendar, so a
    // write that dropped either part would fail the comparisons against it.
    plan::YearPlan aPlan() const
    {
        plan::YearPlan p;
        p.timetables.base.setSubject(1, 1, QStringLiteral("国語"));
        p.calendar.entries.append({QDate(2026, 7, 21), QDate(2026, 8, 31), plan::EntryKind::Closed, QStringLiteral("夏季休業"), 0, 0});
        return p;
    }

    QTemporaryDir dir;
    // Declared after dir, so it is constructed after dir and dir.path() already names the
    // temporary directory.
    store::DiaryStore store{dir.path()};
    diary::SchoolYear year = diary::SchoolYear::starting(2026);
};

TEST_F(YearClass, IsKeptBesideTheTimetableAndReadBack)
{
    // The diary's subjects as read before any class is stored; they must read the same once the
    // class is written beside the timetable.
    const QList<diary::DaySubjects> subjects = diary::Diary(store, year).readYearSubjects();
    EXPECT_EQ(tally::readYearGrade(store), std::nullopt);

    tally::storeYearGrade(store, {SchoolType::JuniorHigh, 2});
    EXPECT_EQ(tally::readYearGrade(store), (GradeChoice{SchoolType::JuniorHigh, 2}));
    EXPECT_EQ(plan::loadPlan(store), plan::YearPlan{}); // an empty timetable beside it, as a timetable reads
    EXPECT_EQ(diary::Diary(store, year).readYearSubjects(), subjects);

    // The same class again writes nothing.
    const QByteArray saved = bytesOf(store.path());
    tally::storeYearGrade(store, {SchoolType::JuniorHigh, 2});
    EXPECT_EQ(bytesOf(store.path()), saved);

    // The timetable written over it keeps it; the class written again leaves the timetable.
    plan::storePlan(store, aPlan());
    EXPECT_EQ(tally::readYearGrade(store), (GradeChoice{SchoolType::JuniorHigh, 2}));
    // A different class stored over a workbook that now holds aPlan(): the timetable must still
    // equal aPlan() while the class changes to Elementary, grade 5.
    tally::storeYearGrade(store, {SchoolType::Elementary, 5});
    EXPECT_EQ(plan::loadPlan(store), aPlan());
    EXPECT_EQ(tally::readYearGrade(store), (GradeChoice{SchoolType::Elementary, 5}));

    // As a spreadsheet shows it: labels in I, the school a text and the grade a number in J.
    store::DiaryBook book = store::open_diary_book(store);
    // Rows and cells count from zero, so rows[0][7], [8] and [9] are H1, I1 and J1, and rows[1] is
    // row 2.
    const store::SheetRows rows = *book.read_sheet(plan::kTimetableSheet);
    book.close_diary_book();
    ASSERT_GE(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 10);
    EXPECT_EQ(rows[0][7].text, QString()); // H stays empty
    EXPECT_EQ(rows[0][8].text, QStringLiteral("学校"));
    EXPECT_EQ(rows[0][9].text, QStringLiteral("小学校"));
    EXPECT_EQ(rows[1][8].text, QStringLiteral("学年"));
    // The grade is compared through the cell's number field, while the school name above is
    // compared as text.
    EXPECT_EQ(rows[1][9].number, 5.0);
}

TEST_F(YearClass, IsNeverWrittenOverTheTeachersOwnCells)
{
    // The timetable's own rows, with three more cells appended to row 2 whose third holds a
    // teacher's text.
    store::SheetRows rows = plan::timetableRows(aPlan().timetables);
    rows[1].append({store::SheetValue(), store::SheetValue(), store::SheetValue{QStringLiteral("メモ"), {}, {}}});
    {
        store::DiaryBook book = store::open_diary_book(store);
        book.write_sheet(plan::kTimetableSheet, rows);
        book.save_diary_book();
    }
    const QByteArray saved = bytesOf(store.path());
    // storeYearGrade refuses with StoreError, the file stays byte for byte as written, and no
    // class reads back from it.
    EXPECT_THROW(tally::storeYearGrade(store, {SchoolType::Elementary, 5}), store::StoreError);
    EXPECT_EQ(bytesOf(store.path()), saved);
    EXPECT_EQ(tally::readYearGrade(store), std::nullopt);
}

struct ClassCase {
    const char* label;
    QStringList cells; // I1, J1, I2, J2
    std::optional<GradeChoice> grade;
};

class ClassCells : public testing::TestWithParam<ClassCase> {};

TEST_P(ClassCells, ReadAsTheTeacherWroteThem)
{
    const ClassCase& c = GetParam();
    store::SheetRows rows(2);
    for (int r = 0; r < 2; ++r) {
        rows[r].resize(10);
        // For r = 1 this puts cells[2] into I2 and cells[3] into J2.
        rows[r][8].text = c.cells[2 * r];
        rows[r][9].text = c.cells[2 * r + 1];
    }
    EXPECT_EQ(tally::yearGradeOf(rows), c.grade) << c.label;
}

const auto S = SchoolType::Elementary;
const auto J = SchoolType::JuniorHigh;

// Labels hold spaces, commas and non-ASCII text, which test names may not, so each case is named
// by its index and the label is printed on failure.
INSTANTIATE_TEST_SUITE_P(
    Table, ClassCells,
    testing::Values(ClassCase{"as written", {"学校", "中学校", "学年", "3"}, GradeChoice{J, 3}},
                    ClassCase{"with 年", {"学校", "小学校", "学年", "6年"}, GradeChoice{S, 6}},
                    ClassCase{"full-width, spaced", {"学校", " 小学校 ", "学年", "５"}, GradeChoice{S, 5}},
                    ClassCase{"a grade the school lacks", {"学校", "中学校", "学年", "4"}, std::nullopt},
                    ClassCase{"no grade", {"学校", "小学校", "学年", ""}, std::nullopt},
                    ClassCase{"another school", {"学校", "高校", "学年", "1"}, std::nullopt},
                    ClassCase{"no labels", {"", "小学校", "", "1"}, std::nullopt}),
    [](const auto& p) { return std::to_string(p.index); });

TEST(ClassBlock, IsKeptByAWriteOfTheTimetableOnly)
{
    const store::SheetRows timetable = plan::timetableRows({});
    const store::SheetRows held = *plan::withClassCells(timetable, {QStringLiteral("小学校"), QStringLiteral("4")});
    // A timetable write keeps the class cells of the rows it replaces; old rows without class
    // cells, or none at all, leave the new timetable as it is.
    EXPECT_EQ(plan::keepingClassCells(held, timetable), held);
    EXPECT_EQ(plan::keepingClassCells(timetable, timetable), timetable);
    EXPECT_EQ(plan::keepingClassCells(std::nullopt, timetable), timetable);
}

} // namespace
