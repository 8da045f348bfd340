#include "core/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstddef>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <tlhelp32.h>

namespace corvelle::platform {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t fromHandle(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle); }

// A path as Windows takes it: absolute, with backslashes, and beyond MAX_PATH in its long form
// ("\\?\C:\…", "\\?\UNC\server\share\…"), so that a deep folder with Japanese names still works.
std::wstring widePath(const QString& path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QStringLiteral("\\\\?\\"))) {
        if (native.startsWith(QStringLiteral("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
        else
            native = QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}

QString child(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// The errno nearest to a Windows error.
int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NOT_READY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_INVALID_ACCESS:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return kHeldByAnotherProgram;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    default:
        return EIO;
    }
}

int lastError() { return errnoOf(GetLastError()); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens the name itself: a link (symbolic link or junction) is opened, not what it points to.
HANDLE openName(const QString& path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
{
    return CreateFileW(widePath(path).c_str(), access, share, nullptr, disposition,
                       flags | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Only symbolic links and junctions are links; other reparse points (OneDrive's files on
// demand, deduplicated files) are ordinary files.
bool isLinkTag(DWORD tag) { return tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT; }

FileStatus statusOfHandle(HANDLE h)
{
    FileStatus s;
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        s.type = type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR ? FileStatus::Type::Missing : FileStatus::Type::Other;
        if (s.type == FileStatus::Type::Missing)
            s.error = lastError();
        return s;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(h, &info)) {
        s.error = lastError();
        return s;
    }
    s.type = FileStatus::Type::Regular;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        s.type = FileStatus::Type::Folder;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) && isLinkTag(tag.ReparseTag))
            s.type = FileStatus::Type::Link;
    }
    s.size = static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    s.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    s.device = info.dwVolumeSerialNumber;
    s.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return s;
}

FileStatus failedStatus(int error)
{
    FileStatus s;
    s.error = error == ENOENT ? 0 : error;
    return s;
}

// Whether anyone has the file `path` names open: a rename over a file that is open is refused
// as "access denied" (unless both sides allow POSIX renames), as is one without the right to.
bool heldByAnother(const QString& path)
{
    const HANDLE h = CreateFileW(widePath(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether a failed replace is another program's hold on either file.
bool refusedByHolder(DWORD error, const QString& from, const QString& to)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_USER_MAPPED_FILE)
        return true;
    return error == ERROR_ACCESS_DENIED && (heldByAnother(to) || heldByAnother(from));
}

// The path in its long form always, as a rename by handle takes it.
std::wstring verbatimPath(const QString& path)
{
    std::wstring wide = widePath(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

// FILE_RENAME_INFO with its flags (Windows 10 1607 and later).
struct RenameInfo {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
};
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;
constexpr int kFileRenameInfoEx = 22;

// One rename. First as POSIX has it, where the file system can (NTFS on Windows 10 and later):
// a target that is open, with delete sharing, in this program or another (a reader, the journal
// being compacted) is replaced all the same. Elsewhere (FAT on a USB stick, an older server) as
// Windows always did, refused while anyone has the target open. Gives the Windows error.
DWORD renameOnce(const QString& from, const QString& to, bool replace)
{
    const HANDLE h = CreateFileW(verbatimPath(from).c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    const std::wstring target = verbatimPath(to);
    const std::size_t size = offsetof(RenameInfo, fileName) + (target.size() + 1) * sizeof(WCHAR);
    std::vector<char> buffer(size, 0);
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = (replace ? kRenameReplaceIfExists : 0) | kRenamePosixSemantics;
    info->rootDirectory = nullptr;
    info->fileNameLength = static_cast<DWORD>(target.size() * sizeof(WCHAR));
    std::memcpy(info->fileName, target.c_str(), (target.size() + 1) * sizeof(WCHAR));
    const bool renamed = SetFileInformationByHandle(h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx), buffer.data(),
                                                    static_cast<DWORD>(size));
    const DWORD error = renamed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    if (renamed)
        return ERROR_SUCCESS;
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION
        && error != ERROR_CALL_NOT_IMPLEMENTED)
        return error;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags) ? ERROR_SUCCESS : GetLastError();
}

// A rename that a program holding either file refuses is tried again, waiting a little longer
// each time: an antivirus scan or a backup lets go within moments. About three seconds in all,
// then the holder is told.
int renameWaiting(const QString& from, const QString& to, bool replace)
{
    int wait = 25;
    for (int attempt = 0;; ++attempt) {
        const DWORD error = renameOnce(from, to, replace);
        if (error == ERROR_SUCCESS)
            return 0;
        if (!refusedByHolder(error, from, to))
            return errnoOf(error);
        if (attempt == 7)
            return kHeldByAnotherProgram;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        wait *= 2;
    }
}

QString randomLetters(int count)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString letters;
    for (int i = 0; i < count; ++i)
        letters += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))]);
    return letters;
}

} // namespace

QString errorText(int error)
{
    if (error == kHeldByAnotherProgram)
        return QStringLiteral("ほかのプログラムがファイルを開いています");
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStatus status(const QString& path, Follow follow)
{
    // No access asked: looking at a file another program holds is always allowed.
    const HANDLE h = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | (follow == Follow::NotLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return failedStatus(lastError());
    FileStatus s = statusOfHandle(h);
    CloseHandle(h);
    return s;
}

int mayWriteFile(const QString& path)
{
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return EACCES;
    // The rights of the file's owner and of the folder decide; another program's hold does not.
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const int error = lastError();
        return error == kHeldByAnotherProgram ? 0 : error;
    }
    CloseHandle(h);
    return 0;
}

int mayWriteFolder(const QString& folder)
{
    // Windows' rights cannot be read as Unix bits: a file is made, and gone when it is closed.
    const QString probe = child(folder, QStringLiteral(".corvelle-probe-") + randomLetters(8));
    const HANDLE h = CreateFileW(widePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    CloseHandle(h);
    return 0;
}

int setPermissions(const QString&, unsigned) { return 0; }

unsigned defaultPermissions() { return 0666; }

// File

File::~File()
{
    if (m_handle >= 0)
        CloseHandle(handleOf(m_handle));
}

File::File(File&& other) noexcept : m_handle(other.m_handle) { other.m_handle = -1; }

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            CloseHandle(handleOf(m_handle));
        m_handle = other.m_handle;
        other.m_handle = -1;
    }
    return *this;
}

bool File::isOpen() const { return m_handle >= 0; }

int File::write(const char* data, qsizetype size, qsizetype& written)
{
    written = 0;
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(std::min<qsizetype>(size, 1 << 30));
    if (!WriteFile(handleOf(m_handle), data, chunk, &done, nullptr))
        return lastError();
    written = done;
    return 0;
}

int File::read(char* data, qsizetype size, qsizetype& got)
{
    got = 0;
    DWORD done = 0;
    const auto chunk = static_cast<DWORD>(std::min<qsizetype>(size, 1 << 30));
    if (!ReadFile(handleOf(m_handle), data, chunk, &done, nullptr)) {
        if (GetLastError() == ERROR_HANDLE_EOF || GetLastError() == ERROR_BROKEN_PIPE)
            return 0;
        return lastError();
    }
    got = done;
    return 0;
}

int File::sync() { return FlushFileBuffers(handleOf(m_handle)) ? 0 : lastError(); }

int File::syncData() { return sync(); }

FileStatus File::status() const { return statusOfHandle(handleOf(m_handle)); }

bool File::isAt(const QString& path) const
{
    const FileStatus open = status();
    const FileStatus named = platform::status(path, Follow::NotLinks);
    return open.exists() && named.exists() && open.device == named.device && open.node == named.node;
}

int File::setPermissions(unsigned) { return 0; }

void File::keepOwner(const FileStatus&) {}

int File::close()
{
    const HANDLE h = handleOf(m_handle);
    m_handle = -1;
    return CloseHandle(h) ? 0 : lastError();
}

namespace {

// A file opened at its name without following a link there: only a regular file is kept.
int keepRegular(File& file)
{
    const FileStatus s = file.status();
    if (s.type == FileStatus::Type::Regular)
        return 0;
    file.close();
    return s.type == FileStatus::Type::Link ? ELOOP : EINVAL;
}

} // namespace

File openForReading(const QString& path, int& error)
{
    File file;
    file.m_handle = fromHandle(CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    error = file.m_handle < 0 ? lastError() : 0;
    return file;
}

File openForAppending(const QString& path, unsigned, int& error)
{
    File file;
    // Shared for reading, and for deleting, so that the compaction may rename a new journal over
    // it while it is open.
    file.m_handle = fromHandle(openName(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS));
    if (file.m_handle < 0) {
        error = lastError();
        return file;
    }
    error = keepRegular(file);
    if (error == 0) {
        LARGE_INTEGER end {};
        if (!SetFilePointerEx(handleOf(file.m_handle), end, nullptr, FILE_END)) {
            error = lastError();
            file.close();
        }
    }
    return file;
}

File createNew(const QString& path, unsigned, int& error)
{
    File file;
    file.m_handle = fromHandle(openName(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW));
    error = file.m_handle < 0 ? lastError() : 0;
    return file;
}

File createOrTruncate(const QString& path, unsigned, int& error)
{
    File file;
    // OPEN_ALWAYS and then cut: CREATE_ALWAYS refuses a hidden file.
    file.m_handle = fromHandle(openName(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_ALWAYS));
    if (file.m_handle < 0) {
        error = lastError();
        return file;
    }
    error = keepRegular(file);
    if (error == 0 && !SetEndOfFile(handleOf(file.m_handle))) {
        error = lastError();
        file.close();
    }
    return file;
}

// Folder: held open without delete sharing, so that nobody renames or removes it meanwhile.

Folder::~Folder()
{
    if (m_handle >= 0)
        CloseHandle(handleOf(m_handle));
}

Folder::Folder(Folder&& other) noexcept : m_path(std::move(other.m_path)), m_handle(other.m_handle) { other.m_handle = -1; }

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other) {
        if (m_handle >= 0)
            CloseHandle(handleOf(m_handle));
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
    folder.m_handle = fromHandle(CreateFileW(widePath(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder.m_handle < 0) {
        error = lastError();
        return folder;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (!GetFileInformationByHandle(handleOf(folder.m_handle), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ENOTDIR;
        CloseHandle(handleOf(folder.m_handle));
        folder.m_handle = -1;
        return folder;
    }
    error = 0;
    return folder;
}

File Folder::createBeside(const QString& name, int letters, unsigned, QString& made, int& error) const
{
    File file;
    for (int attempt = 0;; ++attempt) {
        const QString candidate = QLatin1Char('.') + name + QLatin1Char('.') + randomLetters(letters);
        // CREATE_NEW: never through a name someone put there meanwhile, a link included.
        file.m_handle = fromHandle(openName(child(m_path, candidate), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW));
        if (file.m_handle >= 0) {
            made = candidate;
            error = 0;
            return file;
        }
        error = lastError();
        if (error != EEXIST || attempt == 100)
            return file;
    }
}

int Folder::replace(const QString& from, const QString& to) const
{
    return replaceFile(child(m_path, from), child(m_path, to));
}

int Folder::remove(const QString& name) const { return removeFile(child(m_path, name)); }

// Names are made durable by the rename's WRITE_THROUGH; a folder has nothing more to flush.
int Folder::sync() const { return 0; }

int replaceFile(const QString& from, const QString& to)
{
    // One rename, not ReplaceFileW: that one moves the old file away first and can fail half-way,
    // leaving neither name in place.
    return renameWaiting(from, to, true);
}

int renameNoReplace(const QString& from, const QString& to) { return renameWaiting(from, to, false); }

int removeFile(const QString& path)
{
    const std::wstring name = widePath(path);
    // A link to a folder (a junction) is removed as a folder, the link itself only.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveDirectoryW(name.c_str()) ? 0 : lastError();
    return DeleteFileW(name.c_str()) ? 0 : lastError();
}

int syncFolder(const QString&) { return 0; }

bool folderWritable(const QString& folder) { return mayWriteFolder(folder) == 0; }

bool programFolderWritable(const QString& folder) { return QFileInfo(folder).isDir() && mayWriteFolder(folder) == 0; }

bool diskFull(const QString& folder)
{
    ULARGE_INTEGER available {};
    return GetDiskFreeSpaceExW(widePath(folder).c_str(), &available, nullptr, nullptr) && available.QuadPart == 0;
}

QString loginName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (GetUserNameW(name, &size) && size > 0)
        return QString::fromWCharArray(name, static_cast<qsizetype>(size - 1));
    return QString::fromLocal8Bit(qgetenv("USERNAME"));
}

QString fullName() { return loginName(); }

QString hostName()
{
    wchar_t name[256] = {};
    DWORD size = 256;
    if (GetComputerNameExW(ComputerNameDnsHostname, name, &size))
        return QString::fromWCharArray(name, static_cast<qsizetype>(size));
    return QString::fromLocal8Bit(qgetenv("COMPUTERNAME"));
}

bool programRuns(const QStringList& names)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    bool runs = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !runs; more = Process32NextW(snapshot, &entry)) {
        QString program = QString::fromWCharArray(entry.szExeFile);
        if (program.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
            program.chop(4);
        for (const QString& name : names)
            runs = runs || program.compare(name, Qt::CaseInsensitive) == 0;
    }
    CloseHandle(snapshot);
    return runs;
}

// InstanceLock: the lock file held open with no sharing but reading. Windows closes the handle
// when the process ends, however it ends, so a lock left by a crash is a mere file that the next
// program opens and writes anew; on a share the server lets go when the other computer does.

struct InstanceLock::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)), m_impl(new Impl) {}

InstanceLock::~InstanceLock()
{
    if (m_impl->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_impl->handle);
        DeleteFileW(widePath(m_path).c_str());
    }
    delete m_impl;
}

bool InstanceLock::isLocked() const { return m_impl->handle != INVALID_HANDLE_VALUE; }

namespace {

// The holder a lock file names: "pid\nprogram\nhost\n", as on Linux.
bool readHolder(const QString& path, InstanceLock::Holder& holder)
{
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    const bool read = ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    if (!read)
        return false;
    const QList<QByteArray> lines = QByteArray(buffer, static_cast<qsizetype>(got)).split('\n');
    if (lines.size() < 4)
        return false;
    bool ok = false;
    holder.pid = lines.at(0).toLongLong(&ok);
    holder.host = QString::fromUtf8(lines.at(2));
    return ok && holder.pid > 0;
}

} // namespace

InstanceLock::Attempt InstanceLock::tryLock()
{
    Attempt attempt;
    const FileStatus there = platform::status(m_path, Follow::NotLinks);
    if (there.type == FileStatus::Type::Link || there.type == FileStatus::Type::Folder || there.type == FileStatus::Type::Other) {
        attempt.result = Result::Unjudged;
        attempt.why = there.type == FileStatus::Type::Link ? Why::Link : Why::NotAFile;
        return attempt;
    }
    // A holder writes its line at once after opening; one still without it after this many
    // looks, 10 ms apart, cannot be judged.
    constexpr int kLooks = 20;
    for (int look = 1;; ++look) {
        const HANDLE h = openName(m_path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN);
        if (h != INVALID_HANDLE_VALUE) {
            const QByteArray line = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                                    + QCoreApplication::applicationName().toUtf8() + '\n' + hostName().toUtf8() + '\n';
            DWORD written = 0;
            if (!SetEndOfFile(h) || !WriteFile(h, line.constData(), static_cast<DWORD>(line.size()), &written, nullptr)
                || written != static_cast<DWORD>(line.size()) || !FlushFileBuffers(h)) {
                attempt.error = lastError();
                CloseHandle(h);
                DeleteFileW(widePath(m_path).c_str());
                return attempt; // Failed
            }
            m_impl->handle = h;
            attempt.result = Result::Locked;
            return attempt;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            if (readHolder(m_path, attempt.holder)) {
                attempt.result = Result::Held;
                return attempt;
            }
            if (look == kLooks) {
                attempt.result = Result::Unjudged;
                attempt.why = Why::Busy;
                return attempt;
            }
            Sleep(10);
            continue;
        }
        if (error == ERROR_ACCESS_DENIED && there.exists()) {
            // A read-only lock file, or another user's: whether anyone holds it cannot be told.
            attempt.result = Result::Unjudged;
            attempt.why = Why::NotWritable;
            return attempt;
        }
        attempt.error = errnoOf(error);
        return attempt; // Failed
    }
}

// Ctrl+C and the end of a console session; a window's program ends through Qt.

namespace {

struct TerminationCleanup {
    std::wstring first;
    std::wstring second;
    QString key;
    const std::atomic<int>* ownsSecond;
};
TerminationCleanup* g_cleanup = nullptr;

extern "C" void removeFilesAndEnd(int sig)
{
    if (g_cleanup) {
        if (g_cleanup->ownsSecond->load(std::memory_order_relaxed))
            DeleteFileW(g_cleanup->second.c_str());
        DeleteFileW(g_cleanup->first.c_str());
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

void removeOnTermination(const QString& first, const QString& second, const std::atomic<int>* ownsSecond)
{
    delete g_cleanup;
    g_cleanup = new TerminationCleanup{widePath(first), widePath(second), first, ownsSecond};
    for (const int sig : {SIGTERM, SIGINT})
        std::signal(sig, removeFilesAndEnd);
}

void stopRemovingOnTermination(const QString& first)
{
    if (!g_cleanup || g_cleanup->key != first)
        return;
    for (const int sig : {SIGTERM, SIGINT})
        std::signal(sig, SIG_DFL);
    delete g_cleanup;
    g_cleanup = nullptr;
}

} // namespace corvelle::platform
