#pragma once

// The statistics button: opens the teacher's statistics workbook "nikki.xls", which lies beside
// data.xls, with the desktop's document launcher. Nothing is stored, and the window does not
// wait: the launcher runs on its own, and when it ends having failed (no program is set to open
// .xls files), the teacher is told what to install.

#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <utility>

class QWidget;

namespace corvelle::day {

// Starts a program with its arguments, each passed as one argument (no shell, no quoting).
// start() gives false when the program could not be started; otherwise `finished` is called
// later, once, with whether the program ended well (exit code 0). A launcher made from a plain
// start function (as tests give) never calls `finished`.
class DocumentLauncher {
public:
    using Finished = std::function<void(bool succeeded)>;
    using Start = std::function<bool(const QString& program, const QStringList& arguments, Finished finished)>;

    DocumentLauncher() = default;
    explicit DocumentLauncher(Start start) : m_start(std::move(start)) {}
    template <typename F>
        requires std::is_invocable_r_v<bool, F&, const QString&, const QStringList&>
    DocumentLauncher(F start) // implicit: a plain start function is a launcher
        : m_start([start](const QString& program, const QStringList& arguments, const Finished&) mutable {
              return start(program, arguments);
          })
    {
    }

    bool start(const QString& program, const QStringList& arguments, Finished finished) const
    {
        return m_start && m_start(program, arguments, std::move(finished));
    }

private:
    Start m_start;
};

// Runs the program as a child process without waiting for it; `finished` learns its exit.
// The process is not ended with Corvelle (the spreadsheet it opened stays open).
DocumentLauncher desktopLauncher();

QString statisticsWorkbookPath(const QString& folder);

// Launches the document launcher (xdg-open) on nikki.xls in `folder`. A missing workbook, a
// launcher that cannot be started, or one that ends in failure is told to the teacher in
// Japanese; returns whether it was started.
bool openStatistics(QWidget* parent, const QString& folder, const DocumentLauncher& launcher);

} // namespace corvelle::day
