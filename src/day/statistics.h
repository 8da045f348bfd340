#pragma once

// The statistics button: opens the teacher's statistics workbook "nikki.xls", which lies beside
// data.xls, with the desktop's document launcher. Nothing is stored or waited for.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace corvelle::day {

// Starts a program detached with its arguments, each passed as one argument (no shell, no
// quoting). Returns false when it could not be started.
using DocumentLauncher = std::function<bool(const QString& program, const QStringList& arguments)>;

// xdg-open, started detached.
DocumentLauncher desktopLauncher();

QString statisticsWorkbookPath(const QString& folder);

// Launches the document launcher on nikki.xls in `folder`. A missing workbook or a launcher
// that cannot be started is told to the teacher in Japanese; returns whether it was launched.
bool openStatistics(QWidget* parent, const QString& folder, const DocumentLauncher& launcher);

} // namespace corvelle::day
