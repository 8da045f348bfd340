#include "gui/look/fontconfiguration.h"

#include <fontconfig/fontconfig.h>

#include <future>

namespace corvelle::look {

void startReadingFontConfiguration()
{
    // fontconfig is thread-safe: whoever reads the configuration second finds it there. Kept
    // until the program ends, which waits for it if it ever gets that far.
    static std::future<void> read;
    if (!read.valid())
        read = std::async(std::launch::async, [] { FcInit(); });
}

} // namespace corvelle::look
