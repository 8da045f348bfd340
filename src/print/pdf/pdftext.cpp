/*
 * Gives a PDF written by Qt a ToUnicode mapping for characters beyond the Basic Multilingual Plane
 * that its fonts draw but leave unmapped, so that the text can be copied and searched.
 * charactersOutsideBmp collects such characters with the raw fonts that drew them from a
 * document's layout. mapCharactersOutsideBmp then reads the PDF, and for each Type0 font it finds
 * the subset glyphs its CMap leaves out and matches their outlines against the collected
 * characters' outlines. It appends an incremental update that replaces the matched CMaps, and it
 * returns the bytes unchanged whenever any step does not apply.
 */
#include "print/pdf/pdftext.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace corvelle::print {

namespace {

// Outlines are read at this size, in pixels per em.
constexpr qreal kOutlineSize = 1000.0;
// ... and compared as pictures of this many pixels a side.
constexpr int kPictureSize = 64;
// A CMap section holds at most this many entries.
constexpr int kCMapSection = 100;

QImage picture(const QPainterPath& outline, const QRectF& frame)
{
    // White ink on black, so a pixel's grey level measures how much of it the outline covers.
    QImage image(kPictureSize, kPictureSize, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The longer side of the frame fills the picture: a frame of 500 by 250 gives a scale of
    // 0.128, and the shape takes the upper half.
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
    // Outlines with different point counts cannot be the same glyph, so the rendering is skipped
    // for them.
    if (a.isEmpty() || a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        if (a.elementAt(i).type != b.elementAt(i).type)
            return false;
    }
    // Both pictures use the united frame, so equal shapes fall on the same pixels.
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
            // A pixel is inked when either picture covers it by more than half, and differs when
            // one covers it and the other does not.
            ink += la[x] > 127 || lb[x] > 127;
            differ += std::abs(la[x] - lb[x]) > 127;
        }
    }
    // At most one differing pixel in fifty inked ones: with 1000 inked pixels up to 20 may differ.
    return ink > 0 && differ * 50 <= ink;
}

bool isPdfSpace(char c)
{
    // The PDF white-space characters, NUL included.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The objects of a PDF file as Qt writes it: one cross-reference table, objects at the offsets
// it gives, dictionaries and streams. Anything else reads as not ok.
class PdfReader {
public:
    // m_bytes is a reference, so the bytes must outlive the reader; the table is read once, here.
    explicit PdfReader(const QByteArray& bytes) : m_bytes(bytes) { m_ok = readXref(); }

    bool ok() const { return m_ok; }
    const std::map<int, qsizetype>& offsets() const { return m_offsets; }
    qsizetype xrefOffset() const { return m_xref; }
    const QByteArray& trailer() const { return m_trailer; }

    // Which fields are filled depends on the object: a dictionary, with a stream or not, or a
    // plain value.
    struct Object {
        QByteArray dictionary; // empty for an object that is not a dictionary
        QByteArray value;      // the object's text when it is not a dictionary
        std::optional<QByteArray> stream;
    };

    // A stream's length may be an object of its own, which is read without following further.
    std::optional<Object> object(int number, bool followLength = true) const
    {
        const auto found = m_offsets.find(number);
        if (found == m_offsets.end())
            return std::nullopt;
        qsizetype pos = found->second;
        // The offset must hold "number generation obj" with the same number; any generation is
        // accepted.
        if (readInt(pos) != number || !readInt(pos) || !keyword(pos, "obj"))
            return std::nullopt;
        skipSpace(pos);
        Object result;
        // A plain object such as a number: its trimmed text up to endobj.
        if (!m_bytes.mid(pos, 2).startsWith("<<")) {
            const qsizetype end = m_bytes.indexOf("endobj", pos);
            if (end < 0)
                return std::nullopt;
            result.value = m_bytes.mid(pos, end - pos).trimmed();
            return result;
        }
        const qsizetype end = dictionaryEnd(pos);
        if (end < 0)
            return std::nullopt;
        result.dictionary = m_bytes.mid(pos, end - pos);
        pos = end;
        skipSpace(pos);
        if (m_bytes.mid(pos, 6) == "stream") {
            pos += 6;
            // The stream data starts after an optional CR and an optional LF that follow the
            // keyword.
            if (pos < m_bytes.size() && m_bytes[pos] == '\r')
                ++pos;
            if (pos < m_bytes.size() && m_bytes[pos] == '\n')
                ++pos;
            // A direct /Length first; otherwise an indirect one, whose object must hold a number.
            std::optional<qint64> length = integer(result.dictionary, "Length");
            if (!length) {
                const std::optional<int> ref = reference(result.dictionary, "Length");
                // followLength false keeps the length lookup from following a second reference.
                const std::optional<Object> lengthObject = ref && followLength ? object(*ref, false) : std::nullopt;
                bool isNumber = false;
                if (lengthObject)
                    length = lengthObject->value.toLongLong(&isNumber);
                if (!isNumber)
                    return std::nullopt;
            }
            // A length that runs past the end of the file makes the whole object unreadable.
            if (*length < 0 || pos + *length > m_bytes.size())
                return std::nullopt;
            result.stream = m_bytes.mid(pos, static_cast<qsizetype>(*length));
        }
        return result;
    }

    // The number stored directly under /key, or the object /key refers to.
    static std::optional<qint64> integer(const QByteArray& dictionary, const char* key)
    {
        // The key must end there, and the number must not be followed by a digit, a point or "G
        // R"; so "/Length 120" matches, while "/Length 12 0 R" and "/Length1 5" do not.
        const QRegularExpression pattern(QStringLiteral("/%1(?![A-Za-z0-9])\\s+(\\d+)(?![\\d.]|\\s+\\d+\\s+R)").arg(QLatin1String(key)));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toLongLong();
    }

    static std::optional<int> reference(const QByteArray& dictionary, const char* key)
    {
        // Only generation-0 references; an optional "[" lets it take the first element of an array
        // such as /DescendantFonts [12 0 R].
        const QRegularExpression pattern(QStringLiteral("/%1(?![A-Za-z0-9])\\s*\\[?\\s*(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        // A number too large for int reads as no reference.
        const int value = match.captured(1).toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }

private:
    void skipSpace(qsizetype& pos) const
    {
        while (pos < m_bytes.size() && isPdfSpace(m_bytes[pos]))
            ++pos;
    }

    std::optional<qint64> readInt(qsizetype& pos) const
    {
        skipSpace(pos);
        const qsizetype start = pos;
        // At most 18 digits, so the value always fits in qint64; no digits gives nullopt.
        while (pos < m_bytes.size() && m_bytes[pos] >= '0' && m_bytes[pos] <= '9' && pos - start < 18)
            ++pos;
        if (pos == start)
            return std::nullopt;
        return m_bytes.mid(start, pos - start).toLongLong();
    }

    bool keyword(qsizetype& pos, const char* word) const
    {
        skipSpace(pos);
        const QByteArray w(word);
        // Matched as bytes, with no check of what follows the word.
        if (m_bytes.mid(pos, w.size()) != w)
            return false;
        pos += w.size();
        return true;
    }

    // Just past the ">>" that closes the dictionary opening at `pos`, or -1.
    qsizetype dictionaryEnd(qsizetype pos) const
    {
        // Counts "<<" and ">>" pairs and skips strings, so brackets inside a string never change
        // the depth.
        int depth = 0;
        while (pos + 1 < m_bytes.size()) {
            const char c = m_bytes[pos];
            if (c == '(') { // a string: balanced parentheses, backslash escapes
                int parens = 0;
                for (; pos < m_bytes.size(); ++pos) {
                    if (m_bytes[pos] == '\\')
                        ++pos;
                    else if (m_bytes[pos] == '(')
                        ++parens;
                    else if (m_bytes[pos] == ')' && --parens == 0)
                        break;
                }
                // Steps past the string's closing parenthesis.
                ++pos;
            } else if (c == '<' && m_bytes[pos + 1] == '<') {
                ++depth;
                pos += 2;
            } else if (c == '>' && m_bytes[pos + 1] == '>') {
                pos += 2;
                if (--depth == 0)
                    return pos;
            } else {
                ++pos;
            }
        }
        return -1;
    }

    bool readXref()
    {
        // The last startxref in the file points to the newest cross-reference table.
        const qsizetype start = m_bytes.lastIndexOf("startxref");
        if (start < 0)
            return false;
        qsizetype pos = start + 9;
        const std::optional<qint64> xref = readInt(pos);
        // The table's offset must fall inside the file.
        if (!xref || *xref <= 0 || *xref >= m_bytes.size())
            return false;
        m_xref = static_cast<qsizetype>(*xref);
        pos = m_xref;
        if (!keyword(pos, "xref"))
            return false;
        // Reads subsections "first count" and their entries until the trailer keyword.
        for (;;) {
            skipSpace(pos);
            if (m_bytes.mid(pos, 7) == "trailer")
                break;
            const std::optional<qint64> first = readInt(pos);
            const std::optional<qint64> count = readInt(pos);
            // The count cap keeps a damaged table from running the loop through billions of
            // entries.
            if (!first || !count || *count > 10'000'000)
                return false;
            for (qint64 i = 0; i < *count; ++i) {
                const std::optional<qint64> offset = readInt(pos);
                const std::optional<qint64> generation = readInt(pos);
                skipSpace(pos);
                if (!offset || !generation || pos >= m_bytes.size())
                    return false;
                // Only in-use entries ('n') inside the file are recorded; free ones are passed
                // over.
                if (m_bytes[pos] == 'n' && *offset < m_bytes.size())
                    m_offsets[static_cast<int>(*first + i)] = static_cast<qsizetype>(*offset);
                // Steps past the entry's one-letter type.
                ++pos;
            }
        }
        pos += 7;
        skipSpace(pos);
        const qsizetype end = dictionaryEnd(pos);
        if (end < 0)
            return false;
        m_trailer = m_bytes.mid(pos, end - pos);
        // An earlier update of the file has more than one table: leave such files alone.
        return !m_trailer.contains("/Prev") && reference(m_trailer, "Root").has_value();
    }

    const QByteArray& m_bytes;
    bool m_ok = false;
    std::map<int, qsizetype> m_offsets;
    qsizetype m_xref = -1;
    QByteArray m_trailer;
};

// The glyphs a ToUnicode CMap maps, out of `glyphs`.
QList<bool> mappedGlyphs(const QByteArray& cmap, int glyphs)
{
    // One flag per glyph of the font; source codes outside 0 to glyphs - 1 are ignored.
    QList<bool> mapped(glyphs, false);
    const auto mark = [&](qint64 from, qint64 to) {
        for (qint64 g = std::max<qint64>(from, 0); g <= to && g < glyphs; ++g)
            mapped[static_cast<qsizetype>(g)] = true;
    };
    // Tokens are hex strings, kept without their angle brackets, and array brackets.
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
    const QString text = QString::fromLatin1(cmap);
    // Two passes: range sections, then single-character sections.
    for (const bool ranges : {true, false}) {
        const QString begin = ranges ? QStringLiteral("beginbfrange") : QStringLiteral("beginbfchar");
        const QString end = ranges ? QStringLiteral("endbfrange") : QStringLiteral("endbfchar");
        for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at)) {
            const qsizetype stop = text.indexOf(end, at);
            if (stop < 0)
                break;
            QList<QString> tokens; // hex numbers, and "[" / "]"
            for (auto it = token.globalMatch(QStringView(text).mid(at, stop - at)); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                tokens << (m.captured(0).startsWith(QLatin1Char('<')) ? m.captured(1) : m.captured(0));
            }
            for (qsizetype i = 0; i < tokens.size();) {
                // A range is "<lo> <hi>" followed by one destination or an array: "<0003> <0005>
                // <0041>" marks glyphs 3 to 5.
                if (ranges && i + 2 < tokens.size()) {
                    mark(tokens[i].toLongLong(nullptr, 16), tokens[i + 1].toLongLong(nullptr, 16));
                    i += 2;
                    // After the range's two ends, i is at the destination; an array is skipped
                    // through its closing bracket.
                    if (tokens[i] == QLatin1String("[")) {
                        while (i < tokens.size() && tokens[i] != QLatin1String("]"))
                            ++i;
                    }
                    ++i;
                } else if (!ranges && i + 1 < tokens.size()) {
                    const qint64 g = tokens[i].toLongLong(nullptr, 16);
                    mark(g, g);
                    i += 2;
                } else {
                    break;
                }
            }
            // The next search starts at this section's end.
            at = stop;
        }
    }
    return mapped;
}

QByteArray inflate(const QByteArray& deflated, qint64 expectedSize)
{
    // qUncompress reads zlib data after the expected size as four big-endian bytes.
    QByteArray framed(4, '\0');
    // The size is only a hint for the output buffer, clamped to between 1 byte and 64 MiB.
    qToBigEndian<quint32>(static_cast<quint32>(std::clamp<qint64>(expectedSize, 1, 64 << 20)), framed.data());
    framed += deflated;
    // FlateDecode data is a zlib stream, which is what qUncompress reads after its size prefix.
    return qUncompress(framed);
}

struct Candidate {
    // The outline of a drawn character in the font that drew it, at kOutlineSize.
    QPainterPath outline;
    QString family;
    char32_t character;
};

// The characters of the unmapped glyphs of one embedded font: glyph → character.
QList<std::pair<int, char32_t>> unmappedCharacters(const PdfReader& pdf, const QByteArray& font,
                                                   const QByteArray& cmap, const QList<Candidate>& candidates)
{
    const std::optional<int> descendantRef = PdfReader::reference(font, "DescendantFonts");
    const std::optional<PdfReader::Object> descendant = descendantRef ? pdf.object(*descendantRef) : std::nullopt;
    // Only an Identity CIDToGIDMap makes the codes in the CMap equal to glyph indexes of the
    // embedded font.
    if (!descendant || !descendant->dictionary.contains("/CIDToGIDMap /Identity"))
        return {};
    const std::optional<int> descriptorRef = PdfReader::reference(descendant->dictionary, "FontDescriptor");
    const std::optional<PdfReader::Object> descriptor = descriptorRef ? pdf.object(*descriptorRef) : std::nullopt;
    // Only a TrueType font file (FontFile2) is looked for; a missing link anywhere gives an empty
    // result.
    const std::optional<int> fileRef = descriptor ? PdfReader::reference(descriptor->dictionary, "FontFile2") : std::nullopt;
    const std::optional<PdfReader::Object> file = fileRef ? pdf.object(*fileRef) : std::nullopt;
    if (!file || !file->stream)
        return {};
    QByteArray data = *file->stream;
    // An unfiltered file is used as it is; any filter other than FlateDecode gives up.
    if (file->dictionary.contains("/Filter")) {
        if (!file->dictionary.contains("/Filter /FlateDecode"))
            return {};
        // /Length1 holds the uncompressed size; without it, four times the compressed size is the
        // guess.
        data = inflate(data, PdfReader::integer(file->dictionary, "Length1").value_or(data.size() * 4));
    }
    // Loaded at the same pixel size as the candidates, so their outlines compare at one scale.
    const QRawFont subset(data, kOutlineSize);
    const QByteArray maxp = subset.isValid() ? subset.fontTable("maxp") : QByteArray();
    if (maxp.size() < 6)
        return {};
    // The maxp table's glyph count is a big-endian 16-bit number at byte 4.
    const int glyphs = qFromBigEndian<quint16>(maxp.constData() + 4);
    const QList<bool> mapped = mappedGlyphs(cmap, glyphs);

    QList<std::pair<int, char32_t>> found;
    // Glyph 0, the missing-glyph box, is never matched.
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
                // Two different characters whose outlines match the glyph make the answer unknown.
                if (match && *match != c.character)
                    return std::nullopt;
                match = c.character;
            }
            return match;
        };
        // Any family first; when that finds none or two, only candidates of the subset's own
        // family are tried.
        std::optional<char32_t> character = onlyCharacter(false);
        if (!character)
            character = onlyCharacter(true);
        if (character)
            found.append({glyph, *character});
    }
    return found;
}

// The CMap with `added` mapped, in sections before its end.
QByteArray withCharacters(QByteArray cmap, const QList<std::pair<int, char32_t>>& added)
{
    QByteArray sections;
    // Sections of at most 100 entries: 150 added characters give one of 100 and one of 50.
    for (qsizetype i = 0; i < added.size(); i += kCMapSection) {
        const qsizetype n = std::min<qsizetype>(kCMapSection, added.size() - i);
        sections += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k) {
            // One character beyond the BMP is two UTF-16 units, so U+20B9F is written as
            // <D842DF9F>.
            const QString utf16 = QString::fromUcs4(&added[k].second, 1);
            QByteArray hex;
            for (const QChar unit : utf16)
                hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
            // The glyph index as at least four upper-case hex digits, the same width as the codes
            // Qt writes.
            sections += '<' + QByteArray::number(added[k].first, 16).rightJustified(4, '0').toUpper() + "> <" + hex + ">\n";
        }
        sections += "endbfchar\n";
    }
    // New sections go before the last endcmap; a CMap without one gives an empty result, which the
    // caller skips.
    const qsizetype end = cmap.lastIndexOf("endcmap");
    if (end < 0)
        return {};
    return cmap.insert(end, sections);
}

} // namespace

QList<DrawnCharacter> charactersOutsideBmp(const QTextDocument& document)
{
    QList<DrawnCharacter> drawn;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QList<uint> characters = block.text().toUcs4();
        // Blocks with only BMP characters cannot hold any of the characters this looks for.
        if (std::none_of(characters.begin(), characters.end(), [](uint c) { return c > 0xFFFF; }))
            continue;
        // (The runs of the fragments: Qt 6.4 gives none for the whole of a document's layout.)
        QList<QRawFont> fonts;
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            for (const QGlyphRun& run : fragment.fragment().glyphRuns()) {
                // Each raw font of the block is listed once, however many runs use it.
                if (!fonts.contains(run.rawFont()))
                    fonts << run.rawFont();
            }
        }
        for (const uint c : characters) {
            if (c <= 0xFFFF)
                continue;
            for (const QRawFont& font : fonts) {
                // Each pair of character and font is recorded once across the whole document.
                const bool known = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnCharacter& d) {
                    return d.character == c && d.font == font;
                });
                // Every font of the block that has the character is recorded, since the layout
                // does not say which run drew it.
                if (!known && font.supportsCharacter(c))
                    drawn.append({font, static_cast<char32_t>(c)});
            }
        }
    }
    return drawn;
}

QByteArray mapCharactersOutsideBmp(const QByteArray& pdf, const QList<DrawnCharacter>& drawn)
{
    // Each of the early returns hands back the input bytes unchanged.
    if (drawn.isEmpty())
        return pdf;
    const PdfReader reader(pdf);
    if (!reader.ok())
        return pdf;

    QList<Candidate> candidates;
    for (const DrawnCharacter& d : drawn) {
        QRawFont font = d.font;
        font.setPixelSize(kOutlineSize);
        const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&d.character, 1));
        // Only a character that maps to exactly one real glyph gives a candidate outline.
        if (glyphs.size() == 1 && glyphs.first() != 0)
            candidates.append({font.pathForGlyph(glyphs.first()), font.familyName(), d.character});
    }

    // The new ToUnicode maps, as objects that replace the old ones in an update of the file.
    std::map<int, QByteArray> replaced;
    // Looks at every in-use object and keeps the Type0 fonts among them.
    for (const auto& [number, offset] : reader.offsets()) {
        const std::optional<PdfReader::Object> font = reader.object(number);
        if (!font || !font->dictionary.contains("/Subtype /Type0"))
            continue;
        const std::optional<int> cmapRef = PdfReader::reference(font->dictionary, "ToUnicode");
        const std::optional<PdfReader::Object> cmap = cmapRef ? reader.object(*cmapRef) : std::nullopt;
        // Compressed CMaps are left alone, and a CMap shared by several fonts is rewritten once,
        // from the first font.
        if (!cmap || !cmap->stream || cmap->dictionary.contains("/Filter") || replaced.count(*cmapRef))
            continue;
        const QList<std::pair<int, char32_t>> added = unmappedCharacters(reader, font->dictionary, *cmap->stream, candidates);
        const QByteArray stream = added.isEmpty() ? QByteArray() : withCharacters(*cmap->stream, added);
        if (!stream.isEmpty())
            replaced[*cmapRef] = stream;
    }
    if (replaced.empty())
        return pdf;

    // The update is appended to the original bytes, so everything in the file before it stays as
    // it was.
    QByteArray result = pdf;
    if (!result.endsWith('\n'))
        result += '\n';
    std::map<int, qsizetype> offsets;
    for (const auto& [number, stream] : replaced) {
        offsets[number] = result.size();
        // Each new CMap keeps its old object number, so the fonts that refer to it need no change.
        result += QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" +
                  stream + "\nendstream\nendobj\n";
    }
    const qsizetype xref = result.size();
    result += "xref\n";
    for (const auto& [number, at] : offsets)
        result += QByteArray::number(number) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    // /Prev links the new table to the old one, as an incremental update requires.
    QByteArray trailer = "<< /Prev " + QByteArray::number(reader.xrefOffset());
    // Keeps the old trailer's /Size, /Root, /Info and /ID; /Size stays right because no object
    // numbers are added.
    static const QRegularExpression kept(QStringLiteral("/(Size\\s+\\d+|Root\\s+\\d+\\s+\\d+\\s+R|Info\\s+\\d+\\s+\\d+\\s+R|ID\\s*\\[[^\\]]*\\])"));
    for (auto it = kept.globalMatch(QString::fromLatin1(reader.trailer())); it.hasNext();)
        trailer += " /" + it.next().captured(1).toLatin1();
    // startxref now points to the appended table.
    result += "trailer\n" + trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return result;
}

} // namespace corvelle::print
