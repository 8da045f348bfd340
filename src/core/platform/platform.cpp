// What the two systems' implementations share, written once on top of their own calls.

#include "core/platform/platform.h"

#include <cerrno>

namespace corvelle::platform {

int File::writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        qsizetype written = 0;
        if (const int error = write(bytes.constData() + done, bytes.size() - done, written))
            return error;
        if (written == 0)
            return EIO;
        done += written;
    }
    return 0;
}

} // namespace corvelle::platform
