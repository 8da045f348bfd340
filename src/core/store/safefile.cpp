#include "core/store/safefile.h"

#include "core/xls/bufferpool.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::store {

namespace {

[[noreturn]] void fail(FileReadError::Kind kind, int error, const char* what)
{
    throw FileReadError(kind, error, std::string(what) + ": " + std::strerror(error));
}

FileReadError::Kind kindOfOpenError(const QByteArray& name, int error)
{
    if (error == ENOENT)
        return pathState(QFile::decodeName(name)) == PathState::DanglingLink ? FileReadError::Kind::LinkTargetMissing
                                                                               : FileReadError::Kind::Missing;
    if (error == EACCES || error == EPERM)
        return FileReadError::Kind::Denied;
    if (error == EISDIR)
        return FileReadError::Kind::Folder;
    return FileReadError::Kind::Failed;
}

// Closes on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

PathState pathState(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return PathState::Absent;
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0 && errno == ENOENT)
        return PathState::DanglingLink;
    return PathState::Present;
}

QString linkTarget(const QString& path) { return QFileInfo(path).symLinkTarget(); }

QByteArray readRegularFile(const QString& path, qsizetype limit)
{
    const QByteArray name = QFile::encodeName(path);
    // Look before opening: opening a device can have effects of its own (a tape rewinds).
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        fail(kindOfOpenError(name, errno), errno, "looking at the file");
    if (S_ISDIR(st.st_mode))
        fail(FileReadError::Kind::Folder, EISDIR, "a folder has the file's name");
    if (!S_ISREG(st.st_mode))
        fail(FileReadError::Kind::NotRegular, EINVAL, "not a regular file");

    // O_NONBLOCK: should the name have become a FIFO meanwhile, open() does not wait for a writer.
    Descriptor file;
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0)
        fail(kindOfOpenError(name, errno), errno, "opening the file");
    if (::fstat(file.fd, &st) != 0)
        fail(FileReadError::Kind::Failed, errno, "looking at the file");
    if (!S_ISREG(st.st_mode))
        fail(S_ISDIR(st.st_mode) ? FileReadError::Kind::Folder : FileReadError::Kind::NotRegular, EINVAL,
             "not a regular file");
    if (st.st_size > limit)
        fail(FileReadError::Kind::TooLarge, EFBIG, "the file is too large");

    // Reads to the end, but never past the limit, even if the file grows while it is read.
    // Memory an earlier access left, with room for a saved version a little larger.
    const auto size = static_cast<qsizetype>(st.st_size);
    QByteArray bytes = xls::takeBuffer(size + size / 8 + 65536);
    bytes.resize(size);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > limit)
                fail(FileReadError::Kind::TooLarge, EFBIG, "the file is too large");
            bytes.resize(std::min<qsizetype>(limit + 1, std::max<qsizetype>(done * 2, done + 65536)));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno == EACCES ? FileReadError::Kind::Denied : FileReadError::Kind::Failed, errno, "reading the file");
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > limit)
        fail(FileReadError::Kind::TooLarge, EFBIG, "the file is too large");
    bytes.resize(done);
    return bytes;
}

} // namespace corvelle::store
