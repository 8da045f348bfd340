// libFuzzer target: any bytes either parse or are refused with FormatError; a parsed workbook
// reads, takes writes, serializes, and its output parses again with only the written cell
// changed.
//
// Input that starts like a compound file is taken as a whole .xls file; anything else is taken
// as the Workbook stream itself and wrapped in a compound file, so that the record layer gets
// most of the mutations (corpus/*.biff are such streams).

#include "core/xls/compoundfile.h"
#include "core/xls/workbook.h"

#include <cstdio>
#include <cstring>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using corvelle::xls::CompoundEntry;
using corvelle::xls::CompoundFile;
using corvelle::xls::CellFormatsFull;
using corvelle::xls::FormatError;
using corvelle::xls::Workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const unsigned char kOle2[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size < 8 || std::memcmp(data, kOle2, 8) != 0) {
        CompoundFile file;
        CompoundEntry stream;
        stream.name = "Workbook";
        stream.data = bytes;
        file.entries.push_back(stream);
        bytes = file.write();
    }
    try {
        Workbook wb = Workbook::parse(bytes);
        if (wb.sheetCount() == 0)
            return 0;
        QString before[8][8];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                before[r][c] = wb.cellText(0, r, c);
        (void)wb.findSheet(QStringLiteral("sheet1"));
        for (int s = 0; s < wb.sheetCount(); ++s)
            (void)wb.mergedAreas(s);
        // Twice, so that the first text's string is left unnamed and may be taken again.
        wb.setCellText(0, 1, 1, QStringLiteral("fuzz"));
        wb.setCellText(0, 1, 1, QStringLiteral("fuzz 試験"));
        // A date: a workbook without a date format gets one.
        wb.setCellDate(0, 2, 2, QDate(2026, 8, 31));
        const QByteArray out = wb.serialize();
        Workbook again = Workbook::parse(out);
        if (again.cellText(0, 1, 1) != QStringLiteral("fuzz 試験") || again.cellDate(0, 2, 2) != QDate(2026, 8, 31)) {
            std::fprintf(stderr, "written cells read back as \"%s\" and %s\n", qPrintable(again.cellText(0, 1, 1)),
                         qPrintable(again.cellDate(0, 2, 2).value_or(QDate()).toString(Qt::ISODate)));
            std::abort(); // a write that does not read back
        }
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if ((r != 1 || c != 1) && (r != 2 || c != 2) && again.cellText(0, r, c) != before[r][c]) {
                    std::fprintf(stderr, "cell (%d,%d) was \"%s\", reads \"%s\"\n", r, c, qPrintable(before[r][c]),
                                 qPrintable(again.cellText(0, r, c)));
                    std::abort(); // a cell that was not written changed
                }
    } catch (const FormatError&) {
    } catch (const CellFormatsFull&) {
    }
    return 0;
}
