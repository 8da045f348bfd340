#include "core/xls/blankworkbook.h"

#include "core/xls/records.h"

#include <QRegularExpression>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace corvelle::xls {

namespace {

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A BIFF8 string with an 8-bit length (FONT, BOUNDSHEET8) or a 16-bit one (FORMAT): 8-bit
// characters when every one fits, else UTF-16.
QByteArray biffString(const QString& text, bool wideLength)
{
    QByteArray b;
    if (wideLength)
        put16(b, std::uint32_t(text.size()));
    else
        b.append(char(text.size()));
    bool latin1 = true;
    for (QChar c : text)
        latin1 = latin1 && c.unicode() < 0x100;
    b.append(char(latin1 ? 0 : 1));
    for (QChar c : text) {
        if (latin1)
            b.append(char(c.unicode()));
        else
            put16(b, c.unicode());
    }
    return b;
}

QByteArray fontRecord(int weight)
{
    QByteArray f;
    put16(f, 220);    // 11 points, in twentieths
    put16(f, 0);      // not italic, struck out, outlined or shadowed
    put16(f, 0x7FFF); // the window text colour
    put16(f, std::uint32_t(weight));
    put16(f, 0);      // no superscript or subscript
    f.append(bytesOf({0, 0x03, 0x80, 0})); // no underline; modern family; Shift_JIS character set
    f.append(biffString(QStringLiteral("ＭＳ Ｐゴシック"), false));
    return f;
}

// XF: font, number format, style or cell (a cell XF's parent is the Normal style XF 0), which
// attributes a cell XF sets itself; bottom alignment, no borders, no fill.
QByteArray xfRecord(int font, int format, bool style, int ownAttributes)
{
    QByteArray x;
    put16(x, std::uint32_t(font));
    put16(x, std::uint32_t(format));
    put16(x, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    x.append(bytesOf({0x20, 0, 0, ownAttributes, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20}));
    return x;
}

constexpr int kBlankDateFormat = 164; // the first number format id a workbook may define

} // namespace

void checkSheetName(const QString& sheetName)
{
    static const QRegularExpression forbidden(QStringLiteral("[:\\\\/?*\\[\\]]"));
    if (sheetName.isEmpty() || sheetName.size() > 31 || sheetName.contains(forbidden))
        throw std::invalid_argument("a worksheet cannot be named \"" + sheetName.toStdString() + "\"");
}

QByteArray boundSheetPayload(const QString& sheetName)
{
    QByteArray b;
    put32(b, 0); // the sheet's offset, set when the stream is laid out
    b.append(bytesOf({0, 0})); // visible worksheet
    b.append(biffString(sheetName, false));
    return b;
}

QByteArray blankSheetSubstream(bool selected)
{
    QByteArray st;
    putRecord(st, rt::Bof, bytesOf({0x00, 0x06, 0x10, 0x00, 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0,
                                    0x06, 0, 0, 0}));
    putRecord(st, 0x000D, bytesOf({1, 0}));             // CALCMODE: automatic
    putRecord(st, rt::DefaultRowHeight, bytesOf({0, 0, 0x0E, 0x01})); // 13.5 points
    putRecord(st, 0x0081, bytesOf({0xC1, 0x04}));       // WSBOOL
    putRecord(st, rt::DefColWidth, bytesOf({8, 0}));
    putRecord(st, rt::Dimensions, QByteArray(14, '\0'));
    // WINDOW2: grid, headers, zeros, outline symbols; a sheet added beside others is neither
    // selected nor the one shown, or a spreadsheet would group it with the shown sheet.
    putRecord(st, rt::Window2, bytesOf({0xB6, selected ? 0x06 : 0x00, 0, 0, 0, 0, 0x40, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0}));
    putRecord(st, rt::Eof, QByteArray());
    return st;
}

QByteArray blankWorkbookStream(const QString& sheetName)
{
    checkSheetName(sheetName);

    QByteArray st;
    putRecord(st, rt::Bof, bytesOf({0x00, 0x06, 0x05, 0x00, 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0,
                                    0x06, 0, 0, 0}));
    putRecord(st, 0x00E1, bytesOf({0xB0, 0x04})); // INTERFACEHDR: UTF-16 code page
    putRecord(st, 0x00C1, bytesOf({0, 0}));       // MMS
    putRecord(st, 0x00E2, QByteArray());          // INTERFACEEND
    putRecord(st, rt::CodePage, bytesOf({0xB0, 0x04}));
    putRecord(st, 0x003D, bytesOf({0, 0, 0, 0, 0x00, 0x40, 0x00, 0x20, 0x38, 0, 0, 0, 0, 0, 1, 0,
                                   0x58, 0x02})); // WINDOW1
    putRecord(st, rt::DateMode, bytesOf({0, 0})); // the 1900 date system
    putRecord(st, 0x000E, bytesOf({1, 0}));       // PRECISION: as shown
    putRecord(st, 0x00DA, bytesOf({0, 0}));       // BOOKBOOL
    // Fonts 0-3 as a spreadsheet writes them, then font 5 (there is no font 4), the bold one.
    for (int i = 0; i < 4; ++i)
        putRecord(st, rt::Font, fontRecord(400));
    putRecord(st, rt::Font, fontRecord(700));
    {
        QByteArray f;
        put16(f, kBlankDateFormat);
        f.append(biffString(QStringLiteral("yyyy/mm/dd"), true));
        putRecord(st, rt::Format, f);
    }
    // Style XFs 0-14 (Normal and the built-in ones), the default cell XF 15, the date XF 16 and
    // the bold XF 17.
    putRecord(st, rt::Xf, xfRecord(0, 0, true, 0));
    for (int i = 1; i < 15; ++i)
        putRecord(st, rt::Xf, xfRecord(i <= 2 ? 1 : i <= 4 ? 2 : 0, 0, true, 0xF4));
    putRecord(st, rt::Xf, xfRecord(0, 0, false, 0));
    putRecord(st, rt::Xf, xfRecord(0, kBlankDateFormat, false, 0x04)); // sets the number format
    putRecord(st, rt::Xf, xfRecord(5, 0, false, 0x08));                // sets the font
    putRecord(st, 0x0293, bytesOf({0x00, 0x80, 0x00, 0xFF}));            // STYLE: Normal is XF 0
    const qsizetype boundSheetAt = st.size();
    putRecord(st, rt::BoundSheet8, boundSheetPayload(sheetName));
    putRecord(st, 0x008C, bytesOf({0x51, 0, 0x51, 0})); // COUNTRY: Japan
    putRecord(st, rt::Sst, bytesOf({0, 0, 0, 0, 0, 0, 0, 0}));
    putRecord(st, rt::ExtSst, bytesOf({8, 0}));
    putRecord(st, rt::Eof, QByteArray());

    set32(st, boundSheetAt + 4, std::uint32_t(st.size()));
    st.append(blankSheetSubstream(true));
    return st;
}

} // namespace corvelle::xls
