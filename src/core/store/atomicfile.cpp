#include "core/store/atomicfile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::store {

namespace {

// Closes the descriptor and removes the temporary file unless the rename went through.
class Temporary {
public:
    ~Temporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (!name.isEmpty())
            ::unlink(name.constData());
    }
    int fd = -1;
    QByteArray name;
};

[[noreturn]] void fail(SaveStep step, int error, const char* what)
{
    throw SaveFailure(step, error, std::string(what) + ": " + std::strerror(error));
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
    QByteArray path;   // the real file
    QByteArray folder; // its folder, where the new file is written
    QByteArray name;   // its name in that folder
    struct stat old {};
    bool exists = false;
};

Target checkedTarget(const QString& path)
{
    const QFileInfo link(path);
    if (link.isSymLink() && link.canonicalFilePath().isEmpty())
        fail(SaveStep::CheckTarget, ENOENT, "the link's target is missing");
    const QString real = link.isSymLink() ? link.canonicalFilePath() : path;
    Target t;
    t.path = QFile::encodeName(real);
    t.folder = QFile::encodeName(QFileInfo(real).absolutePath());
    t.name = QFile::encodeName(QFileInfo(real).fileName());
    t.exists = ::stat(t.path.constData(), &t.old) == 0;
    if (!t.exists && errno != ENOENT)
        fail(SaveStep::CheckTarget, errno, "checking the file");
    if (t.exists && S_ISDIR(t.old.st_mode))
        fail(SaveStep::CheckTarget, EISDIR, "a folder has the file's name");
    if (t.exists && !S_ISREG(t.old.st_mode))
        fail(SaveStep::CheckTarget, EINVAL, "not a regular file");
    // A writable folder lets anyone rename over a file; only the file's own permission for
    // this user (with the effective ids) says whether we may change it.
    if (t.exists && ::faccessat(AT_FDCWD, t.path.constData(), W_OK, AT_EACCESS) != 0)
        fail(SaveStep::CheckTarget, errno, "no permission to write the file");
    // Root may write anything; a file the teacher made read-only stays unchanged all the same.
    if (t.exists && (t.old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        fail(SaveStep::CheckTarget, EACCES, "the file is read-only");
    return t;
}

} // namespace

void checkReplaceable(const QString& path)
{
    const Target t = checkedTarget(path);
    struct stat dir {};
    if (::stat(t.folder.constData(), &dir) != 0)
        fail(SaveStep::CreateTemporary, errno, "checking the folder");
    if (::faccessat(AT_FDCWD, t.folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(SaveStep::CreateTemporary, errno, "no permission to write the folder");
}

void replaceFileAtomically(const QString& path, const QByteArray& bytes, const SaveFaults& faults)
{
    check(faults, SaveStep::CheckTarget, "checking the file");
    const Target checked = checkedTarget(path);
    const QByteArray& target = checked.path;
    const QByteArray& folder = checked.folder;
    const struct stat& old = checked.old;
    const bool exists = checked.exists;

    Temporary temporary;
    check(faults, SaveStep::CreateTemporary, "creating the new file");
    QByteArray pattern = folder + "/." + checked.name + ".XXXXXX";
    temporary.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (temporary.fd < 0)
        fail(SaveStep::CreateTemporary, errno, "creating the new file");
    temporary.name = pattern;
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    if (::fchmod(temporary.fd, mode) != 0)
        fail(SaveStep::CreateTemporary, errno, "setting the permissions");
    if (exists && ::geteuid() == 0) {
        // Keep the owner when root saves someone else's file; failing here changes nothing.
        [[maybe_unused]] const int ignored = ::fchown(temporary.fd, old.st_uid, old.st_gid);
    }

    check(faults, SaveStep::Write, "writing the new file");
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(temporary.fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(SaveStep::Write, errno, "writing the new file");
        }
        data += written;
        left -= written;
    }

    check(faults, SaveStep::Sync, "flushing the new file to disk");
    if (::fsync(temporary.fd) != 0)
        fail(SaveStep::Sync, errno, "flushing the new file to disk");
    const int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        fail(SaveStep::Sync, errno, "closing the new file");

    check(faults, SaveStep::Rename, "replacing the file");
    if (::rename(temporary.name.constData(), target.constData()) != 0)
        fail(SaveStep::Rename, errno, "replacing the file");
    temporary.name.clear();

    // The new file is in place; syncing the folder makes the rename itself durable.
    check(faults, SaveStep::SyncFolder, "flushing the folder to disk");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        fail(SaveStep::SyncFolder, errno, "opening the folder");
    const int synced = ::fsync(dir);
    const int syncError = errno;
    ::close(dir);
    if (synced != 0)
        fail(SaveStep::SyncFolder, syncError, "flushing the folder to disk");
}

} // namespace corvelle::store
