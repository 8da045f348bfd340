#pragma once

// Start-up: the splash window stays on the screen while the day window is built and reads
// today's row; then the splash goes and the day window appears.

#include "core/diary/diary.h"
#include "gui/look/units.h"

#include <QDate>
#include <QWidget>

#include <memory>

namespace corvelle::day {
class DayWindow;
}

namespace corvelle::shell {

// Maker, product, version and icon on a light blue-grey frame. No title bar, not in the
// taskbar, centred on the screen; takes no input.
class Splash : public QWidget {
    Q_OBJECT
public:
    static constexpr look::ClientArea kClientArea{5655, 2550};

    explicit Splash(QWidget* parent = nullptr);
};

// How long start-up waits at most for the window system to put the splash on the screen.
inline constexpr int kSplashPaintWaitMs = 500;

// Shows the splash and lets it be painted, builds the day window and loads `today` into it
// while the splash is up, removes the splash, then shows the day window and hands it over.
// Gives nullptr when today's row could not be read: the teacher has been told, nothing was
// written, and no window of the program is left.
std::unique_ptr<day::DayWindow> startUp(diary::Diary diary, QDate today);
// The same with a splash made beforehand and not yet shown.
std::unique_ptr<day::DayWindow> startUp(std::unique_ptr<Splash> splash, diary::Diary diary, QDate today);

} // namespace corvelle::shell
