#include "core/plan/cp932.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace corvelle::plan {

#ifdef _WIN32

namespace {

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

} // namespace

std::optional<QString> fromCp932(QByteArrayView bytes, qsizetype& stop)
{
    // Line by line, so that a refusal says where: no character of two bytes holds a line feed.
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line = bytes.sliced(at, end - at);
        // Windows reads 0x80, 0xA0 and 0xFD-0xFF alone as characters of its own, which glibc
        // refuses; refused here too, so that a file reads alike everywhere.
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto b = static_cast<unsigned char>(line[i]);
            if (isLeadByte(b)) {
                ++i;
            } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
                stop = at + i;
                return std::nullopt;
            }
        }
        const int units = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, line.data(), int(line.size()), nullptr, 0);
        if (units <= 0) {
            stop = at;
            return std::nullopt;
        }
        const qsizetype from = text.size();
        text.resize(from + units);
        MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, line.data(), int(line.size()),
                            reinterpret_cast<wchar_t*>(text.data() + from), units);
        at = end;
    }
    stop = bytes.size();
    return text;
}

#else

std::optional<QString> fromCp932(QByteArrayView bytes, qsizetype& stop)
{
    stop = 0;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = std::size_t(bytes.size());
    char* to = out.data();
    std::size_t outLeft = std::size_t(out.size());
    const std::size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    stop = in - bytes.data();
    if (r == std::size_t(-1) || inLeft != 0)
        return std::nullopt;
    out.resize(out.size() - qsizetype(outLeft));
    return QString::fromUtf8(out);
}

#endif

} // namespace corvelle::plan
