#pragma once

// A new workbook's Workbook stream: the globals a spreadsheet program writes for a new file (the
// default fonts and cell formats, a bold font and its cell format, a "yyyy/mm/dd" number format
// and its cell format, an empty shared-string table) and one empty worksheet. Nothing else
// writes records from nothing; every other record of a saved workbook was read or is rebuilt
// from what was read.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace corvelle::xls {

// The stream of a workbook holding one empty worksheet named `sheetName`. Throws
// std::invalid_argument for a name a sheet cannot have (empty, longer than 31 characters, or
// holding one of : \ / ? * [ ]).
QByteArray blankWorkbookStream(const QString& sheetName);

// Throws std::invalid_argument for a name a sheet cannot have (as above).
void checkSheetName(const QString& sheetName);
// A BOUNDSHEET8 payload for a visible worksheet, its substream offset 0 (to be set).
QByteArray boundSheetPayload(const QString& sheetName);
// The substream of an empty worksheet, BOF to EOF. `selected`: the sheet a spreadsheet shows.
QByteArray blankSheetSubstream(bool selected);

// The class id of an Excel 97-2003 workbook: 00020820-0000-0000-C000-000000000046.
inline constexpr std::array<std::uint8_t, 16> kWorkbookClassId = {
    0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

} // namespace corvelle::xls
