#pragma once

// Reading data.xls and its copies without trusting what the name points to: a FIFO must not
// block, a device such as /dev/zero must not be read without end, a folder is not a file. Only
// a regular file is read, and never more than the size limit of a workbook.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace corvelle::store {

class FileReadError : public std::runtime_error {
public:
    enum class Kind {
        Missing,           // no such file
        LinkTargetMissing, // a link whose target is gone (an unmounted stick or network folder)
        Folder,            // a folder has the name
        NotRegular,        // a FIFO, a device, a socket
        Denied,            // no permission to read
        TooLarge,          // larger than any workbook we hold in memory
        Failed,            // any other error of the system
    };
    FileReadError(Kind kind, int error, const std::string& what) : std::runtime_error(what), m_kind(kind), m_error(error) {}
    Kind kind() const { return m_kind; }
    int error() const { return m_error; }

private:
    Kind m_kind;
    int m_error;
};

// The whole content of the regular file `path` (a link is followed), at most `limit` bytes.
// Throws FileReadError.
QByteArray readRegularFile(const QString& path, qsizetype limit);

// What stands at `path` without following a last link: nothing, a link to nothing, or something.
enum class PathState { Absent, DanglingLink, Present };
PathState pathState(const QString& path);

// Where a link at `path` points, as written in the link; empty for anything else.
QString linkTarget(const QString& path);

} // namespace corvelle::store
