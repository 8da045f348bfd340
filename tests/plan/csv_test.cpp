// The CSV files of the timetable and the calendar: written and read back, read in UTF-8 (with
// and without a byte-order mark) and Shift_JIS, and a bad row reported by its line.

#include "plan/csv.h"
#include "plantest.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace corvelle::plan;

namespace {

// Gives Shift_JIS (CP932) bytes of the text through iconv, so the readers can be fed what a
// spreadsheet writes.
QByteArray toCp932(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    // Twice the UTF-8 size plus 16 leaves room for the converted bytes.
    QByteArray out(utf8.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(utf8.constData());
    std::size_t inLeft = std::size_t(utf8.size());
    char* to = out.data();
    std::size_t outLeft = std::size_t(out.size());
    // EXPECT, not ASSERT, because gtest's ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), std::size_t(-1));
    iconv_close(cd);
    // outLeft is the unused tail of the buffer, so trimming it leaves just the converted bytes.
    out.resize(out.size() - qsizetype(outLeft));
    return out;
}

// The rows mix dashed dates with slashed dates that have no leading zeros, an empty end date, and
// a quoted field holding a comma, all with CR LF line ends.
const QString kCalendarText = QStringLiteral(
    "開始日,終了日,種別,内容,曜日,時限数\r\n"
    "2026-07-21,2026-08-31,休業日,夏季休業,,\r\n"
    "2026/6/6,2026/6/6,授業日,土曜授業,月,\r\n"
    "2026/10/7,,短縮,\"短縮, 午後は研修\",,3\r\n");

class CalendarEncodings : public testing::TestWithParam<int> {};

// Parameter 0 is UTF-8 with a byte-order mark, 1 is plain UTF-8, 2 is CP932; each must read into
// the same entries.
TEST_P(CalendarEncodings, ReadTheSame)
{
    QByteArray bytes;
    switch (GetParam()) {
    case 0: bytes = QByteArray("\xEF\xBB\xBF") + kCalendarText.toUtf8(); break;
    case 1: bytes = kCalendarText.toUtf8(); break;
    case 2: bytes = toCp932(kCalendarText); break;
    }
    const SchoolCalendar c = readCalendarCsv(bytes);
    ASSERT_EQ(c.entries.size(), 3);
    EXPECT_EQ(c.entries[0], (CalendarEntry{QDate(2026, 7, 21), QDate(2026, 8, 31), EntryKind::Closed,
                                           QStringLiteral("夏季休業"), 0, 0}));
    // 月 in the 曜日 column reads as weekday 1.
    EXPECT_EQ(c.entries[1].weekday, 1);
    EXPECT_EQ(c.entries[1].kind, EntryKind::SchoolDay);
    EXPECT_EQ(c.entries[2].text, QStringLiteral("短縮, 午後は研修"));
    // The third row's empty end date becomes its start date.
    EXPECT_EQ(c.entries[2].last, QDate(2026, 10, 7));
    EXPECT_EQ(c.entries[2].periods, 3);
}

INSTANTIATE_TEST_SUITE_P(Utf8BomUtf8ShiftJis, CalendarEncodings, testing::Values(0, 1, 2));

TEST(Csv, WrittenFilesReadBack)
{
    const YearPlan plan = plantest::samplePlan();
    const QByteArray t = timetableCsv(plan.timetables);
    // The written timetable begins with a UTF-8 byte-order mark.
    EXPECT_TRUE(t.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(t).contains(QStringLiteral("時限,月,火,水,木,金,土\r\n1,国語,火1,")));
    EXPECT_EQ(readTimetableCsv(t), plan.timetables);
    EXPECT_EQ(readCalendarCsv(calendarCsv(plan.calendar)), plan.calendar);
    // Shift_JIS as a spreadsheet writes it.
    EXPECT_EQ(readTimetableCsv(toCp932(QString::fromUtf8(t.mid(3)))), plan.timetables);
}

// Line numbers count physical lines, so a quoted newline inside a field moves every later record
// one line down.
TEST(Csv, ABadRowIsReportedByItsLineAndNothingRead)
{
    // Line 3 holds a field over two lines, so the bad row (the third record) starts on line 4.
    const QString text = QStringLiteral("開始日,終了日,種別,内容,曜日,時限数\n"
                                        "2026/4/6,,行事,\"始業式\n入学式\",,\n"
                                        "2026/4/31,,行事,x,,\n");
    try {
        readCalendarCsv(text.toUtf8());
        FAIL() << "read";
    } catch (const TableError& e) {
        EXPECT_EQ(e.line(), 4);
        // The message starts with the line number in Japanese, so the teacher sees where to look.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("4行目："))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("2026/4/31")));
    }
    // A timetable with a period row missing.
    try {
        readTimetableCsv(QStringLiteral("時限,月,火,水,木,金,土\n1,国語,,,,,\n3,算数,,,,,\n").toUtf8());
        FAIL() << "read";
    } catch (const TableError& e) {
        EXPECT_EQ(e.line(), 3);
    }
    // A quote that never closes.
    EXPECT_THROW(parseCsv(QStringLiteral("a,\"b\n")), TableError);
    // Bytes that decodeCsv cannot take as text are refused with a TableError as well.
    EXPECT_THROW(decodeCsv(QByteArray("\x81\x20\xFF\xFF")), TableError);
}

} // namespace
