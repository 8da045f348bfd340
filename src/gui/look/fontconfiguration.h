#pragma once

// The first use of a font waits for fontconfig to read its configuration and font cache, a
// good part of the splash's making. fontconfig keeps what it read for the whole program and
// every thread, so the start has it read on another core while the application connects to
// the display.

namespace corvelle::look {

// Before the application is made: reads fontconfig's configuration and font cache on another
// thread (Qt reads it again at its first font and finds it read). Once per program.
void startReadingFontConfiguration();

} // namespace corvelle::look
