#include "core/store/atomicfile.h"

#include "core/platform/platform.h"

#include <QFileInfo>

#include <cerrno>

namespace corvelle::store {

namespace {

namespace platform = corvelle::platform;
using platform::FileStatus;

[[noreturn]] void fail(SaveStep step, int error, const char* what)
{
    throw SaveFailure(step, error, std::string(what) + ": " + platform::errorText(error).toStdString());
}

void check(const SaveFaults& faults, SaveStep step, const char* what)
{
    if (faults) {
        if (const int error = faults(step))
            fail(step, error, what);
    }
}

// The file a save replaces, checked: a link (say, into a synced folder) stays a link and the
// file it points to is replaced; a link to nothing is never replaced by a file of ours (the
// real file is elsewhere); only a regular file this user may write is replaced.
struct Target {
    QString path;   // the real file
    QString folder; // its folder, where the new file is written
    QString name;   // its name in that folder
    FileStatus old;
};

Target checkedTarget(const QString& path)
{
    const QFileInfo link(path);
    if (link.isSymLink() && link.canonicalFilePath().isEmpty())
        fail(SaveStep::CheckTarget, ENOENT, "the link's target is missing");
    const QString real = link.isSymLink() ? link.canonicalFilePath() : path;
    Target t;
    t.path = real;
    t.folder = QFileInfo(real).absolutePath();
    t.name = QFileInfo(real).fileName();
    t.old = platform::status(t.path, platform::Follow::Links);
    if (t.old.error != 0)
        fail(SaveStep::CheckTarget, t.old.error, "checking the file");
    if (t.old.type == FileStatus::Type::Folder)
        fail(SaveStep::CheckTarget, EISDIR, "a folder has the file's name");
    if (t.old.exists() && t.old.type != FileStatus::Type::Regular)
        fail(SaveStep::CheckTarget, EINVAL, "not a regular file");
    // A writable folder lets anyone rename over a file; only the file's own permission for
    // this user (with the effective ids) says whether we may change it.
    if (t.old.exists()) {
        if (const int error = platform::mayWriteFile(t.path))
            fail(SaveStep::CheckTarget, error, "no permission to write the file");
    }
    // Root may write anything; a file the teacher made read-only stays unchanged all the same.
    if (t.old.exists() && (t.old.permissions & 0222) == 0)
        fail(SaveStep::CheckTarget, EACCES, "the file is read-only");
    return t;
}

} // namespace

void checkReplaceable(const QString& path)
{
    const Target t = checkedTarget(path);
    if (const FileStatus dir = platform::status(t.folder, platform::Follow::Links); !dir.exists())
        fail(SaveStep::CreateTemporary, dir.error != 0 ? dir.error : ENOENT, "checking the folder");
    if (const int error = platform::mayWriteFolder(t.folder))
        fail(SaveStep::CreateTemporary, error, "no permission to write the folder");
}

void replaceFileAtomically(const QString& path, const QByteArray& bytes, const SaveFaults& faults)
{
    check(faults, SaveStep::CheckTarget, "checking the file");
    const Target target = checkedTarget(path);
    const bool exists = target.old.exists();

    check(faults, SaveStep::CreateTemporary, "creating the new file");
    int error = 0;
    const platform::Folder folder = platform::Folder::open(target.folder, error);
    if (error != 0)
        fail(SaveStep::CreateTemporary, error, "creating the new file");
    // ".data.xls.XXXXXX": the name the sweep of a cut-short save's temporaries knows.
    QString temporaryName;
    platform::File temporary = folder.createBeside(target.name, 6, 0600, temporaryName, error);
    if (error != 0)
        fail(SaveStep::CreateTemporary, error, "creating the new file");
    // Closed, and removed unless the rename went through.
    struct Remove {
        const platform::Folder& folder;
        platform::File& file;
        QString name;
        ~Remove()
        {
            if (file.isOpen())
                file.close();
            if (!name.isEmpty())
                folder.remove(name);
        }
    } remove{folder, temporary, temporaryName};
    if (const int e = temporary.setPermissions(exists ? target.old.permissions : platform::defaultPermissions()))
        fail(SaveStep::CreateTemporary, e, "setting the permissions");
    if (exists)
        temporary.keepOwner(target.old); // root saving someone else's file

    check(faults, SaveStep::Write, "writing the new file");
    if (const int e = temporary.writeAll(bytes))
        fail(SaveStep::Write, e, "writing the new file");

    check(faults, SaveStep::Sync, "flushing the new file to disk");
    if (const int e = temporary.sync())
        fail(SaveStep::Sync, e, "flushing the new file to disk");
    if (const int e = temporary.close())
        fail(SaveStep::Sync, e, "closing the new file");

    check(faults, SaveStep::Rename, "replacing the file");
    if (const int e = folder.replace(temporaryName, target.name))
        fail(SaveStep::Rename, e, "replacing the file");
    remove.name.clear();

    // The new file is in place; syncing the folder makes the rename itself durable.
    check(faults, SaveStep::SyncFolder, "flushing the folder to disk");
    if (const int e = folder.sync())
        fail(SaveStep::SyncFolder, e, "flushing the folder to disk");
}

} // namespace corvelle::store
