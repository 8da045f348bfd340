#pragma once

// What a folder may hold at the name a file is written to: the diary's own files, links to them
// and to files outside, a FIFO, a device, a socket, a folder, a linked folder that reaches the
// diary, and the ordinary cases. Every writer of files is run against the same table: the
// helper (tests/store) with every row, the commands and windows with the rows that show they use
// it. A refusal leaves every file under the test's folder as it was (picture() before and after).

#include "core/store/outputfile.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace corvelle::test {

// A diary folder holding every file of its own, a file outside it, and the hand-in folder where
// the targets are made (a shared folder others write to).
class OutputFolders {
public:
    OutputFolders()
    {
        const QDir root(m_root.path());
        root.mkpath(QStringLiteral("diary/backup"));
        root.mkpath(QStringLiteral("outside"));
        root.mkpath(QStringLiteral("hand-in"));
        for (const char* name : {"data.xls", "data-2025.xls", "nikki.xls", ".data.xls.recovery", ".data.xls.corvelle-lock",
                                 ".data.xls.year-switch", ".~lock.data.xls#", "backup/data-2026-20260601.xls"})
            put(QDir(diary()).filePath(QString::fromLatin1(name)), QByteArray("the diary's ") + name);
        put(QDir(outside()).filePath(QStringLiteral("keep.txt")), "a file of the teacher's, outside the diary");
    }

    QString root() const { return m_root.path(); }
    QString diary() const { return m_root.filePath(QStringLiteral("diary")); }
    QString outside() const { return m_root.filePath(QStringLiteral("outside")); }
    QString handIn() const { return m_root.filePath(QStringLiteral("hand-in")); }
    QString inDiary(const QString& name) const { return QDir(diary()).filePath(name); }
    QString inHandIn(const QString& name) const { return QDir(handIn()).filePath(name); }

    // A real workbook in place of data.xls's stand-in, made by `make` in the diary's folder (the
    // stand-ins of the locks, which a store refuses to write beside, put back after it).
    void replaceDiary(const std::function<void(const QString& folder)>& make) const
    {
        const QStringList locks{inDiary(QStringLiteral(".data.xls.corvelle-lock")), inDiary(QStringLiteral(".~lock.data.xls#"))};
        for (const QString& file : locks + QStringList{inDiary(QStringLiteral("data.xls"))})
            QFile::remove(file);
        make(diary());
        for (const QString& lock : locks)
            put(lock, "a lock");
    }

    static void put(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    // What stands at `path`, its name not followed: nothing, a link (and where it points), a
    // folder, a FIFO, a device, a socket, or a file and its bytes.
    static QByteArray what(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0)
            return "nothing";
        if (S_ISLNK(st.st_mode))
            return "link to " + QFile::encodeName(QFileInfo(path).symLinkTarget());
        if (S_ISDIR(st.st_mode))
            return "folder";
        if (S_ISFIFO(st.st_mode))
            return "FIFO";
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return "device";
        if (S_ISSOCK(st.st_mode))
            return "socket";
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? "file " + file.readAll() : QByteArray("unreadable file");
    }

    // Every name under the test's folder (links not followed) and what stands there.
    QByteArray picture() const
    {
        QByteArray all;
        QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        QStringList names;
        while (it.hasNext())
            names << it.next();
        names.sort();
        for (const QString& name : names)
            all += QFile::encodeName(name) + ": " + what(name) + '\n';
        return all;
    }

private:
    QTemporaryDir m_root;
};

using OutputKind = store::OutputFileError::Kind;

struct OutputTarget {
    const char* name;
    std::optional<OutputKind> refusal; // nothing: the file is written
    std::function<QString(const OutputFolders&)> make; // makes what stands there; gives the target's path
};

inline QString linked(const QString& to, const QString& at)
{
    QFile::link(to, at);
    return at;
}

// A character device like /dev/null: made in the test's folder where we may (as root), else
// /dev/null itself, which a user who is not root cannot replace.
inline QString nullDevice(const OutputFolders& f)
{
    const QString path = f.inHandIn(QStringLiteral("null"));
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        return path;
    return QStringLiteral("/dev/null");
}

inline QString socketAt(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd >= 0 && static_cast<std::size_t>(name.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        [[maybe_unused]] const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    if (fd >= 0)
        ::close(fd);
    return path;
}

inline const std::vector<OutputTarget>& outputTargets()
{
    static const std::vector<OutputTarget> targets{
        {"link to data.xls", OutputKind::Link,
         [](const OutputFolders& f) { return linked(f.inDiary(QStringLiteral("data.xls")), f.inHandIn(QStringLiteral("週案.pdf"))); }},
        {"link to a file outside", OutputKind::Link,
         [](const OutputFolders& f) {
             return linked(QDir(f.outside()).filePath(QStringLiteral("keep.txt")), f.inHandIn(QStringLiteral("週案.pdf")));
         }},
        {"link to nothing", OutputKind::Link,
         [](const OutputFolders& f) {
             return linked(QDir(f.outside()).filePath(QStringLiteral("new.txt")), f.inHandIn(QStringLiteral("週案.pdf")));
         }},
        {"FIFO", OutputKind::NotRegular,
         [](const OutputFolders& f) {
             const QString path = f.inHandIn(QStringLiteral("export.csv"));
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
             return path;
         }},
        {"device", OutputKind::NotRegular, nullDevice},
        {"socket", OutputKind::NotRegular, [](const OutputFolders& f) { return socketAt(f.inHandIn(QStringLiteral("s"))); }},
        {"folder", OutputKind::Folder,
         [](const OutputFolders& f) {
             QDir(f.handIn()).mkdir(QStringLiteral("export.csv"));
             return f.inHandIn(QStringLiteral("export.csv"));
         }},
        {"missing folder", OutputKind::NoFolder, [](const OutputFolders& f) { return f.inHandIn(QStringLiteral("no/such/x.csv")); }},
        {"data.xls itself", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("data.xls")); }},
        {"DATA.XLS on a FAT stick", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("DATA.XLS")); }},
        {"a kept year", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("data-2025.xls")); }},
        {"a year not kept yet", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("data-2030.xls")); }},
        {"nikki.xls", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("nikki.xls")); }},
        {"the journal", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral(".data.xls.recovery")); }},
        {"the lock", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral(".data.xls.corvelle-lock")); }},
        {"the note of a year switch", OutputKind::DiaryFile,
         [](const OutputFolders& f) { return f.inDiary(QStringLiteral(".data.xls.year-switch")); }},
        {"a spreadsheet's lock", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral(".~lock.data.xls#")); }},
        {"a copy in backup/", OutputKind::DiaryFile,
         [](const OutputFolders& f) { return f.inDiary(QStringLiteral("backup/data-2026-20260601.xls")); }},
        {"a new file in backup/", OutputKind::DiaryFile, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("backup/週案.pdf")); }},
        {"a linked folder reaching the diary", OutputKind::DiaryFile,
         [](const OutputFolders& f) { return linked(f.diary(), f.inHandIn(QStringLiteral("diary"))) + QStringLiteral("/data.xls"); }},
        {"a linked folder reaching backup/", OutputKind::DiaryFile,
         [](const OutputFolders& f) {
             return linked(f.inDiary(QStringLiteral("backup")), f.inHandIn(QStringLiteral("old"))) + QStringLiteral("/data-2026-20260601.xls");
         }},
        {"a new file", std::nullopt, [](const OutputFolders& f) { return f.inHandIn(QStringLiteral("週案.pdf")); }},
        {"an existing file", std::nullopt,
         [](const OutputFolders& f) {
             const QString path = f.inHandIn(QStringLiteral("週案.pdf"));
             OutputFolders::put(path, "last week's");
             return path;
         }},
        {"a new file beside the diary", std::nullopt, [](const OutputFolders& f) { return f.inDiary(QStringLiteral("時数-2026.csv")); }},
        {"a file named like the diary elsewhere", std::nullopt, [](const OutputFolders& f) { return f.inHandIn(QStringLiteral("data.xls")); }},
    };
    return targets;
}

// The row of outputTargets() of that name.
inline const OutputTarget& outputTarget(const QString& name)
{
    for (const OutputTarget& target : outputTargets())
        if (QString::fromUtf8(target.name) == name)
            return target;
    qFatal("no output target named %s", qPrintable(name));
}

} // namespace corvelle::test
