#pragma once

// Writing the files the program makes: for a person (a CSV or iCalendar export, a PDF, the
// tally's CSV) and for itself beside the diary (the recovery journal compacted, a copy of
// unsaved texts in backup/). Every such file is written the same way:
//
// - beside its target under a temporary name, every byte checked (a full disk fails the write,
//   it never commits part of a file), flushed and synced, then renamed over the target; the
//   old file stays whole until then, and no temporary file is left behind;
// - the target's name is never followed: a symbolic link there is refused (a link in a shared
//   hand-in folder must not turn the file it points to into a PDF), and so is anything but a
//   regular file (a folder, a FIFO, a device, a socket);
// - a file for a person never replaces one of the diary's own files (data.xls, a kept year's
//   data-YYYY.xls, nikki.xls, the journal, the lock files, the note of a year switch, anything in
//   backup/), also when its folder is reached through a linked folder.
//
// Unlike data.xls's own save (atomicfile.h), which keeps a diary that is a link into a synced
// folder a link, nothing here writes through a link.

#include "core/store/atomicfile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvelle::store {

class OutputFileError : public std::runtime_error {
public:
    enum class Kind {
        DiaryFile,  // one of the diary's own files, or anything in its backup/ folder
        Link,       // a symbolic link has the name
        Folder,     // a folder has the name
        NotRegular, // a FIFO, a device or a socket has the name
        NoFolder,   // the folder to write in is missing
        Denied,     // the file or its folder may not be written (read-only, no permission)
        DiskFull,   // not every byte could be written
        Failed,     // any other error of the system
    };
    OutputFileError(Kind kind, int error, QString path, const std::string& what);
    Kind kind() const { return m_kind; }
    int error() const { return m_error; }
    const QString& path() const { return m_path; }
    // Japanese, for the teacher, after a headline that names the file ("「…」に書き出せません
    // でした。"): what is wrong and what to do about it; for a failed write, that the file that
    // was there is unchanged.
    QString message() const;

private:
    Kind m_kind;
    int m_error;
    QString m_path;
};

// For tests: the disk takes `room` bytes of the new file and then is full (the next write fails
// with ENOSPC, as a real full disk does); `steps` makes a step fail with the error it gives.
struct OutputFaults {
    std::optional<qsizetype> room;
    SaveFaults steps;
};

// Whether `path` may take a file for a person, without writing anything: what writeOutputFile
// refuses, checked beforehand (a window calls it when its file dialog returns, a command before
// it reads the diary). `diaryFolder` is the folder of the diary whose files are refused (empty:
// no diary is known). Throws OutputFileError.
void checkOutputFile(const QString& path, const QString& diaryFolder);

// Replaces (or creates) `path` with `bytes`, a file for a person. A file replaced keeps its
// permissions; a new one gets those of the umask. Throws OutputFileError; nothing was changed
// then.
void writeOutputFile(const QString& path, const QByteArray& bytes, const QString& diaryFolder,
                     const OutputFaults& faults = {});

// The same for a file the program keeps beside the diary for itself (the journal, a copy in
// backup/): no refusal of the diary's files, and the new file's permissions are `mode`.
void writeOwnFile(const QString& path, const QByteArray& bytes, unsigned mode, const OutputFaults& faults = {});

} // namespace corvelle::store
