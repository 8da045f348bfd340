// `corvelle --timetable-import` and `--calendar-import` as a script runs them: a file the reader
// refuses (empty, a byte-order mark alone, bytes that are not UTF-8 after one, days outside the
// diary's year, rows beyond the timetable) exits 1, names what is wrong, and leaves data.xls
// byte for byte as it was, the sheets imported before included.

#include "core/diary/yearfiles.h"
#include "support/command.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace corvelle;

namespace {

// The UTF-8 byte-order mark.
const QByteArray kBom("\xEF\xBB\xBF");

QByteArray utf8(const char* text) { return QByteArray(text); }

const QByteArray kTimetableHead = utf8("時限,月,火,水,木,金,土\r\n");

// Seven period rows, each ending in CRLF, with an empty Saturday column.
QByteArray periods()
{
    QByteArray rows;
    for (int p = 1; p <= 7; ++p)
        rows += QByteArray::number(p) + utf8(",国語,算数,理科,社会,体育,\r\n");
    return rows;
}

// BOM, header and seven periods form a valid timetable; `after` is appended to make a bad one.
QByteArray timetable(const QByteArray& after = {}) { return kBom + kTimetableHead + periods() + after; }

const QByteArray kCalendarHead = utf8("開始日,終了日,種別,内容,曜日,時限数\r\n");

// One refused file; name becomes the test's name and says is looked for in standard error.
struct Import {
    const char* name;
    const char* command;
    QByteArray csv;
    const char* says; // a part of the message on standard error
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const Import& i, std::ostream* os) { *os << i.name; }

class RefusedImport : public testing::TestWithParam<Import> {
protected:
    // Both sheets are imported once beforehand so the unchanged-bytes check covers earlier imports
    // too.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && config.isValid());
        diary::createDiaryIfMissing(store::DiaryStore(dir.path()), diary::SchoolYear::starting(2026));
        // Both sheets imported once, so that a refusal has something to keep.
        ASSERT_EQ(import(QStringLiteral("--timetable-import"), timetable()).status, 0);
        ASSERT_EQ(import(QStringLiteral("--calendar-import"), kCalendarHead + utf8("2026-10-10,2026-10-10,行事,運動会,,\r\n")).status, 0);
    }

    test::CommandRun import(const QString& command, const QByteArray& csv) const
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("import.csv"));
        QFile file(path);
        // If the CSV cannot be written in full, a default CommandRun is returned and the program
        // is not run.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(csv) != csv.size())
            return {};
        file.close();
        return test::runCommand(QStringLiteral(CORVELLE_PROGRAM), {command, path, QStringLiteral("--data-dir"), dir.path()},
                                config.path());
    }

    QByteArray diaryBytes() const
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("data.xls")));
        // An unreadable data.xls reads as empty, which the test rejects before comparing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QTemporaryDir config;
};

TEST_P(RefusedImport, ExitsOneAndLeavesTheDiaryAsItWas)
{
    const QByteArray before = diaryBytes();
    ASSERT_FALSE(before.isEmpty());
    const test::CommandRun r = import(QString::fromUtf8(GetParam().command), GetParam().csv);
    EXPECT_EQ(r.status, 1) << r.err.toStdString() << r.out.constData();
    EXPECT_TRUE(r.err.contains(QStringLiteral("日記は変わっていません"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().says))) << r.err.toStdString();
    EXPECT_EQ(diaryBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedImport,
    testing::Values(
        Import{"TimetableEmpty", "--timetable-import", QByteArray(), "空"},
        Import{"TimetableBomOnly", "--timetable-import", kBom, "空"},
        Import{"TimetableEighthPeriod", "--timetable-import", timetable(utf8("8,クラブ,,,,,\r\n")), "9行目"},
        Import{"TimetableSundayColumn", "--timetable-import",
               kBom + utf8("時限,月,火,水,木,金,土,日\r\n") + periods(), "1行目"},
        Import{"TimetableChoiceOutsideTheYear", "--timetable-import",
               timetable(utf8("\r\n短縮日課\r\n") + kTimetableHead + periods() +
                         utf8("\r\n日課の指定\r\n開始日,終了日,日課\r\n1900-01-01,9999-12-31,短縮日課\r\n")),
               "22行目"},
        Import{"CalendarEmpty", "--calendar-import", QByteArray(), "空"},
        Import{"CalendarBomOnly", "--calendar-import", kBom, "空"},
        Import{"CalendarBomThenNotUtf8", "--calendar-import",
               kBom + kCalendarHead + utf8("2026-10-10,,行事,運動会,,\r\n2026-10-11,,行事,\xE9\x81,,\r\n"), "3行目"},
        Import{"CalendarDayOffOutsideTheYear", "--calendar-import", kCalendarHead + utf8("1999-04-01,2099-03-31,休業日,x,,\r\n"),
               "2行目"}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
