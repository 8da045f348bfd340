/*
 * Keeps the school and grade to count with, in two places. The program's QSettings holds the last
 * choice, and the class cells of each year's timetable sheet hold that year's class. yearGradeOf
 * parses those cells, and readYearGrade and storeYearGrade each wrap it in a single workbook
 * access. gradeToCount prefers the workbook's class over the kept one.
 */
#include "core/tally/settings.h"

#include "core/plan/sheets.h"
#include "core/plan/yearclass.h"
#include "core/tally/lessons.h"

#include <algorithm>

namespace corvelle::tally {

namespace {

const QString kSchoolKey = QStringLiteral("tally/school");
const QString kGradeKey = QStringLiteral("tally/grade");

} // namespace

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
}

QString gradeCaption(GradeChoice choice)
{
    return QStringLiteral("%1 %2年").arg(schoolTypeName(choice.school)).arg(choice.grade);
}

GradeChoice keptGrade(const QSettings& settings)
{
    GradeChoice choice;
    // A missing or unknown school name falls back to the elementary school before the grade is
    // clamped, so the clamp uses the school actually chosen.
    choice.school = schoolTypeOfName(settings.value(kSchoolKey).toString()).value_or(SchoolType::Elementary);
    // A missing key reads as 1 and a non-numeric value converts to 0, which is raised to 1; a kept
    // 5 with 中学校 becomes 3.
    choice.grade = std::clamp(settings.value(kGradeKey, 1).toInt(), 1, gradeCount(choice.school));
    return choice;
}

void keepGrade(QSettings& settings, GradeChoice choice)
{
    // The school is stored by the same Japanese name that keptGrade reads back through
    // schoolTypeOfName.
    settings.setValue(kSchoolKey, schoolTypeName(choice.school));
    settings.setValue(kGradeKey, choice.grade);
}

std::optional<GradeChoice> yearGradeOf(const std::optional<store::SheetRows>& timetableRows)
{
    const std::optional<plan::ClassCells> cells = timetableRows ? plan::classCellsOf(*timetableRows) : std::nullopt;
    if (!cells)
        return std::nullopt;
    const std::optional<SchoolType> school = schoolTypeOfName(normalizedName(cells->school));
    QString gradeText = normalizedName(cells->grade);
    // For example, 5年 becomes 5, and a bare 5 is read as it stands.
    if (gradeText.endsWith(QStringLiteral("年")))
        gradeText.chop(1);
    bool number = false;
    const int grade = gradeText.toInt(&number);
    // 中学校 with 4 gives nothing, as does grade text that is not a whole number.
    if (!school || !number || grade < 1 || grade > gradeCount(*school))
        return std::nullopt;
    return GradeChoice{*school, grade};
}

std::optional<GradeChoice> readYearGrade(store::DiaryBook& book) { return yearGradeOf(book.read_sheet(plan::kTimetableSheet)); }

std::optional<GradeChoice> readYearGrade(const store::DiaryStore& store)
{
    // The book is closed before the grade is returned, so the read holds the workbook no longer
    // than needed.
    store::DiaryBook book = store::open_diary_book(store);
    const std::optional<GradeChoice> grade = readYearGrade(book);
    book.close_diary_book();
    return grade;
}

void storeYearGrade(const store::DiaryStore& store, GradeChoice choice)
{
    store::DiaryBook book = store::open_diary_book(store);
    const std::optional<store::SheetRows> held = book.read_sheet(plan::kTimetableSheet);
    // When the class is already stored, the book is closed without a save and the file is not
    // rewritten.
    if (yearGradeOf(held) == choice) {
        book.close_diary_book();
        return;
    }
    // A workbook without a timetable gets the empty one beside the class, so that the sheet
    // reads as a timetable.
    const store::SheetRows rows = held && !held->isEmpty() ? *held : plan::timetableRows({});
    const std::optional<store::SheetRows> written =
        plan::withClassCells(rows, {schoolTypeName(choice.school), QString::number(choice.grade)});
    if (!written)
        throw store::StoreError(store::StoreError::Kind::WriteFailed,
                                QStringLiteral("日記の「%1」シートの I1～J2 に、学校と学年のほかのものが入っているので、"
                                               "学級（%2）を日記に書けませんでした。\n"
                                               "表計算ソフトでその四つのセルを空けてから、もう一度選んでください。")
                                    .arg(plan::kTimetableSheet, gradeCaption(choice)),
                                "the class's cells hold something else");
    // The sheet is written, saved and closed, in that order, within the one access.
    book.write_sheet(plan::kTimetableSheet, *written);
    book.save_diary_book();
    book.close_diary_book();
}

GradeChoice gradeToCount(const std::optional<GradeChoice>& yearGrade, const QSettings& settings)
{
    // The workbook's class wins even when the settings hold another one.
    return yearGrade ? *yearGrade : keptGrade(settings);
}

} // namespace corvelle::tally
