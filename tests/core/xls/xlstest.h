#pragma once

// Helpers of the workbook tests: fixtures, a record scanner, and a tiny BIFF8 writer that builds
// workbooks record by record (for cases no spreadsheet program writes, and for damaged ones).

#include "core/xls/compoundfile.h"
#include "core/xls/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace xlstest {

QByteArray fixture(const char* name);           // tests/fixtures/NAME
QByteArray workbookStream(const QByteArray& file); // the "Workbook" stream of a compound file
// A compound file holding `stream` as "Workbook" (or under another name).
QByteArray wrap(const QByteArray& stream, const char* name = "Workbook");

struct Rec {
    std::uint16_t type;
    qsizetype pos; // of the header
    QByteArray data;
};
std::vector<Rec> records(const QByteArray& stream);

// Checks INDEX -> DBCELL -> ROW -> cell links of every sheet that has them (gtest failures).
void expectCellTableLinksValid(const QByteArray& stream);

// What Debian's python3-xlrd sees in a workbook file, as xlrd_dump.py prints it (one line per
// fact); nullopt when /usr/bin/python3 or xlrd is not installed (gtest failure when xlrd refuses).
std::optional<QStringList> xlrdDump(const QByteArray& fileBytes);

// The workbook opened by LibreOffice (headless, as an Excel 97-2003 file) and converted with
// `convertTo` (an --convert-to argument such as "xls:MS Excel 97"); nullopt when soffice is not
// installed (gtest failure when the conversion fails).
std::optional<QByteArray> libreOfficeConvert(const QByteArray& fileBytes, const QString& convertTo);

// Every cell text of a sheet in rows [0, rows) and columns [0, 256).
std::vector<QString> allCells(const corvelle::xls::Workbook& wb, int sheet, int rows);

// Payload bytes, little-endian.
class P {
public:
    P& u8(std::uint32_t v);
    P& u16(std::uint32_t v);
    P& u32(std::uint32_t v);
    P& f64(double v);
    P& bytes(const QByteArray& b)
    {
        m.append(b);
        return *this;
    }
    // Unicode string: 16-bit (or 8-bit) length, option byte, characters (8-bit when possible).
    P& str(const QString& s, bool wideLength = true);
    operator QByteArray() const { return m; }
    QByteArray m;
};

std::uint32_t rk(std::int32_t integer);

class BiffBuilder {
public:
    void rec(std::uint16_t type, const QByteArray& payload);
    // Globals start: BOF, 16 plain XFs (0..15) and XFs for the given number formats (16..).
    void globals(const std::vector<std::uint16_t>& extraXfFormats = {}, bool date1904 = false);
    void format(std::uint16_t id, const QString& code);
    void boundSheet(const QString& name, std::uint8_t kind = 0);
    // SST payload and CONTINUE payloads given verbatim.
    void sst(const QByteArray& first, const std::vector<QByteArray>& continues = {});
    void sstOf(const std::vector<QString>& strings); // a simple one-piece SST
    void endGlobals() { rec(0x000A, {}); }
    void beginSheet(); // BOF of the next sheet named by boundSheet()
    void endSheet() { rec(0x000A, {}); }
    QByteArray finish(); // patches BOUNDSHEET8 offsets
    QByteArray out;

private:
    std::vector<qsizetype> m_sheetOffsetAt;
    std::vector<std::uint32_t> m_sheetStarts;
};

// Cell record payloads.
QByteArray labelSst(int row, int col, int xf, std::uint32_t isst);
QByteArray number(int row, int col, int xf, double v);
QByteArray rowRecord(int row, int firstCol, int lastColPlus1);

} // namespace xlstest
