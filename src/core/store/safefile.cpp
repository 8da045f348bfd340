/*
 * Reads a file's whole content only when it is a regular file, and turns each failure into a
 * FileReadError whose kind comes from the errno and from what stands at the name. The name is
 * looked at before opening, and the opened file is looked at again. pathState tells a link whose
 * target is gone apart from a missing name, so that kindOfOpenError can report LinkTargetMissing.
 * The read loop grows a buffer taken from xls::takeBuffer up to the limit.
 */
#include "core/store/safefile.h"

#include "core/xls/bufferpool.h"

#include "core/platform/platform.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace corvelle::store {

namespace {

using corvelle::platform::FileStatus;

[[noreturn]] void fail(FileReadError::Kind kind, int error, const char* what)
{
    throw FileReadError(kind, error, std::string(what) + ": " + platform::errorText(error).toStdString());
}

// ENOENT is split by pathState: a link whose target is gone gives LinkTargetMissing, and plain
// absence gives Missing.
FileReadError::Kind kindOfOpenError(const QString& path, int error)
{
    if (error == ENOENT)
        return pathState(path) == PathState::DanglingLink ? FileReadError::Kind::LinkTargetMissing
                                                          : FileReadError::Kind::Missing;
    if (error == EACCES || error == EPERM)
        return FileReadError::Kind::Denied;
    if (error == EISDIR)
        return FileReadError::Kind::Folder;
    return FileReadError::Kind::Failed;
}

} // namespace

PathState pathState(const QString& path)
{
    const FileStatus named = platform::status(path, platform::Follow::NotLinks);
    if (!named.exists())
        return PathState::Absent;
    if (named.type == FileStatus::Type::Link) {
        const FileStatus target = platform::status(path, platform::Follow::Links);
        // Only a target that is absent with no error counts as dangling; a target that cannot be
        // looked at for another reason leaves the link Present.
        if (!target.exists() && target.error == 0)
            return PathState::DanglingLink;
    }
    return PathState::Present;
}

QString linkTarget(const QString& path) { return QFileInfo(path).symLinkTarget(); }

QByteArray readRegularFile(const QString& path, qsizetype limit)
{
    // Look before opening: opening a device can have effects of its own (a tape rewinds).
    const FileStatus looked = platform::status(path, platform::Follow::Links);
    if (!looked.exists()) {
        // The status may report a missing file without setting an error; ENOENT is used then, so
        // the kind and the message still say "missing".
        const int error = looked.error != 0 ? looked.error : ENOENT;
        fail(kindOfOpenError(path, error), error, "looking at the file");
    }
    if (looked.type == FileStatus::Type::Folder)
        fail(FileReadError::Kind::Folder, EISDIR, "a folder has the file's name");
    if (looked.type != FileStatus::Type::Regular)
        fail(FileReadError::Kind::NotRegular, EINVAL, "not a regular file");

    // Should the name have become a FIFO meanwhile, opening does not wait for a writer.
    int error = 0;
    platform::File file = platform::openForReading(path, error);
    if (error != 0)
        fail(kindOfOpenError(path, error), error, "opening the file");
    // Checked again on the open file: the name may have been replaced between the look above and
    // the open.
    const FileStatus st = file.status();
    if (!st.exists())
        fail(FileReadError::Kind::Failed, st.error, "looking at the file");
    if (st.type != FileStatus::Type::Regular)
        fail(st.type == FileStatus::Type::Folder ? FileReadError::Kind::Folder : FileReadError::Kind::NotRegular, EINVAL,
             "not a regular file");
    if (st.size > limit)
        fail(FileReadError::Kind::TooLarge, EFBIG, "the file is too large");

    // Reads to the end, but never past the limit, even if the file grows while it is read.
    // Memory an earlier access left, with room for a saved version a little larger.
    const auto size = static_cast<qsizetype>(st.size);
    // With a size of 80000, the buffer asked for holds 80000 + 10000 + 65536 = 155536 bytes, and
    // then only the file's size is in use.
    QByteArray bytes = xls::takeBuffer(size + size / 8 + 65536);
    bytes.resize(size);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > limit)
                fail(FileReadError::Kind::TooLarge, EFBIG, "the file is too large");
            // Growth is capped at limit + 1, so a file that grew past the limit fills the buffer
            // and the check above fails on the next turn. For example, with done at 80000 and a
            // limit of 1000000, the buffer becomes max(160000, 145536) = 160000 bytes.
            bytes.resize(std::min<qsizetype>(limit + 1, std::max<qsizetype>(done * 2, done + 65536)));
        }
        qsizetype n = 0;
        if (const int e = file.read(bytes.data() + done, bytes.size() - done, n))
            fail(e == EACCES ? FileReadError::Kind::Denied : FileReadError::Kind::Failed, e, "reading the file");
        // A read of zero bytes is the end of the file.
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
