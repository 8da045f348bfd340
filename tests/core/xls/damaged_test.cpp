// Input that is no readable workbook: always FormatError with the right kind, never a crash.

#include "xlstest.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace corvelle::xls;
using namespace xlstest;
using Kind = FormatError::Kind;

namespace {

// Feeds Workbook::parse damaged input and expects a FormatError of a set Kind with a message over
// 10 characters. Inputs start from the case-sheet.xls fixture, its Workbook stream or small
// BiffBuilder workbooks, then get one kind of damage: truncation, overwritten bytes, a different
// stream name or a malformed record. A separate test shows that the undamaged bases parse, so each
// refusal comes from its damage. A last test flips every byte of the stream with three masks;
// parsing, reading and rewriting must each either succeed or throw FormatError.
QByteArray goodFile() { return fixture("case-sheet.xls"); }
QByteArray goodStream() { return workbookStream(goodFile()); }

QByteArray randomBytes(int n, unsigned seed)
{
    // A fixed seed gives the same bytes on every run.
    std::mt19937 gen(seed);
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(gen() & 0xFF);
    return b;
}

// A minimal workbook whose globals get `extra` records before EOF and whose sheet gets `cells`.
QByteArray builtWith(const std::function<void(BiffBuilder&)>& globals,
                     const std::function<void(BiffBuilder&)>& cells = {})
{
    BiffBuilder b;
    b.globals();
    b.boundSheet(QStringLiteral("sheet1"));
    // An empty function object skips its step, so builtWith({}) yields just a boundsheet and an
    // empty sheet.
    if (globals)
        globals(b);
    b.endGlobals();
    b.beginSheet();
    if (cells)
        cells(b);
    b.endSheet();
    return b.finish();
}

QByteArray withRecordLengthPastEnd()
{
    QByteArray s = goodStream();
    // The last record (EOF) claims 200 bytes.
    s[s.size() - 2] = char(200);
    return wrap(s);
}

QByteArray withBoundSheetOffset(std::uint32_t offset)
{
    QByteArray s = goodStream();
    for (const Rec& r : records(s))
        if (r.type == 0x0085) {
            // The first four bytes after the record header are the sheet's 32-bit stream offset;
            // only the first BOUNDSHEET is changed.
            s.replace(r.pos + 4, 4, P().u32(offset).m);
            break;
        }
    return wrap(s);
}

struct DamageCase {
    const char* name;
    std::function<QByteArray()> bytes;
    Kind kind;
};

std::vector<DamageCase> damageCases()
{
    // NotCompoundFile covers container damage, NoWorkbookStream a stream under another name,
    // OldFormat a BOF of an older BIFF version, Encrypted a FILEPASS record, and Damaged broken
    // records or offsets in the Workbook stream.
    return {
        {"empty", [] { return QByteArray(); }, Kind::NotCompoundFile},
        {"random", [] { return randomBytes(16384, 1); }, Kind::NotCompoundFile},
        {"text", [] { return QByteArray("日付,予定\n2002/04/01,委員会\n"); }, Kind::NotCompoundFile},
        {"truncated_in_header", [] { return goodFile().left(100); }, Kind::NotCompoundFile},
        {"truncated_after_header", [] { return goodFile().left(512); }, Kind::NotCompoundFile},
        {"truncated_half", [] { return goodFile().left(goodFile().size() / 2); },
         Kind::NotCompoundFile},
        {"header_then_garbage",
         [] { return goodFile().left(512) + randomBytes(4096, 2); }, Kind::NotCompoundFile},
        {"no_workbook_stream", [] { return wrap(goodStream(), "Other"); }, Kind::NoWorkbookStream},
        {"biff5_book_stream",
         [] {
             QByteArray s = goodStream();
             s[5] = 0x05; // BOF version 0x0500
             return wrap(s, "Book");
         },
         Kind::OldFormat},
        {"biff5_bof",
         [] {
             QByteArray s = goodStream();
             // Bytes 4 and 5 are the BOF body's first two bytes, so the version reads 0x0500.
             s[4] = 0x00;
             s[5] = 0x05;
             return wrap(s);
         },
         Kind::OldFormat},
        {"biff4_bof", [] { return wrap(P().u16(0x0409).u16(6).u16(0).u16(0x10).u16(0).m); },
         Kind::OldFormat},
        {"filepass",
         [] { return wrap(builtWith([](BiffBuilder& b) { b.rec(0x002F, P().u16(0).u16(0)); })); },
         Kind::Encrypted},
        {"empty_workbook_stream", [] { return wrap(QByteArray()); }, Kind::Damaged},
        {"no_bof", [] { return wrap(goodStream().mid(20)); }, Kind::Damaged},
        {"record_length_past_end", withRecordLengthPastEnd, Kind::Damaged},
        {"stream_cut_inside_a_record", [] { return wrap(goodStream().chopped(3)); },
         Kind::Damaged},
        {"stream_cut_between_records", [] { return wrap(goodStream().chopped(4)); },
         Kind::Damaged},
        {"boundsheet_offset_past_end", [] { return withBoundSheetOffset(0x7FFFFFFF); },
         Kind::Damaged},
        {"boundsheet_offset_inside_a_record", [] { return withBoundSheetOffset(7); },
         Kind::Damaged},
        {"boundsheet_offset_into_globals", [] { return withBoundSheetOffset(0); }, Kind::Damaged},
        {"short_boundsheet",
         [] { return wrap(builtWith([](BiffBuilder& b) { b.rec(0x0085, P().u32(0)); })); },
         Kind::Damaged},
        {"sst_string_cut_short",
         [] {
             // One string is declared with 50 characters but only three bytes follow.
             return wrap(builtWith(
                 [](BiffBuilder& b) { b.sst(P().u32(1).u32(1).u16(50).u8(0).bytes("abc")); }));
         },
         Kind::Damaged},
        {"labelsst_past_the_table",
         [] {
             // Index 1 points past an SST with one string.
             return wrap(builtWith([](BiffBuilder& b) { b.sstOf({QStringLiteral("a")}); },
                                   [](BiffBuilder& b) { b.rec(0x00FD, labelSst(0, 0, 15, 1)); }));
         },
         Kind::Damaged},
        {"short_cell_record",
         [] {
             // A NUMBER record with only row and column.
             return wrap(builtWith({}, [](BiffBuilder& b) { b.rec(0x0203, P().u16(0).u16(0)); }));
         },
         Kind::Damaged},
        {"mulrk_of_odd_length",
         [] {
             return wrap(builtWith({}, [](BiffBuilder& b) {
                 b.rec(0x00BD, P().u16(0).u16(0).u16(15).u32(rk(1)).u16(15).u16(0).u16(1));
             }));
         },
         Kind::Damaged},
        {"label_string_cut_short",
         [] {
             return wrap(builtWith({}, [](BiffBuilder& b) {
                 // A LABEL string declared with 40 characters but only two bytes present.
                 b.rec(0x0204, P().u16(0).u16(0).u16(15).u16(40).u8(0).bytes("ab"));
             }));
         },
         Kind::Damaged},
        {"sheet_without_eof",
         [] {
             BiffBuilder b;
             b.globals();
             b.boundSheet(QStringLiteral("sheet1"));
             b.endGlobals();
             b.beginSheet();
             return wrap(b.finish());
         },
         Kind::Damaged},
        {"globals_without_eof",
         [] {
             BiffBuilder b;
             b.globals();
             // The raw output is wrapped before endGlobals, so the globals have no EOF.
             return wrap(b.out);
         },
         Kind::Damaged},
    };
}

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsRefusedWithTheRightKindAndAMessage)
{
    try {
        Workbook::parse(GetParam().bytes());
        // Reached only when parse returns; any exception other than FormatError escapes and fails
        // the test.
        FAIL() << "parsed";
    } catch (const FormatError& e) {
        EXPECT_EQ(int(e.kind()), int(GetParam().kind)) << e.what();
        // Requires a message, not just a kind.
        EXPECT_GT(std::strlen(e.what()), 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Damaged, ::testing::ValuesIn(damageCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Damaged, TheGoodInputOfTheseCasesParses)
{
    // Guards the table above: its damage, not its base, is what is refused.
    EXPECT_NO_THROW(Workbook::parse(goodFile()));
    EXPECT_NO_THROW(Workbook::parse(wrap(goodStream())));
    EXPECT_NO_THROW(Workbook::parse(wrap(builtWith({}))));
}

TEST(Damaged, EveryFlippedByteOfTheStreamParsesOrIsRefused)
{
    const QByteArray stream = goodStream();
    // Each byte is xored with 0xFF, 0x80 and 0x01 in turn, giving three variants per byte.
    for (qsizetype i = 0; i < stream.size(); ++i) {
        for (char flip : {char(0xFF), char(0x80), char(0x01)}) {
            QByteArray s = stream;
            s[i] = char(s[i] ^ flip);
            try {
                Workbook wb = Workbook::parse(wrap(s));
                // Workbooks that still parse have the 3 by 3 corner of each sheet read, then sheet
                // 0 edited, serialized and parsed again.
                for (int sheet = 0; sheet < wb.sheetCount(); ++sheet)
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            (void)wb.cellText(sheet, r, c);
                if (wb.sheetCount() > 0) {
                    wb.setCellText(0, 1, 1, QStringLiteral("x"));
                    Workbook::parse(wb.serialize());
                }
            } catch (const FormatError&) {
            }
        }
    }
    SUCCEED();
}

} // namespace
