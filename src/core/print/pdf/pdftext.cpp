/*
 * Fills in the ToUnicode maps of a Qt-written PDF for characters above U+FFFF, using what the
 * laid-out document drew. charactersOutsideBmp gathers each such character with every glyph-run
 * font of its paragraph that supports it. mapCharactersOutsideBmp reads the PDF and looks at each
 * Type0 font with an uncompressed ToUnicode stream. It matches the glyphs that CMap leaves
 * unmapped against those candidates and writes the additions into a new CMap. All new CMaps go
 * into one appended update; a file the reader rejects, or one that gains nothing, comes back as it
 * was.
 */
#include "core/print/pdf/pdftext.h"

#include "core/print/pdf/glyphmatch.h"
#include "core/print/pdf/pdfobjects.h"

#include <QGlyphRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <optional>

namespace corvelle::print {

namespace {

// The characters of the glyphs of one embedded font that its ToUnicode CMap leaves unmapped:
// glyph → character.
QList<std::pair<int, char32_t>> unmappedCharacters(const pdf::Reader& reader, const QByteArray& font,
                                                   const QByteArray& cmap, const QList<pdf::Candidate>& candidates)
{
    // No file is returned for fonts that are not the kind Qt writes, and those fonts get nothing
    // added.
    const std::optional<QByteArray> file = pdf::embeddedFontFile(reader, font);
    if (!file)
        return {};
    const QRawFont subset = pdf::subsetFont(*file);
    const int glyphs = pdf::glyphCount(subset);
    // A subset with zero glyphs has nothing left to match, so the font is skipped.
    if (glyphs == 0)
        return {};
    return pdf::matchUnmappedGlyphs(subset, pdf::mappedGlyphs(cmap, glyphs), candidates);
}

} // namespace

QList<DrawnCharacter> charactersOutsideBmp(const QTextDocument& document)
{
    QList<DrawnCharacter> drawn;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QList<uint> characters = block.text().toUcs4();
        // Paragraphs wholly inside the BMP are skipped before their glyph runs are gathered.
        if (std::none_of(characters.begin(), characters.end(), [](uint c) { return c > 0xFFFF; }))
            continue;
        // (The runs of the fragments: Qt 6.4 gives none for the whole of a document's layout.)
        QList<QRawFont> fonts;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            for (const QGlyphRun& run : fragment.fragment().glyphRuns()) {
                if (!fonts.contains(run.rawFont()))
                    fonts << run.rawFont();
            }
        }
        for (const uint c : characters) {
            if (c <= 0xFFFF)
                continue;
            // Every supporting font is kept, since the text does not say which one drew the glyph.
            // A (character, font) pair already found in an earlier paragraph is not added again.
            for (const QRawFont& font : fonts) {
                const bool known = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnCharacter& d) {
                    return d.character == c && d.font == font;
                });
                if (!known && font.supportsCharacter(c))
                    drawn.append({font, static_cast<char32_t>(c)});
            }
        }
    }
    return drawn;
}

QByteArray mapCharactersOutsideBmp(const QByteArray& bytes, const QList<DrawnCharacter>& drawn)
{
    if (drawn.isEmpty())
        return bytes;
    // The reader keeps a reference to `bytes`, which outlives it here.
    const pdf::Reader reader(bytes);
    if (!reader.ok())
        return bytes;
    const QList<pdf::Candidate> candidates = pdf::candidatesOf(drawn);

    // The new ToUnicode maps, as objects that replace the old ones in an update of the file.
    std::map<int, QByteArray> replaced;
    for (const auto& [number, offset] : reader.offsets()) {
        const std::optional<pdf::Reader::Object> font = reader.object(number);
        if (!font || !font->dictionary.contains("/Subtype /Type0"))
            continue;
        const std::optional<int> cmapRef = pdf::Reader::reference(font->dictionary, "ToUnicode");
        const std::optional<pdf::Reader::Object> cmap = cmapRef ? reader.object(*cmapRef) : std::nullopt;
        // Filtered CMap streams are skipped because their bytes are read as they lie. Once a CMap
        // is replaced, later fonts sharing it are not looked at again.
        if (!cmap || !cmap->stream || cmap->dictionary.contains("/Filter") || replaced.count(*cmapRef))
            continue;
        const QList<std::pair<int, char32_t>> added = unmappedCharacters(reader, font->dictionary, *cmap->stream, candidates);
        // An empty result, from a CMap with no end, leaves that CMap out of the update.
        const QByteArray stream = added.isEmpty() ? QByteArray() : pdf::withCharacters(*cmap->stream, added);
        if (!stream.isEmpty())
            replaced[*cmapRef] = stream;
    }
    if (replaced.empty())
        return bytes;
    return pdf::withUpdate(bytes, reader, replaced);
}

} // namespace corvelle::print
