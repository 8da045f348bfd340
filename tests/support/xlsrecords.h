#pragma once

// What a workbook file holds that the workbook layer does not read, from its records: where its
// formulas are (a formula reads as its result) and which cells are merged, sheet by sheet. For
// tests that check a teacher's formulas and merged notes come through a store as they were.

#include "core/xls/compoundfile.h"
#include "core/xls/recordstream.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace test {

inline std::uint16_t le16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Calls `record(sheet, type, payload)` for each record of the Workbook stream, with the name of
// the worksheet whose substream holds it (empty in the globals).
template <typename Record>
void eachRecord(const QString& path, Record record)
{
    namespace xls = corvelle::xls;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const xls::CompoundFile compound = xls::CompoundFile::read(file.readAll());
    for (const xls::CompoundEntry& e : compound.entries) {
        if (e.name != "Workbook")
            continue;
        xls::RecordStream stream;
        stream.bytes = e.data;
        stream.split();
        QHash<std::uint32_t, QString> sheetAt; // BOUNDSHEET8: the stream offset of each sheet's BOF
        QString sheet;
        for (int r = 0; r < stream.size(); ++r) {
            const unsigned char* p = stream.payload(r);
            if (stream[r].type == 0x0085) {
                const std::uint32_t at = std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24);
                const int chars = p[6];
                QString name;
                for (int c = 0; c < chars; ++c)
                    name.append(QChar(p[7] & 1 ? le16(p + 8 + 2 * c) : p[8 + c]));
                sheetAt.insert(at, name);
            } else if (stream[r].type == 0x0809) {
                sheet = sheetAt.value(stream[r].pos);
            }
            record(sheet, stream[r].type, p);
        }
    }
}

// "row,column" (0-based) of each formula, by sheet name, in the order of the records.
inline QHash<QString, QStringList> formulaCells(const QString& path)
{
    QHash<QString, QStringList> found;
    eachRecord(path, [&](const QString& sheet, std::uint16_t type, const unsigned char* p) {
        if (type == 0x0006)
            found[sheet].append(QStringLiteral("%1,%2").arg(le16(p)).arg(le16(p + 2)));
    });
    return found;
}

// "first row-last row,first column-last column" (0-based) of each merged area, by sheet name.
inline QHash<QString, QStringList> mergedCells(const QString& path)
{
    QHash<QString, QStringList> found;
    eachRecord(path, [&](const QString& sheet, std::uint16_t type, const unsigned char* p) {
        if (type != 0x00E5)
            return;
        for (int k = 0; k < le16(p); ++k) {
            const unsigned char* a = p + 2 + 8 * k;
            found[sheet].append(QStringLiteral("%1-%2,%3-%4").arg(le16(a)).arg(le16(a + 2)).arg(le16(a + 4)).arg(le16(a + 6)));
        }
    });
    return found;
}

} // namespace test
