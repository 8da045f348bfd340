#include "core/print/pdf/glyphmatch.h"

#include "core/print/pdf/pdftext.h"

#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>

namespace corvelle::print::pdf {

namespace {

// Outlines are read at this size, in pixels per em.
constexpr qreal kOutlineSize = 1000.0;
// ... and compared as pictures of this many pixels a side.
constexpr int kPictureSize = 64;

QImage picture(const QPainterPath& outline, const QRectF& frame)
{
    QImage image(kPictureSize, kPictureSize, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal scale = kPictureSize / std::max(frame.width(), frame.height());
    painter.scale(scale, scale);
    painter.translate(-frame.topLeft());
    painter.fillPath(outline, Qt::white);
    return image;
}

// Qt draws each glyph of a subset again from its outline: the glyph keeps its points and their
// kinds, but a point may move by a few hundredths of an em (where a TrueType curve's implied
// point was), so two outlines are the same when their points are of the same kinds and their
// pictures differ in hardly any pixel.
bool sameOutline(const QPainterPath& a, const QPainterPath& b)
{
    if (a.isEmpty() || a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        if (a.elementAt(i).type != b.elementAt(i).type)
            return false;
    }
    const QRectF frame = a.boundingRect().united(b.boundingRect());
    if (frame.width() <= 0 || frame.height() <= 0)
        return false;
    const QImage pa = picture(a, frame);
    const QImage pb = picture(b, frame);
    int ink = 0;
    int differ = 0;
    for (int y = 0; y < kPictureSize; ++y) {
        const uchar* la = pa.constScanLine(y);
        const uchar* lb = pb.constScanLine(y);
        for (int x = 0; x < kPictureSize; ++x) {
            ink += la[x] > 127 || lb[x] > 127;
            differ += std::abs(la[x] - lb[x]) > 127;
        }
    }
    return ink > 0 && differ * 50 <= ink;
}

} // namespace

QList<Candidate> candidatesOf(const QList<DrawnCharacter>& drawn)
{
    QList<Candidate> candidates;
    for (const DrawnCharacter& d : drawn) {
        QRawFont font = d.font;
        font.setPixelSize(kOutlineSize);
        const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&d.character, 1));
        if (glyphs.size() == 1 && glyphs.first() != 0)
            candidates.append({font.pathForGlyph(glyphs.first()), font.familyName(), d.character});
    }
    return candidates;
}

QRawFont subsetFont(const QByteArray& fontFile) { return QRawFont(fontFile, kOutlineSize); }

int glyphCount(const QRawFont& subset)
{
    const QByteArray maxp = subset.isValid() ? subset.fontTable("maxp") : QByteArray();
    if (maxp.size() < 6)
        return 0;
    return qFromBigEndian<quint16>(maxp.constData() + 4);
}

QList<std::pair<int, char32_t>> matchUnmappedGlyphs(const QRawFont& subset, const QList<bool>& mapped,
                                                    const QList<Candidate>& candidates)
{
    const int glyphs = static_cast<int>(mapped.size());
    QList<std::pair<int, char32_t>> found;
    for (int glyph = 1; glyph < glyphs; ++glyph) {
        if (mapped[glyph])
            continue;
        const QPainterPath outline = subset.pathForGlyph(static_cast<quint32>(glyph));
        // Several drawn characters may look alike; then the one drawn in the subset's own font.
        const auto onlyCharacter = [&](bool sameFamily) -> std::optional<char32_t> {
            std::optional<char32_t> match;
            for (const Candidate& c : candidates) {
                if ((sameFamily && c.family != subset.familyName()) || !sameOutline(outline, c.outline))
                    continue;
                if (match && *match != c.character)
                    return std::nullopt;
                match = c.character;
            }
            return match;
        };
        std::optional<char32_t> character = onlyCharacter(false);
        if (!character)
            character = onlyCharacter(true);
        if (character)
            found.append({glyph, *character});
    }
    return found;
}

} // namespace corvelle::print::pdf
