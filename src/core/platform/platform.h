#pragma once

// Every call the core makes to the operating system, behind one small interface: files opened
// without following a link at their name, synced to disk, renamed over another atomically or
// never over one; the program's lock on a folder, released by the system when the process dies;
// the user's and the computer's names; whether a program runs; whether a folder can be written.
//
// platform_posix.cpp implements it on Linux, platform_win.cpp on Windows. Errors are errno
// numbers (a Windows error is translated to the nearest one), 0 for none, so that the store's
// messages read the same on both.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace corvelle::platform {

// A file that another program holds open and will not let go of (on Windows: Excel, an
// antivirus scan, another computer on a share). Not an errno any system gives.
constexpr int kHeldByAnotherProgram = 0x20020;

// A full disk quota, where the system has quotas and tells them apart from a full disk (Windows
// says a full disk either way).
#ifdef EDQUOT
constexpr int kQuotaExceeded = EDQUOT;
#else
constexpr int kQuotaExceeded = 0x20021;
#endif

// The system's text for an error, in the user's language where the system has it.
QString errorText(int error);

// What is at a name.
struct FileStatus {
    enum class Type { Missing, Regular, Folder, Link, Other };
    Type type = Type::Missing;
    int error = 0;              // why it could not be looked at (then type is Missing), 0 when it is simply not there
    qint64 size = 0;
    unsigned permissions = 0;   // the Unix permission bits (07777); on Windows 0666, or 0444 when read-only
    unsigned owner = 0;         // user and group; 0 on Windows
    unsigned group = 0;
    std::uint64_t device = 0;   // with `node`, which file it is (a volume and file index on Windows)
    std::uint64_t node = 0;
    bool exists() const { return type != Type::Missing; }
};
enum class Follow { Links, NotLinks };
FileStatus status(const QString& path, Follow follow);

// Whether this user may change the file (with the effective ids), or make and remove files in the
// folder. 0 or the error that says why not.
int mayWriteFile(const QString& path);
int mayWriteFolder(const QString& folder);

// Sets a file's permissions (on Windows: nothing to set, the folder's rights hold).
int setPermissions(const QString& path, unsigned permissions);

// The permissions a new file gets when nothing else is asked (0666 without the umask).
unsigned defaultPermissions();

// An open file, closed when it goes.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool isOpen() const;
    // Writes what it can of `size` bytes (a short write is not an error); `written` is how much.
    int write(const char* data, qsizetype size, qsizetype& written);
    // Writes every byte, or gives the error (EIO when the system wrote nothing and said nothing).
    int writeAll(const QByteArray& bytes);
    // Reads up to `size` bytes; `got` 0 at the end.
    int read(char* data, qsizetype size, qsizetype& got);
    // To the disk: the content and what describes it, or (syncData) what is needed to read it back.
    int sync();
    int syncData();
    FileStatus status() const;
    // Whether `path`, not followed, names this very file.
    bool isAt(const QString& path) const;
    int setPermissions(unsigned permissions);
    // Root replacing a user's file keeps its owner; anywhere else nothing happens.
    void keepOwner(const FileStatus& old);
    // Closes it, with the error the close gave.
    int close();

private:
    friend class Folder;
    friend File openForReading(const QString&, int&);
    friend File openForAppending(const QString&, unsigned, int&);
    friend File createNew(const QString&, unsigned, int&);
    friend File createOrTruncate(const QString&, unsigned, int&);
    std::intptr_t m_handle = -1;
};

// Opens a file to read it; a link is followed, but a FIFO of that name never waits for a writer.
File openForReading(const QString& path, int& error);
// Opens for appending, making it (with `permissions`) when it is missing; never through a link
// at its name, never waiting on a FIFO. Refuses anything but a regular file (EINVAL).
File openForAppending(const QString& path, unsigned permissions, int& error);
// Makes a new file; EEXIST when anything has its name, also a link.
File createNew(const QString& path, unsigned permissions, int& error);
// Makes the file or empties it; never through a link at its name, never waiting on a FIFO;
// anything but a regular file is refused (EINVAL).
File createOrTruncate(const QString& path, unsigned permissions, int& error);

// A folder held open while files are made and renamed in it, so that they all land in the very
// folder that was checked, also if it is renamed or replaced meanwhile.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    static Folder open(const QString& path, int& error);
    const QString& path() const { return m_path; }
    // A new file in it named "." + `name` + "." + `letters` random letters and digits (a name
    // the sweep of temporaries knows), made with `permissions`; `made` is its name.
    File createBeside(const QString& name, int letters, unsigned permissions, QString& made, int& error) const;
    // `from` takes the place of `to`, whatever is there (a link is replaced, never followed),
    // atomically. A file another program holds open is waited for a moment (Windows), then
    // kHeldByAnotherProgram.
    int replace(const QString& from, const QString& to) const;
    int remove(const QString& name) const;
    // Makes the names in it durable (a new file, a rename).
    int sync() const;

private:
    QString m_path;
    std::intptr_t m_handle = -1;
};

// The same, by paths, for a rename inside one folder.
int replaceFile(const QString& from, const QString& to);
// Renames without ever replacing anything at `to` (EEXIST then).
int renameNoReplace(const QString& from, const QString& to);
// Removes a file, or a link itself (never what it points to). ENOENT when there was none.
int removeFile(const QString& path);
int syncFolder(const QString& folder);

// Whether anything can be written in `folder` (false for a read-only file system or folder).
bool folderWritable(const QString& folder);
// Whether `folder` can hold the diary when the program runs from it: a folder this user may
// write in.
bool programFolderWritable(const QString& folder);
// Whether the disk that holds `folder` is full.
bool diskFull(const QString& folder);

// The user's login name, and the name a person goes by (the login name when none is set).
QString loginName();
QString fullName();
// This computer's name, as other programs on it and on a share name it.
QString hostName();
// Whether a process with one of these program names runs on this computer ("soffice.bin"); true
// when the processes cannot be listed.
bool programRuns(const QStringList& names);

// The program's lock on one folder: a lock file that names the holder (process id, program,
// computer) and that the system lets go of when the holder dies, so that the next program takes
// it over; a lock of another computer that a live program holds is refused.
class InstanceLock {
public:
    struct Holder {
        qint64 pid = 0;
        QString host;
    };
    // What an attempt found.
    enum class Result {
        Locked,   // ours now
        Held,     // a live program holds it: `holder`
        Stale,    // its holder ended, but the file may not be removed (another user's)
        Unjudged, // whether anyone holds it cannot be told: `why`
        Failed,   // it could not be made: `error`
    };
    enum class Why { NotAFile, Link, Denied, NotWritable, OnNetwork, Broken, Busy, Other };
    struct Attempt {
        Result result = Result::Failed;
        Holder holder;
        Why why = Why::Other;
        int error = 0;
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Attempt tryLock();
    bool isLocked() const;
    const QString& fileName() const { return m_path; }

private:
    struct Impl;
    QString m_path;
    Impl* m_impl;
};

// Removes the lock files when the program is ended by a signal (SIGTERM, SIGHUP, SIGINT; Ctrl+C
// on Windows); `ownsSecond` says whether the second file is ours to remove at that moment. One
// set at a time; stopRemovingOnTermination(first) ends it.
void removeOnTermination(const QString& first, const QString& second, const std::atomic<int>* ownsSecond);
void stopRemovingOnTermination(const QString& first);

} // namespace corvelle::platform
