/*
 * POSIX side of the platform layer: path functions turn stat records into FileStatus values, and
 * File and Folder own raw descriptors that move but are never copied. Most calls return 0 on
 * success or the errno of the failing system call, which errorText turns into text. A Folder opens
 * its directory once and then creates, renames and removes names relative to that descriptor, so
 * the names stay inside that directory even if its path changes. InstanceLock relies on QLockFile
 * and adds its own judgment of lock files that name no holder. removeOnTermination registers two
 * paths to unlink on SIGTERM, SIGHUP or SIGINT, and stopRemovingOnTermination undoes that for the
 * same first path.
 */
#include "core/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace corvelle::platform {

namespace {

// QFile::encodeName gives the local 8-bit form that system calls take; callers use constData only
// while the returned array is alive.
QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// Handles are kept as std::intptr_t; here they are file descriptors, with -1 meaning none is open.
int fdOf(std::intptr_t handle) { return static_cast<int>(handle); }

// A link is reported only when the record came from lstat, because stat describes the link's
// target instead.
FileStatus statusOf(const struct stat& st)
{
    FileStatus s;
    if (S_ISREG(st.st_mode))
        s.type = FileStatus::Type::Regular;
    else if (S_ISDIR(st.st_mode))
        s.type = FileStatus::Type::Folder;
    else if (S_ISLNK(st.st_mode))
        s.type = FileStatus::Type::Link;
    else
        s.type = FileStatus::Type::Other;
    s.size = static_cast<qint64>(st.st_size);
    // Keeps the setuid, setgid, sticky and rwx bits and drops the type bits, so mode 0100644 gives
    // 0644, fit for chmod again.
    s.permissions = st.st_mode & 07777;
    s.owner = st.st_uid;
    s.group = st.st_gid;
    s.device = st.st_dev;
    s.node = st.st_ino;
    return s;
}

FileStatus failedStatus(int error)
{
    FileStatus s;
    // A missing path is not a failure: error stays 0 in a default record, while errors such as
    // EACCES are kept.
    s.error = error == ENOENT ? 0 : error;
    return s;
}

} // namespace

QString errorText(int error)
{
    // kHeldByAnotherProgram is not an errno, so strerror cannot describe it; a fixed message is
    // returned instead.
    if (error == kHeldByAnotherProgram)
        return QStringLiteral("ほかのプログラムがファイルを開いています");
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStatus status(const QString& path, Follow follow)
{
    struct stat st {};
    const QByteArray name = encoded(path);
    // Follow::Links reports the target; otherwise lstat reports the link itself, the only way to
    // get Type::Link.
    const int done = follow == Follow::Links ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    return done == 0 ? statusOf(st) : failedStatus(errno);
}

int mayWriteFile(const QString& path)
{
    // AT_EACCESS checks the effective user and group, as open would, not the real IDs that plain
    // access uses.
    return ::faccessat(AT_FDCWD, encoded(path).constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int mayWriteFolder(const QString& folder)
{
    // Adding a name to a folder needs both write and search permission on it.
    return ::faccessat(AT_FDCWD, encoded(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int setPermissions(const QString& path, unsigned permissions)
{
    return ::chmod(encoded(path).constData(), static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
}

unsigned defaultPermissions()
{
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With umask 022, 0666 & ~022 gives 0644, the mode a newly created file would get.
    return 0666 & ~mask;
}

// File

File::~File()
{
    if (m_handle >= 0)
        ::close(fdOf(m_handle));
}

// The moved-from File is set to -1 so only one destructor closes the descriptor.
File::File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The descriptor already held is closed before the other one is taken, so it does not
        // leak.
        if (m_handle >= 0)
            ::close(fdOf(m_handle));
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

bool File::isOpen() const { return m_handle >= 0; }

// One write, repeated only when a signal interrupts it; a short write still returns 0 with written
// below size, and the caller must send the rest.
int File::write(const char* data, qsizetype size, qsizetype& written)
{
    written = 0;
    for (;;) {
        const ssize_t n = ::write(fdOf(m_handle), data, static_cast<size_t>(size));
        // EINTR means nothing was transferred, so the same call is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        written = n;
        return 0;
    }
}

int File::read(char* data, qsizetype size, qsizetype& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::read(fdOf(m_handle), data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // got of 0 with result 0 means end of file.
        got = n;
        return 0;
    }
}

int File::sync() { return ::fsync(fdOf(m_handle)) == 0 ? 0 : errno; }

// fdatasync flushes the contents and only the metadata needed to read them back, such as the size.
int File::syncData() { return ::fdatasync(fdOf(m_handle)) == 0 ? 0 : errno; }

FileStatus File::status() const
{
    struct stat st {};
    return ::fstat(fdOf(m_handle), &st) == 0 ? statusOf(st) : failedStatus(errno);
}

bool File::isAt(const QString& path) const
{
    struct stat open {}, named {};
    // The name is read with lstat, so true means the name itself is the file open here; either
    // call failing gives false.
    return ::fstat(fdOf(m_handle), &open) == 0 && ::lstat(encoded(path).constData(), &named) == 0
           && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int File::setPermissions(unsigned permissions)
{
    return ::fchmod(fdOf(m_handle), static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
}

void File::keepOwner(const FileStatus& old)
{
    // Only root may give a file to another user, so others skip fchown and the file keeps its
    // creator as owner.
    if (::geteuid() == 0) {
        // Failing here changes nothing.
        [[maybe_unused]] const int ignored = ::fchown(fdOf(m_handle), old.owner, old.group);
    }
}

int File::close()
{
    const int fd = fdOf(m_handle);
    // The handle is cleared first, so the destructor never closes it again, even when close
    // reports an error.
    m_handle = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

File openForReading(const QString& path, int& error)
{
    File file;
    // O_NONBLOCK: should the name have become a FIFO meanwhile, open() does not wait for a writer.
    file.m_handle = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // On failure the returned File is not open and error holds errno.
    error = file.m_handle < 0 ? errno : 0;
    return file;
}

namespace {

// A file opened without following a link or blocking: only a regular file is kept.
int keepRegular(File& file)
{
    // A FIFO, device or folder at the name is closed and reported as EINVAL.
    if (file.status().type != FileStatus::Type::Regular) {
        file.close();
        return EINVAL;
    }
    return 0;
}

} // namespace

File openForAppending(const QString& path, unsigned permissions, int& error)
{
    File file;
    // O_NOFOLLOW fails with ELOOP on a symbolic link and O_NONBLOCK avoids waiting on a FIFO;
    // O_APPEND puts each write at the current end, and permissions, filtered by the umask, apply
    // only on creation.
    file.m_handle = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW,
                           static_cast<mode_t>(permissions));
    error = file.m_handle < 0 ? errno : keepRegular(file);
    return file;
}

File createNew(const QString& path, unsigned permissions, int& error)
{
    File file;
    // O_EXCL fails with EEXIST when any entry, even a dangling link, has the name, so only a newly
    // made regular file is opened.
    file.m_handle = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           static_cast<mode_t>(permissions));
    error = file.m_handle < 0 ? errno : 0;
    return file;
}

File createOrTruncate(const QString& path, unsigned permissions, int& error)
{
    File file;
    // O_TRUNC empties a regular file during open; keepRegular then rejects anything else.
    file.m_handle = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                           static_cast<mode_t>(permissions));
    error = file.m_handle < 0 ? errno : keepRegular(file);
    return file;
}

// Folder

Folder::~Folder()
{
    if (m_handle >= 0)
        ::close(fdOf(m_handle));
}

Folder::Folder(Folder&& other) noexcept : m_path(std::move(other.m_path)), m_handle(other.m_handle) { other.m_handle = -1; }

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            ::close(fdOf(m_handle));
        m_path = std::move(other.m_path);
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

Folder Folder::open(const QString& path, int& error)
{
    Folder folder;
    folder.m_path = path;
    // O_DIRECTORY fails with ENOTDIR when the path is not a folder; the path is kept even then.
    folder.m_handle = ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = folder.m_handle < 0 ? errno : 0;
    return folder;
}

File Folder::createBeside(const QString& name, int letters, unsigned permissions, QString& made, int& error) const
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    File file;
    for (int attempt = 0;; ++attempt) {
        QByteArray suffix(letters, '0');
        for (char& c : suffix)
            c = kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
        // With name "book.ods" and letters 6 the candidate looks like ".book.ods.k3Zq9A", drawn
        // from 62 characters; made receives this name relative to the folder.
        const QString candidate = QLatin1Char('.') + name + QLatin1Char('.') + QString::fromLatin1(suffix);
        // Never through a name someone put there meanwhile.
        file.m_handle = ::openat(fdOf(m_handle), encoded(candidate).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions));
        if (file.m_handle >= 0) {
            made = candidate;
            error = 0;
            return file;
        }
        // Only a name clash is retried, 101 tries at most (attempts 0 to 100); any other error
        // ends at once with the File not open.
        if (errno != EEXIST || attempt == 100) {
            error = errno;
            return file;
        }
    }
}

int Folder::replace(const QString& from, const QString& to) const
{
    // Both names are resolved in the held folder, and an existing target is replaced in one step.
    return ::renameat(fdOf(m_handle), encoded(from).constData(), fdOf(m_handle), encoded(to).constData()) == 0 ? 0 : errno;
}

int Folder::remove(const QString& name) const
{
    // Flags 0 removes a file or link, never a folder.
    return ::unlinkat(fdOf(m_handle), encoded(name).constData(), 0) == 0 ? 0 : errno;
}

// fsync on the folder makes renames and removals in it durable.
int Folder::sync() const { return ::fsync(fdOf(m_handle)) == 0 ? 0 : errno; }

int replaceFile(const QString& from, const QString& to)
{
    // Unlike Folder::replace, relative paths here resolve from the current directory.
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

int renameNoReplace(const QString& from, const QString& to)
{
    // RENAME_NOREPLACE fails with EEXIST instead of overwriting the target.
    return ::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int removeFile(const QString& path) { return ::unlink(encoded(path).constData()) == 0 ? 0 : errno; }

int syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int synced = ::fsync(fd);
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    return synced == 0 ? 0 : error;
}

bool folderWritable(const QString& folder)
{
    const QByteArray path = encoded(folder);
    struct statvfs fs {};
    // A read-only mount is refused at once; otherwise access decides with the real user and group
    // IDs.
    if (::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return false;
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

bool programFolderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

bool diskFull(const QString& folder)
{
    struct statvfs fs {};
    // Full when no blocks remain for ordinary users, or when the file system counts inodes
    // (f_files > 0) and none are free; a failed statvfs counts as not full.
    return ::statvfs(encoded(folder).constData(), &fs) == 0 && (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0));
}

namespace {

// The user's entry in the password database, read with getpwuid_r: the spreadsheet lock may be
// written on another thread.
struct UserEntry {
    QString login;
    QString gecos;
};

UserEntry userEntry()
{
    passwd entry {};
    passwd* found = nullptr;
    // If 16384 bytes cannot hold the entry's strings, getpwuid_r fails and an empty entry results.
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), static_cast<size_t>(buffer.size()), &found) != 0 || !found)
        return {};
    return {found->pw_name ? QString::fromLocal8Bit(found->pw_name) : QString(),
            found->pw_gecos ? QString::fromLocal8Bit(found->pw_gecos) : QString()};
}

} // namespace

QString loginName()
{
    if (const QString login = userEntry().login; !login.isEmpty())
        return login;
    // Falls back to $USER when the password database gives no name.
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString fullName()
{
    // GECOS holds comma-separated fields, the full name first: "A. User,Room 4,," gives "A. User".
    const QString name = userEntry().gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return name.isEmpty() ? loginName() : name;
}

QString hostName() { return QSysInfo::machineHostName(); }

bool programRuns(const QStringList& names)
{
    QDir proc(QStringLiteral("/proc"));
    // Without /proc nothing can be checked, so the answer leans to "runs".
    if (!proc.exists())
        return true;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool sawAny = false;
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        // Only numeric entries are processes; names such as "self" are skipped.
        if (!isPid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        sawAny = true;
        // comm holds the process name as the kernel stores it, compared exactly with each of
        // names.
        if (names.contains(QString::fromLocal8Bit(comm.readAll().trimmed())))
            return true;
    }
    // True also when no comm file could be read at all.
    return !sawAny;
}

// InstanceLock: a QLockFile. A live QLockFile holds flock() on its file from before it writes
// its line until it is unlocked; a lock whose process on this computer is gone is taken over.

struct InstanceLock::Impl {
    QLockFile lock;
    explicit Impl(const QString& path) : lock(path) {}
};

namespace {

// Signal 0 only checks; ESRCH means no such process, while EPERM means one exists under another
// user and counts as alive.
bool processGone(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// File systems whose other computers may hold a lock out of sight of this one's flock().
bool onNetwork(const struct statfs& fs)
{
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517bUL:     // SMB
    case 0xff534d42UL: // CIFS
    case 0xfe534d42UL: // SMB2
    case 0x65735546UL: // FUSE (sshfs and the like)
    case 0x00c36400UL: // Ceph
    case 0x5346414fUL: // AFS
    case 0x01021997UL: // 9P
    case 0x73757245UL: // Coda
        return true;
    default:
        return false;
    }
}

// A lock file that names no holder: empty (a program killed, or the power cut, between making
// the file and writing its line), cut short, or not a lock at all. On a local file system a
// file nobody holds with flock() is stale.
enum class Unnamed { LookAgain, Writing, Stuck, Unjudged };

// Gives LookAgain when the file vanished or was removed here, Writing while a holder keeps its
// flock, Stuck when it cannot be removed, and Unjudged with attempt.why filled in otherwise.
Unnamed judgeUnnamed(const QString& path, InstanceLock::Attempt& attempt)
{
    using Why = InstanceLock::Why;
    const QByteArray name = encoded(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            return Unnamed::LookAgain;
        case ELOOP:
            attempt.why = Why::Link;
            return Unnamed::Unjudged;
        case EACCES:
        case EPERM:
            attempt.why = Why::Denied;
            return Unnamed::Unjudged;
        default:
            attempt.why = Why::Other;
            attempt.error = errno;
            return Unnamed::Unjudged;
        }
    }
    // The descriptor is closed on every return below.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat held {};
    struct statfs fs {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        attempt.why = Why::NotAFile;
        return Unnamed::Unjudged;
    }
    if (::fstatfs(fd, &fs) != 0 || onNetwork(fs)) {
        attempt.why = Why::OnNetwork;
        return Unnamed::Unjudged;
    }
    // LOCK_NB returns EWOULDBLOCK at once while a live QLockFile holds the flock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return Unnamed::Writing;
        attempt.why = Why::Broken;
        return Unnamed::Unjudged;
    }
    // Held by us now, so no other program removes it meanwhile; the name must still be this file.
    struct stat named {};
    // If the name now refers to another file, that file is not ours to remove, so the caller looks
    // again.
    if (::lstat(name.constData(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return Unnamed::LookAgain;
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return Unnamed::Stuck;
    return Unnamed::LookAgain;
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)), m_impl(new Impl(m_path))
{
    // A program may run for days: only a holder that no longer runs makes a lock stale.
    m_impl->lock.setStaleLockTime(0);
}

InstanceLock::~InstanceLock() { delete m_impl; }

bool InstanceLock::isLocked() const { return m_impl->lock.isLocked(); }

InstanceLock::Attempt InstanceLock::tryLock()
{
    Attempt attempt;
    // A lock whose line is being written has it within microseconds; one still without it after
    // this many looks, 10 ms apart, cannot be judged.
    constexpr int kLooks = 20;
    // tryLock(0) makes a single attempt without waiting.
    for (int look = 1; !m_impl->lock.tryLock(0); ++look) {
        // Errors other than LockFailedError end with attempt as default-constructed.
        if (m_impl->lock.error() != QLockFile::LockFailedError)
            return attempt; // Failed, for a reason QLockFile does not tell
        qint64 pid = 0;
        QString host;
        QString app;
        if (m_impl->lock.getLockInfo(&pid, &host, &app)) {
            // QLockFile takes over a lock whose process on this computer no longer runs: one
            // still here could not be removed.
            attempt.holder = {pid, host};
            // Only a holder on this host can be checked with kill; one on another host is always
            // reported as Held.
            attempt.result = host == hostName() && processGone(pid) ? Result::Stale : Result::Held;
            return attempt;
        }
        switch (judgeUnnamed(m_path, attempt)) {
        case Unnamed::LookAgain:
            break;
        case Unnamed::Writing:
            ::usleep(10000);
            break;
        case Unnamed::Stuck:
            attempt.result = Result::Stale;
            return attempt;
        case Unnamed::Unjudged:
            attempt.result = Result::Unjudged;
            return attempt;
        }
        // At most 20 looks, with up to 19 pauses of 10 ms, before giving up as Busy.
        if (look == kLooks) {
            attempt.result = Result::Unjudged;
            attempt.why = Why::Busy;
            return attempt;
        }
    }
    attempt.result = Result::Locked;
    return attempt;
}

// Removal at a termination signal: the paths are made before the handler may run.

namespace {

struct SignalCleanup {
    QByteArray first;
    QByteArray second;
    const std::atomic<int>* ownsSecond;
};
// Set by removeOnTermination and read by the signal handler.
SignalCleanup* g_cleanup = nullptr;
// Read in the signal handler, and written on another thread at start.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void removeFilesAndEnd(int sig)
{
    // Only unlink runs here, on paths encoded beforehand, so the handler allocates nothing.
    if (g_cleanup) {
        // The second path is removed only while ownsSecond is nonzero.
        if (g_cleanup->ownsSecond->load(std::memory_order_relaxed))
            ::unlink(g_cleanup->second.constData());
        ::unlink(g_cleanup->first.constData());
    }
    // Restoring the default and raising again ends the process by the same signal, so its parent
    // sees how it ended.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void removeOnTermination(const QString& first, const QString& second, const std::atomic<int>* ownsSecond)
{
    // Replaces any earlier registration.
    delete g_cleanup;
    g_cleanup = new SignalCleanup{encoded(first), encoded(second), ownsSecond};
    struct sigaction action {};
    action.sa_handler = removeFilesAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

void stopRemovingOnTermination(const QString& first)
{
    // Only a registration made with the same first path is undone.
    if (!g_cleanup || g_cleanup->first != encoded(first))
        return;
    // Handlers go back to default before the record is freed, so the handler never reads it
    // afterwards.
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        std::signal(sig, SIG_DFL);
    delete g_cleanup;
    g_cleanup = nullptr;
}

} // namespace corvelle::platform
