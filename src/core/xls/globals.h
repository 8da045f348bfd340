#pragma once

// The workbook globals: the records from the stream's first BOF to its EOF. Read here: the BOF
// (which format this is), FILEPASS (refused), BOUNDSHEET8 (the sheets and where their substreams
// lie), FONT, FORMAT and XF (what cells look like, so far as their text and the formats of
// written cells need), DATEMODE (1900 or 1904). The SST and EXTSST are handed to the string
// table. Every globals record is written back as it was read, but for the SST when it changed
// and the substream offsets in BOUNDSHEET8.

#include "core/xls/recordstream.h"
#include "core/xls/stringtable.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace corvelle::xls {

// A substream named by a BOUNDSHEET8 record. Only worksheets get their cells read.
struct SheetEntry {
    QString name;
    int boundSheetRecord = -1;
    std::uint8_t kind = 0; // 0 = worksheet (dialog sheets too), 1 = macro, 2 = chart, 6 = VBA
    int bof = -1;
    int end = -1; // one past its EOF
};

// What the cell formats (XF) say, so far as cells read and written need it.
struct CellFormats {
    bool date1904 = false;
    std::vector<bool> xfIsDate;
    int dateXf = -1; // the first cell XF that shows "yyyy/mm/dd"
    int anyDateXf = -1; // the first cell XF with any date format
    int boldXf = -1; // the first cell XF with a bold font and the General format
    int dateFormatId = -1;  // a FORMAT record's id whose code is "yyyy/mm/dd"
    int nextFormatId = 164; // the first user format id (from 164) no FORMAT defines and no XF names; -1: none

    bool isDate(std::uint16_t xf) const { return xf < xfIsDate.size() && xfIsDate[xf]; }
    // A number as a spreadsheet shows it in General format, or as "yyyy/mm/dd" with a date format.
    QString numberText(double v, std::uint16_t xf) const;
    // The format of a new cell in a column without one of its own.
    std::uint16_t defaultCellXf() const { return xfIsDate.size() > 15 ? 15 : 0; }
};

struct WorkbookGlobals {
    int eof = -1; // the EOF record that ends the globals
    std::vector<SheetEntry> sheets; // every BOUNDSHEET8 entry
    std::vector<int> worksheets;    // indices into sheets
    CellFormats formats;
    int lastFormatRecord = -1;  // the last FORMAT record
    std::vector<int> xfRecords; // each XF's record, by XF index

    // Reads the globals, the SST into `strings`. Throws FormatError: OldFormat for a BIFF2-7
    // BOF, Encrypted for FILEPASS, Damaged for what does not hold together.
    void read(const RecordStream& stream, StringTable& strings);
    // Finds each sheet's substream, from its BOF to its EOF. Throws FormatError (Damaged).
    void locateSheets(const RecordStream& stream);
};

// Refuses a bare BIFF2-4 file (Excel 4 or older, no compound file around it) as OldFormat.
void refuseBareOldWorkbook(const QByteArray& file);
// Refuses a Workbook stream whose first BOF is of another version than BIFF8 as OldFormat,
// before its records are split (an older format's records need not split as BIFF8 ones do).
void refuseOtherVersion(const QByteArray& stream);

} // namespace corvelle::xls
