#pragma once

// CP932, the Shift_JIS of Windows and of the spreadsheets teachers save CSV files with: JIS X
// 0208 with the NEC and IBM extensions, the user-defined area as private-use characters, 0x5C a
// backslash and 0x8160 the fullwidth tilde U+FF5E. Qt without ICU knows no Shift_JIS: glibc's
// iconv reads it on Linux, the system's code page 932 on Windows, and both refuse the same
// bytes.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace corvelle::plan {

// The text of `bytes`, or nullopt when they are not CP932; `stop` is then at or before the first
// byte that is not, on its line.
std::optional<QString> fromCp932(QByteArrayView bytes, qsizetype& stop);

} // namespace corvelle::plan
