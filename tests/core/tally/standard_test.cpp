// The standard lesson hours held in the program, figure by figure against a verbatim copy of
// the project's notes on them (lesson-hours.md, kept here as lesson-hours.md); and which table
// a school year uses.

#include "core/tally/standard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

using namespace corvelle::tally;

namespace {

using Figures = QMap<QString, QList<std::optional<Hours>>>; // subject → per grade

// Trims the cell first. A lone en dash or hyphen means the grade has no figure and gives nullopt.
// Otherwise the cell splits on the en dash, so "70–130" gives low 70 and high 130.
std::optional<Hours> parseFigure(QString text)
{
    text = text.trimmed();
    if (text == QStringLiteral("–") || text == QStringLiteral("-"))
        return std::nullopt;
    // A single figure such as "140" gives one part, so front and back are the same string and low
    // equals high.
    const QStringList parts = text.split(QChar(0x2013)); // "70–130"
    bool ok1 = false, ok2 = false;
    const int low = parts.front().trimmed().toInt(&ok1);
    const int high = parts.back().trimmed().toInt(&ok2);
    // The check is non-fatal, so a bad cell is reported with its text and reading goes on. A cell
    // of more than two parts also fails here.
    EXPECT_TRUE(ok1 && ok2 && parts.size() <= 2) << text.toStdString();
    return Hours{low, high};
}

// The note's sections: "2a" (小学校 now), "2b" (中学校 now), "2c" (2002: a table for 小学校,
// then a paragraph for 中学校).
struct Note {
    // Each map goes from the note's subject name to one figure per grade, in grade order.
    Figures elementaryNow, juniorNow, elementary2002, junior2002;
};

// Walks the note line by line. A "## 2a", "## 2b" or "## 2c" heading chooses which map the
// following table rows fill. The "中学校 2002" line switches to gathering paragraph text instead. The
// heading checks run before the row parsing in the same pass, so a heading line itself is never
// read as a row.
Note readNote()
{
    // CORVELLE_TALLY_FIXTURES is a string literal joined to the file name. If the file cannot be
    // opened, the failure is non-fatal: readAll gives nothing and the size checks in the test then
    // fail.
    QFile file(QStringLiteral(CORVELLE_TALLY_FIXTURES "/lesson-hours.md"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    Note note;
    Figures* table = nullptr;
    QString paragraph;
    // This stays true from the "中学校 2002" line until the first blank line after some paragraph
    // text has been gathered.
    bool inJunior2002 = false;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("## 2a")))
            table = &note.elementaryNow;
        else if (line.startsWith(QStringLiteral("## 2b")))
            table = &note.juniorNow;
        else if (line.startsWith(QStringLiteral("## 2c")))
            table = &note.elementary2002;
        else if (line.startsWith(QStringLiteral("中学校 2002")))
            inJunior2002 = true;
        else if (inJunior2002 && !line.startsWith(QStringLiteral("(also")) && !line.trimmed().isEmpty())
            paragraph += line + QLatin1Char(' ');
        else if (inJunior2002 && line.trimmed().isEmpty() && !paragraph.isEmpty())
            inJunior2002 = false, table = nullptr;
        // Only table rows are parsed: lines starting "| " while a section is chosen. The header
        // row, which starts "| 区分", is skipped.
        if (!table || !line.startsWith(QStringLiteral("| ")) || line.startsWith(QStringLiteral("| 区分")))
            continue;
        // SkipEmptyParts drops the empty pieces before the first '|' and after the last one. For
        // "| 国語 | 306 |" the cells are " 国語 " and " 306 ", so the first cell is the name and each
        // later cell is one grade.
        const QStringList cells = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QList<std::optional<Hours>> grades;
        for (qsizetype i = 1; i < cells.size(); ++i)
            grades << parseFigure(cells[i]);
        (*table)[cells.front().trimmed()] = grades;
    }
    // "国語 140/105/105, … 選択教科等 0–30 / 50–85 / 105–165, …, 総授業時数 980/980/980."
    paragraph = paragraph.trimmed();
    // Drops the closing full stop so that the last entry, "総授業時数 980/980/980", matches the
    // pattern.
    if (paragraph.endsWith(QLatin1Char('.')))
        paragraph.chop(1);
    // The subject name is the first run of non-spaces and the figures follow after one space.
    // Entries are separated by ", " and grades by '/'. parseFigure trims the spaces around "0–30 /
    // 50–85".
    static const QRegularExpression item(QStringLiteral("^(\\S+) (.+)$"));
    for (const QString& entry : paragraph.split(QStringLiteral(", "))) {
        const QRegularExpressionMatch m = item.match(entry.trimmed());
        EXPECT_TRUE(m.hasMatch()) << entry.toStdString();
        QList<std::optional<Hours>> grades;
        for (const QString& figure : m.captured(2).split(QLatin1Char('/')))
            grades << parseFigure(figure);
        note.junior2002[m.captured(1)] = grades;
    }
    return note;
}

// The note's short name for the one row the program names in full.
QString noteName(const QString& subject, const HeldTable& table)
{
    // Only the 2002 中学校 paragraph shortens this row's name; every other table uses the program's
    // names as they are.
    if (table.type == SchoolType::JuniorHigh && table.firstYear == 2002 && subject == QStringLiteral("総合的な学習の時間"))
        return QStringLiteral("総合");
    return subject;
}

// Picks the note section for each held table by its type and by whether it first applies in 2002.
// It then requires the same number of rows, every program row found in the note, and each row's
// per-grade list equal to the note's.
TEST(StandardHours, AreTheNotesFiguresEveryOne)
{
    const Note note = readNote();
    const QList<HeldTable>& tables = heldTables();
    ASSERT_EQ(tables.size(), 4);
    int compared = 0;
    for (const HeldTable& table : tables) {
        const bool elementary = table.type == SchoolType::Elementary;
        const Figures& figures = table.firstYear == 2002 ? (elementary ? note.elementary2002 : note.junior2002)
                                                         : (elementary ? note.elementaryNow : note.juniorNow);
        SCOPED_TRACE(table.source.toStdString() + (elementary ? " 小学校" : " 中学校"));
        ASSERT_EQ(table.subjects.size(), figures.size()); // no row left out, none added
        for (qsizetype i = 0; i < table.subjects.size(); ++i) {
            const QString name = noteName(table.subjects[i], table);
            ASSERT_TRUE(figures.contains(name)) << name.toStdString();
            const QList<std::optional<Hours>>& expected = figures[name];
            // gradeCount gives the number of grades per school type: 6 and 3, as the sum below
            // assumes.
            ASSERT_EQ(expected.size(), gradeCount(table.type)) << name.toStdString();
            EXPECT_EQ(table.hours[i], expected) << name.toStdString();
            compared += static_cast<int>(expected.size());
        }
    }
    // Rows times grades for each table: two six-grade tables of 15 and 13 rows, and two
    // three-grade tables of 13 and 14 rows. That is 90 + 39 + 78 + 42 = 249 figures.
    EXPECT_EQ(compared, 15 * 6 + 13 * 3 + 13 * 6 + 14 * 3);
}

TEST(StandardHours, TheNotesTotalsAreTheSumsOfTheirRows)
{
    // A check of the copy itself: a figure mistyped in one place would show here.
    for (const HeldTable& table : heldTables()) {
        if (table.type == SchoolType::JuniorHigh && table.firstYear == 2002)
            continue; // its ranges leave the total to the school
        for (int grade = 0; grade < gradeCount(table.type); ++grade) {
            int sum = 0;
            // i + 1 < size leaves out the last row, which is the total the sum is checked against.
            // A grade with no figure adds 0.
            for (qsizetype i = 0; i + 1 < table.subjects.size(); ++i)
                sum += table.hours[i][grade] ? table.hours[i][grade]->low : 0;
            EXPECT_EQ(sum, table.hours.back()[grade]->low) << table.source.toStdString() << " grade " << grade + 1;
        }
    }
}

struct YearCase {
    SchoolType type;
    int startYear;
    // This field is compared only as a number inside the table's source text.
    int tableYear; // 0: none
};

class StandardOfAYear : public testing::TestWithParam<YearCase> {};

// Always asks for grade 1. With no table in force, the reason must name the start year. Otherwise
// the chosen table's source must name the year it took effect.
TEST_P(StandardOfAYear, IsTheTableInForceOrNoneWithAReason)
{
    const YearCase& c = GetParam();
    const StandardChoice choice = standardFor(c.type, 1, c.startYear);
    if (c.tableYear == 0) {
        EXPECT_FALSE(choice.standard);
        EXPECT_TRUE(choice.reason.contains(QString::number(c.startYear))) << choice.reason.toStdString();
        return;
    }
    ASSERT_TRUE(choice.standard) << choice.reason.toStdString();
    EXPECT_TRUE(choice.standard->source.contains(QString::number(c.tableYear))) << choice.standard->source.toStdString();
}

// The cases sit on the edges. The elementary 2002 table covers 2002–2010, there is none for
// 2011–2019, and the 2020 table applies from 2020 on (2098 checks that it has no end). The junior
// 2002 table covers 2002–2011, there is none for 2012–2020, and the 2021 table applies from 2021.
INSTANTIATE_TEST_SUITE_P(Years, StandardOfAYear,
                         testing::Values(YearCase{SchoolType::Elementary, 2001, 0},
                                         YearCase{SchoolType::Elementary, 2002, 2002},
                                         YearCase{SchoolType::Elementary, 2010, 2002},
                                         YearCase{SchoolType::Elementary, 2011, 0},
                                         YearCase{SchoolType::Elementary, 2019, 0},
                                         YearCase{SchoolType::Elementary, 2020, 2020},
                                         YearCase{SchoolType::Elementary, 2098, 2020},
                                         YearCase{SchoolType::JuniorHigh, 2000, 0},
                                         YearCase{SchoolType::JuniorHigh, 2002, 2002},
                                         YearCase{SchoolType::JuniorHigh, 2011, 2002},
                                         YearCase{SchoolType::JuniorHigh, 2012, 0},
                                         YearCase{SchoolType::JuniorHigh, 2020, 0},
                                         YearCase{SchoolType::JuniorHigh, 2021, 2021}),
                         [](const auto& p) {
                             // Gives case names such as "E2002" and "J2021".
                             return std::string(p.param.type == SchoolType::Elementary ? "E" : "J")
                                    + std::to_string(p.param.startYear);
                         });

TEST(StandardOfAGrade, KeepsTheTaughtSubjectsRangesAndOtherNames)
{
    // Junior grade 3 in 2005 falls under the 2002 table, where 総合 and 選択教科等 are ranges.
    const GradeStandard third = *standardFor(SchoolType::JuniorHigh, 3, 2005).standard;
    EXPECT_EQ(third.total, (Hours{980, 980}));
    // Returns a copy of the row. A missing subject adds a non-fatal failure and gives an empty
    // row, so the checks below fail instead of reading past the list.
    const auto row = [&third](const char* subject) {
        for (const StandardRow& r : third.rows)
            if (r.subject == QString::fromUtf8(subject))
                return r;
        ADD_FAILURE() << subject;
        return StandardRow{};
    };
    EXPECT_EQ(row("総合的な学習の時間").hours, (Hours{70, 130}));
    // The shown text joins the two ends with an ASCII hyphen, not the note's en dash.
    EXPECT_EQ(row("総合的な学習の時間").hours.text(), QStringLiteral("70-130"));
    EXPECT_EQ(row("選択教科等").hours, (Hours{105, 165}));
    EXPECT_TRUE(row("外国語").countedAs.contains(QStringLiteral("英語")));

    const GradeStandard first = *standardFor(SchoolType::Elementary, 1, 2026).standard;
    QStringList subjects;
    for (const StandardRow& r : first.rows)
        subjects << r.subject;
    // Grade 1 keeps only the subjects it is taught, in the table's order. Rows with no grade 1
    // figure, such as 理科, are gone.
    EXPECT_EQ(subjects, (QStringList{"国語", "算数", "生活", "音楽", "図画工作", "体育", "特別の教科 道徳", "特別活動"}));
    EXPECT_TRUE(first.rows[6].countedAs.contains(QStringLiteral("道徳")));

    // Grades outside 1–3 for 中学校 and 1–6 for 小学校 throw std::out_of_range; grade 6 of 小学校 is still
    // valid.
    EXPECT_THROW(standardFor(SchoolType::JuniorHigh, 4, 2026), std::out_of_range);
    EXPECT_THROW(standardFor(SchoolType::Elementary, 0, 2026), std::out_of_range);
    EXPECT_NO_THROW(standardFor(SchoolType::Elementary, 6, 2026));
}

} // namespace
