#pragma once

// Replacing a file so that it is either wholly the old one or wholly the new one, also after a
// power cut: write a new file beside it, flush and sync it, rename it over the old one, sync
// the folder.

#include <QByteArray>
#include <QString>

#include <functional>
#include <stdexcept>

namespace corvelle::store {

enum class SaveStep { CheckTarget, CreateTemporary, Write, Sync, Rename, SyncFolder };

// A step that failed, with the system's error number. No temporary file is left behind. Up to
// and including Rename the old file is still in place; a failed SyncFolder comes after the new
// file took its place, but the rename may not survive a power cut.
class SaveFailure : public std::runtime_error {
public:
    SaveFailure(SaveStep step, int error, const std::string& what)
        : std::runtime_error(what), m_step(step), m_error(error) {}
    SaveStep step() const { return m_step; }
    int error() const { return m_error; }

private:
    SaveStep m_step;
    int m_error;
};

// Tests make a step fail by returning an error number for it (0: go on).
using SaveFaults = std::function<int(SaveStep)>;

// The checks of replaceFileAtomically made beforehand, without writing anything: the file
// (or a link's target) is a regular file we may write, or there is none, and its folder can
// be written. Throws SaveFailure (CheckTarget, or CreateTemporary for the folder).
void checkReplaceable(const QString& path);

// Replaces (or creates) `path` with `bytes`. An existing file keeps its permissions; a file
// that is read-only is refused (EACCES at CheckTarget). Throws SaveFailure.
void replaceFileAtomically(const QString& path, const QByteArray& bytes, const SaveFaults& faults = {});

} // namespace corvelle::store
