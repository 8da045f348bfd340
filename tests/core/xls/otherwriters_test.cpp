// Workbooks as other programs write them: a BIFF8 stream named "Book", a number format that says
// it is longer than it is, and the bare files of Excel 4 and older (tools/make_odd_workbooks.py
// makes the fixtures).

#include "core/xls/records.h"
#include "xlstest.h"

#include <gtest/gtest.h>

#include <set>

using namespace corvelle::xls;
using namespace xlstest;

namespace {

QByteArray streamNamed(const QByteArray& file, const char* name)
{
    const CompoundFile cf = CompoundFile::read(file);
    const CompoundEntry* e = cf.findStream(name);
    return e ? e->data : QByteArray();
}

// The records a cell edit may rebuild: the shared strings, the sheet offsets, the cell table's
// index and links.
bool rebuiltByAnEdit(std::uint16_t type)
{
    static const std::set<std::uint16_t> kinds = {0x00FC, 0x003C, 0x00FF, 0x0085, 0x020B, 0x00D7};
    return kinds.count(type) > 0;
}

struct ReadableCase {
    const char* file;
    const char* stream;
};

class OtherWriter : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(OtherWriter, IsReadAndAVisitKeepsEveryOtherRecord)
{
    const ReadableCase& c = GetParam();
    const QByteArray original = fixture(c.file);
    const QByteArray stream = streamNamed(original, c.stream);
    ASSERT_FALSE(stream.isEmpty());

    Workbook wb = Workbook::parse(original);
    ASSERT_EQ(wb.sheetCount(), 1);
    EXPECT_EQ(wb.sheetName(0), QStringLiteral("日誌"));
    EXPECT_EQ(wb.cellText(0, 0, 0), QStringLiteral("日付"));
    EXPECT_EQ(wb.cellText(0, 1, 0), QStringLiteral("2002/04/01"));
    EXPECT_EQ(wb.cellDate(0, 10, 0), QDate(2002, 4, 10));
    EXPECT_EQ(wb.cellText(0, 3, 1), QStringLiteral("予定 2"));
    EXPECT_EQ(wb.cellText(0, 2, 2), QStringLiteral("62.5")); // '0.0"点"' is no date format
    EXPECT_EQ(streamNamed(wb.serialize(), c.stream), stream); // a visit without an edit

    wb.setCellText(0, 5, 1, QStringLiteral("書き換え"));
    const QByteArray saved = wb.serialize();
    const QByteArray after = streamNamed(saved, c.stream);
    ASSERT_FALSE(after.isEmpty()) << "the stream lost its name";
    const Workbook back = Workbook::parse(saved);
    EXPECT_EQ(back.cellText(0, 5, 1), QStringLiteral("書き換え"));
    EXPECT_EQ(back.cellDate(0, 1, 0), QDate(2002, 4, 1));

    // The records of the edited sheet's cell table (ROW and cell records) come back in row
    // blocks, whatever order they had: they are compared as a set, the rest in order.
    auto kept = [](const QByteArray& s) {
        QStringList out;
        QStringList table;
        for (const Rec& r : records(s)) {
            const bool edited = r.type == 0x00FD && r.data.left(4) == P().u16(5).u16(1).m;
            const QString text = QStringLiteral("%1 %2").arg(r.type, 4, 16, QChar(u'0'))
                                     .arg(QString::fromLatin1(r.data.toHex(' ')));
            if (r.type == 0x0208 || corvelle::xls::isCellRecord(r.type))
                table << text;
            if (!rebuiltByAnEdit(r.type) && !edited && r.type != 0x0208
                && !corvelle::xls::isCellRecord(r.type))
                out << text;
            else if (edited)
                table.removeLast();
        }
        table.sort();
        return out + table;
    };
    const QStringList keptBefore = kept(stream);
    const QStringList keptAfter = kept(after);
    EXPECT_EQ(keptAfter.size(), keptBefore.size());
    for (qsizetype i = 0; i < std::min(keptAfter.size(), keptBefore.size()); ++i)
        if (keptAfter[i] != keptBefore[i]) {
            ADD_FAILURE() << "record " << i << " was " << keptBefore[i].toStdString() << ", is "
                          << keptAfter[i].toStdString();
            break;
        }

    const std::optional<QStringList> xlrdBefore = xlrdDump(original);
    if (!xlrdBefore)
        GTEST_SKIP() << "python3-xlrd is not installed";
    QStringList expected = *xlrdBefore;
    for (QString& line : expected)
        if (line.startsWith(QStringLiteral("cell\t0\t5\t1\t")))
            line = QStringLiteral("cell\t0\t5\t1\t1\t'書き換え'\t400\tGeneral");
    EXPECT_EQ(xlrdDump(saved), expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OtherWriter,
                         ::testing::Values(ReadableCase{"book-stream.xls", "Book"},
                                           ReadableCase{"format-count-long.xls", "Workbook"}),
                         [](const auto& param) {
                             return QString::fromLatin1(param.param.file)
                                 .section(u'.', 0, 0)
                                 .replace(u'-', u'_')
                                 .toStdString();
                         });

// A real BIFF5/7 workbook: the BOF records say version 0x0500.
QByteArray biff5InBookStream()
{
    QByteArray s = streamNamed(fixture("book-stream.xls"), "Book");
    for (const Rec& r : records(s))
        if (r.type == 0x0809)
            s[r.pos + 5] = 0x05;
    return wrap(s, "Book");
}

// The number format's count stays lenient; the same fault in what holds data does not.
QByteArray labelCountPastItsRecord()
{
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("s"));
    b.endGlobals();
    b.beginSheet();
    b.rec(0x0208, rowRecord(0, 0, 1));
    b.rec(0x0204, P().u16(0).u16(0).u16(15).u16(10).u8(0).bytes("abc"));
    b.endSheet();
    return wrap(b.finish());
}

struct RefusedCase {
    const char* name;
    QByteArray (*bytes)();
    FormatError::Kind kind;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheRightKind)
{
    try {
        Workbook::parse(GetParam().bytes());
        FAIL() << "read";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.kind(), GetParam().kind) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    ::testing::Values(
        RefusedCase{"biff2_bare", [] { return fixture("biff2.xls"); }, FormatError::Kind::OldFormat},
        RefusedCase{"biff4_bare", [] { return fixture("biff4.xls"); }, FormatError::Kind::OldFormat},
        RefusedCase{"biff5_book_stream", biff5InBookStream, FormatError::Kind::OldFormat},
        RefusedCase{"biff5_workbook_stream",
                    [] { return wrap(streamNamed(biff5InBookStream(), "Book")); },
                    FormatError::Kind::OldFormat},
        RefusedCase{"label_count_past_its_record", labelCountPastItsRecord,
                    FormatError::Kind::Damaged},
        RefusedCase{"bare_biff4_cut_to_a_bof",
                    [] { return fixture("biff4.xls").left(10); },
                    FormatError::Kind::OldFormat}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
