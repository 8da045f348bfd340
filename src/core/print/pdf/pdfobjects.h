#pragma once

// Reading and writing the objects of the PDF files Qt writes: the cross-reference table, the
// objects at the offsets it gives, dictionaries and streams, the ToUnicode CMaps of the fonts,
// and an update appended to the file that replaces some of its objects.

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace corvelle::print::pdf {

inline bool isPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// The objects of a PDF file as Qt writes it: one cross-reference table, objects at the offsets
// it gives, dictionaries and streams. Anything else reads as not ok.
class Reader {
public:
    // Reads `bytes`, which must outlive the reader.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) { m_ok = readXref(); }

    bool ok() const { return m_ok; }
    const std::map<int, qsizetype>& offsets() const { return m_offsets; }
    qsizetype xrefOffset() const { return m_xref; }
    const QByteArray& trailer() const { return m_trailer; }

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
        if (readInt(pos) != number || !readInt(pos) || !keyword(pos, "obj"))
            return std::nullopt;
        skipSpace(pos);
        Object result;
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
            if (pos < m_bytes.size() && m_bytes[pos] == '\r')
                ++pos;
            if (pos < m_bytes.size() && m_bytes[pos] == '\n')
                ++pos;
            std::optional<qint64> length = integer(result.dictionary, "Length");
            if (!length) {
                const std::optional<int> ref = reference(result.dictionary, "Length");
                const std::optional<Object> lengthObject = ref && followLength ? object(*ref, false) : std::nullopt;
                bool isNumber = false;
                if (lengthObject)
                    length = lengthObject->value.toLongLong(&isNumber);
                if (!isNumber)
                    return std::nullopt;
            }
            if (*length < 0 || pos + *length > m_bytes.size())
                return std::nullopt;
            result.stream = m_bytes.mid(pos, static_cast<qsizetype>(*length));
        }
        return result;
    }

    // The number stored directly under /key, or the object /key refers to.
    static std::optional<qint64> integer(const QByteArray& dictionary, const char* key)
    {
        const QRegularExpression pattern(QStringLiteral("/%1(?![A-Za-z0-9])\\s+(\\d+)(?![\\d.]|\\s+\\d+\\s+R)").arg(QLatin1String(key)));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).toLongLong();
    }

    static std::optional<int> reference(const QByteArray& dictionary, const char* key)
    {
        const QRegularExpression pattern(QStringLiteral("/%1(?![A-Za-z0-9])\\s*\\[?\\s*(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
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
        if (m_bytes.mid(pos, w.size()) != w)
            return false;
        pos += w.size();
        return true;
    }

    // Just past the ">>" that closes the dictionary opening at `pos`, or -1.
    qsizetype dictionaryEnd(qsizetype pos) const
    {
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
        const qsizetype start = m_bytes.lastIndexOf("startxref");
        if (start < 0)
            return false;
        qsizetype pos = start + 9;
        const std::optional<qint64> xref = readInt(pos);
        if (!xref || *xref <= 0 || *xref >= m_bytes.size())
            return false;
        m_xref = static_cast<qsizetype>(*xref);
        pos = m_xref;
        if (!keyword(pos, "xref"))
            return false;
        for (;;) {
            skipSpace(pos);
            if (m_bytes.mid(pos, 7) == "trailer")
                break;
            const std::optional<qint64> first = readInt(pos);
            const std::optional<qint64> count = readInt(pos);
            if (!first || !count || *count > 10'000'000)
                return false;
            for (qint64 i = 0; i < *count; ++i) {
                const std::optional<qint64> offset = readInt(pos);
                const std::optional<qint64> generation = readInt(pos);
                skipSpace(pos);
                if (!offset || !generation || pos >= m_bytes.size())
                    return false;
                if (m_bytes[pos] == 'n' && *offset < m_bytes.size())
                    m_offsets[static_cast<int>(*first + i)] = static_cast<qsizetype>(*offset);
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

// The glyphs out of `glyphs` that a ToUnicode CMap maps.
QList<bool> mappedGlyphs(const QByteArray& cmap, int glyphs);

// The CMap with `added` (glyph, character) mapped, in sections before its end; empty when the
// CMap has no end.
QByteArray withCharacters(QByteArray cmap, const QList<std::pair<int, char32_t>>& added);

// The font file embedded for the Type0 font whose dictionary is `font`, inflated, when the font
// is one Qt writes (a TrueType subset whose character ids are its glyph ids); none otherwise.
std::optional<QByteArray> embeddedFontFile(const Reader& pdf, const QByteArray& font);

// `pdf` (read by `reader`) with an update appended that replaces each numbered object of
// `replaced` by a stream of that text, leaving every byte before it where it was.
QByteArray withUpdate(const QByteArray& pdf, const Reader& reader, const std::map<int, QByteArray>& replaced);

} // namespace corvelle::print::pdf
