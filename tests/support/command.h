#pragma once

// The program run as a command, as a test runs it: no display at all (a window, had the program
// tried one, would fail to open), the teacher's settings replaced by `configHome` when given, and
// standard output going to `standardOutput` when given (/dev/full: a full disk).

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace corvelle::test {

struct CommandRun {
    int status = -1; // the exit status; -1 when it crashed or did not finish
    QByteArray out;
    QString err;
};

inline CommandRun runCommand(const QString& program, const QStringList& arguments, const QString& configHome = {},
                             const QString& standardOutput = {})
{
    QProcess process;
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!configHome.isEmpty())
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    CommandRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace corvelle::test
