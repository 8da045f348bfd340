#pragma once

// The windows' start: the data folder, the one-per-diary lock, the store, the question of the
// school year, the splash, then the shell that runs the windows until the day window closes.

#include <QApplication>
#include <QString>

#include <optional>

namespace corvelle::shell {

struct StartRequest {
    std::optional<QString> dataDir;    // --data-dir
    std::optional<QString> schoolYear; // --school-year, as written
};

// Starts the windows and runs them; gives the program's exit status (1 when the diary could not
// be opened, 2 for a --school-year it cannot use, with the teacher told).
int startWindows(QApplication& app, const StartRequest& request);

} // namespace corvelle::shell
