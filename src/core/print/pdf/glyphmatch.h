#pragma once

// Matching the glyphs of a font embedded in a PDF with the characters a document drew, by their
// outlines: a glyph of a subset is the outline of the glyph of the font it came from, so a glyph
// stands for a drawn character when their outlines are the same.

#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <utility>

namespace corvelle::print {
struct DrawnCharacter;
}

namespace corvelle::print::pdf {

// A character drawn by the document, with its outline at the size outlines are compared at.
struct Candidate {
    QPainterPath outline;
    QString family;
    char32_t character;
};

// The outlines of the characters drawn (those drawn with a single glyph).
QList<Candidate> candidatesOf(const QList<DrawnCharacter>& drawn);

// An embedded font file read as a font at that size.
QRawFont subsetFont(const QByteArray& fontFile);
// Its number of glyphs; 0 when it cannot be read.
int glyphCount(const QRawFont& subset);

// The glyphs of `subset` (as many as `mapped` has entries) that `mapped` leaves out, each with
// the one character among `candidates` whose outline it has; when several characters alike
// match, the one drawn in the subset's own font, if only one is.
QList<std::pair<int, char32_t>> matchUnmappedGlyphs(const QRawFont& subset, const QList<bool>& mapped,
                                                    const QList<Candidate>& candidates);

} // namespace corvelle::print::pdf
