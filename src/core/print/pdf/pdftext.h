#pragma once

// The text layer of the PDF files Qt writes, made whole for characters outside the BMP.
//
// Qt's PDF writer embeds each font as a subset and tells which character each of its glyphs
// stands for (the font's ToUnicode map), but it looks the glyphs up only for U+0000..U+FFFF:
// a glyph drawn for 𠮷 or 😀 is on the page, yet missing from the text that readers copy,
// search and extract. This fills those gaps afterwards from what the document drew, in an
// update appended to the file, which leaves every byte Qt wrote where it was.

#include <QByteArray>
#include <QList>
#include <QRawFont>

class QTextDocument;

namespace corvelle::print {

// A character outside the BMP and a font that the document's layout draws it with.
struct DrawnCharacter {
    QRawFont font;
    char32_t character = 0;
};

// The characters outside the BMP in the laid-out document, each with every font of its
// paragraph that has a glyph for it.
QList<DrawnCharacter> charactersOutsideBmp(const QTextDocument& document);

// The PDF with the glyphs of `drawn` that its fonts leave unmapped mapped to their characters.
// A glyph is matched by its outline, never by guess; what cannot be matched stays as it was,
// and a file whose structure is not the one expected comes back unchanged.
QByteArray mapCharactersOutsideBmp(const QByteArray& pdf, const QList<DrawnCharacter>& drawn);

} // namespace corvelle::print
