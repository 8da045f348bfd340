/*
 * Reads and rewrites parts of a PDF. mappedGlyphs scans the bfrange and bfchar sections of a
 * ToUnicode CMap and marks the glyphs they map. withCharacters appends bfchar sections for further
 * glyphs. embeddedFontFile follows the references from a font dictionary to its embedded TrueType
 * file and inflates it when needed. withUpdate appends replacement stream objects after the
 * original bytes as an incremental update, with a new xref section and a trailer whose /Prev
 * points back at the old xref.
 */
#include "core/print/pdf/pdfobjects.h"

#include <QtEndian>

#include <algorithm>

namespace corvelle::print::pdf {

namespace {

// A CMap section holds at most this many entries.
constexpr int kCMapSection = 100;

QByteArray inflate(const QByteArray& deflated, qint64 expectedSize)
{
    // qUncompress reads zlib data after the expected size as four big-endian bytes.
    QByteArray framed(4, '\0');
    // The size is clamped between 1 byte and 64 MiB (64 << 20) before it is framed.
    qToBigEndian<quint32>(static_cast<quint32>(std::clamp<qint64>(expectedSize, 1, 64 << 20)), framed.data());
    framed += deflated;
    return qUncompress(framed);
}

} // namespace

// The glyphs a ToUnicode CMap maps, out of `glyphs`.
QList<bool> mappedGlyphs(const QByteArray& cmap, int glyphs)
{
    // One flag per glyph, initially all false.
    QList<bool> mapped(glyphs, false);
    const auto mark = [&](qint64 from, qint64 to) {
        // Ranges are clipped to 0 through glyphs − 1, so out-of-range codes are ignored.
        for (qint64 g = std::max<qint64>(from, 0); g <= to && g < glyphs; ++g)
            mapped[static_cast<qsizetype>(g)] = true;
    };
    // Matches hex strings, capturing their digits, and the array brackets.
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]"));
    const QString text = QString::fromLatin1(cmap);
    // Two passes over the same text: first the bfrange sections, then the bfchar sections.
    for (const bool ranges : {true, false}) {
        const QString begin = ranges ? QStringLiteral("beginbfrange") : QStringLiteral("beginbfchar");
        const QString end = ranges ? QStringLiteral("endbfrange") : QStringLiteral("endbfchar");
        // Each section spans from its begin keyword to the next end keyword; an unterminated
        // section ends the pass.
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
                // A range needs three tokens: first, last, then either a destination or an array.
                // For example, "<0003> <0005> <0041>" marks glyphs 3 to 5 and skips the
                // destination. With "[ … ]", the loop skips to "]" and then past it.
                if (ranges && i + 2 < tokens.size()) {
                    mark(tokens[i].toLongLong(nullptr, 16), tokens[i + 1].toLongLong(nullptr, 16));
                    i += 2;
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
                    // An incomplete entry ends the section.
                    break;
                }
            }
            // The next search starts at this section's end keyword.
            at = stop;
        }
    }
    return mapped;
}

// The CMap with `added` mapped, in sections before its end.
QByteArray withCharacters(QByteArray cmap, const QList<std::pair<int, char32_t>>& added)
{
    QByteArray sections;
    // At most 100 entries per section. For example, 250 additions give sections of 100, 100 and
    // 50.
    for (qsizetype i = 0; i < added.size(); i += kCMapSection) {
        const qsizetype n = std::min<qsizetype>(kCMapSection, added.size() - i);
        sections += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k) {
            // A character beyond the BMP becomes a surrogate pair, written as two four-digit
            // UTF-16 units.
            const QString utf16 = QString::fromUcs4(&added[k].second, 1);
            QByteArray hex;
            for (const QChar unit : utf16)
                hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
            // The glyph number is written in upper-case hex, padded to at least four digits.
            sections += '<' + QByteArray::number(added[k].first, 16).rightJustified(4, '0').toUpper() + "> <" + hex + ">\n";
        }
        sections += "endbfchar\n";
    }
    const qsizetype end = cmap.lastIndexOf("endcmap");
    // A CMap without endcmap gives an empty result instead of a modified one.
    if (end < 0)
        return {};
    return cmap.insert(end, sections);
}

std::optional<QByteArray> embeddedFontFile(const Reader& pdf, const QByteArray& font)
{
    const std::optional<int> descendantRef = Reader::reference(font, "DescendantFonts");
    const std::optional<Reader::Object> descendant = descendantRef ? pdf.object(*descendantRef) : std::nullopt;
    // Only a descendant font with an Identity CIDToGIDMap is accepted, so a CID is the glyph
    // index. The test is a text search in the dictionary.
    if (!descendant || !descendant->dictionary.contains("/CIDToGIDMap /Identity"))
        return std::nullopt;
    const std::optional<int> descriptorRef = Reader::reference(descendant->dictionary, "FontDescriptor");
    const std::optional<Reader::Object> descriptor = descriptorRef ? pdf.object(*descriptorRef) : std::nullopt;
    const std::optional<int> fileRef = descriptor ? Reader::reference(descriptor->dictionary, "FontFile2") : std::nullopt;
    const std::optional<Reader::Object> file = fileRef ? pdf.object(*fileRef) : std::nullopt;
    // FontFile2 is where a TrueType font file is embedded.
    if (!file || !file->stream)
        return std::nullopt;
    QByteArray data = *file->stream;
    if (file->dictionary.contains("/Filter")) {
        // Any filter other than FlateDecode alone leaves the file unread.
        if (!file->dictionary.contains("/Filter /FlateDecode"))
            return std::nullopt;
        // Length1 is the decoded length of a font file; when it is absent, four times the stored
        // size is assumed.
        data = inflate(data, Reader::integer(file->dictionary, "Length1").value_or(data.size() * 4));
    }
    return data;
}

QByteArray withUpdate(const QByteArray& pdf, const Reader& reader, const std::map<int, QByteArray>& replaced)
{
    QByteArray result = pdf;
    // Ensures each appended object starts on a line of its own.
    if (!result.endsWith('\n'))
        result += '\n';
    std::map<int, qsizetype> offsets;
    for (const auto& [number, stream] : replaced) {
        // The byte offset of each object, recorded before it is written, is what its xref entry
        // points to.
        offsets[number] = result.size();
        result += QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" +
                  stream + "\nendstream\nendobj\n";
    }
    const qsizetype xref = result.size();
    result += "xref\n";
    for (const auto& [number, at] : offsets)
        result += QByteArray::number(number) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    QByteArray trailer = "<< /Prev " + QByteArray::number(reader.xrefOffset());
    // Only /Size, /Root, /Info and /ID are copied from the old trailer; /Prev links back to the
    // previous xref.
    static const QRegularExpression kept(QStringLiteral("/(Size\\s+\\d+|Root\\s+\\d+\\s+\\d+\\s+R|Info\\s+\\d+\\s+\\d+\\s+R|ID\\s*\\[[^\\]]*\\])"));
    for (auto it = kept.globalMatch(QString::fromLatin1(reader.trailer())); it.hasNext();)
        trailer += " /" + it.next().captured(1).toLatin1();
    // startxref points at the new xref section written above.
    result += "trailer\n" + trailer + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return result;
}

} // namespace corvelle::print::pdf
