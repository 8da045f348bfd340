// The program's remembered choices (QSettings) and standard folders kept apart from the account
// running the tests: in a folder of the test's own, which can be written even where the home
// folder cannot (CI runs as a user whose home is read-only). Call before any QSettings is made.
#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace corvelle::test {

inline void keepSettingsApart()
{
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

} // namespace corvelle::test
