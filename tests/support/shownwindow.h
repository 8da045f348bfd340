#pragma once

// A window opened as the shell opens it: loaded on a date, then shown and on screen.

#include "gui/look/diarywindow.h"
#include "support/accessrecorder.h"

#include <QDate>
#include <QTest>

namespace corvelle::test {

// Loads `window` on `date`, shows it and waits until it is on screen, then clears `access`, so
// that the test sees only the accesses of what it does next. False when the load failed or the
// window never came on screen.
[[nodiscard]] inline bool openShown(look::DiaryWindow& window, QDate date, AccessRecorder& access)
{
    if (!window.load(date))
        return false;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    access.clear();
    return true;
}

} // namespace corvelle::test
