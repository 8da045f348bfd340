#include "core/store/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvelle::store {

namespace {

using Kind = OutputFileError::Kind;

[[noreturn]] void fail(Kind kind, int error, const QString& path, const char* what)
{
    throw OutputFileError(kind, error, path, std::string(what) + ": " + std::strerror(error));
}

Kind kindOfError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return Kind::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return Kind::Denied;
    case ENOENT:
    case ENOTDIR:
        return Kind::NoFolder;
    default:
        return Kind::Failed;
    }
}

void step(const OutputFaults& faults, SaveStep at, const QString& path, const char* what)
{
    if (faults.steps) {
        if (const int error = faults.steps(at))
            fail(kindOfError(error), error, path, what);
    }
}

QString canonicalFolder(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : real;
}

// The diary's own files in its folder, in any case (a stick formatted FAT takes DATA.XLS for
// data.xls): the workbooks, and beside them the hidden files of the program (the journal, the
// instance lock, the note of a year switch, a save's temporary file) and the lock files of
// spreadsheet programs.
bool isDiaryName(const QString& name)
{
    static const QString stem = QStringLiteral(R"((?:data(?:-\d{4})?|nikki)\.xls)");
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:%1|\.%1\..+|\.~lock\.%1#|~\$%1)$)").arg(stem),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

// Whether `name` in the (canonical) `folder` is one of the diary's files or lies in its backup/.
bool isDiaryFile(const QString& folder, const QString& name, const QString& diaryFolder)
{
    if (diaryFolder.isEmpty())
        return false;
    const QString diary = canonicalFolder(diaryFolder);
    if (folder == diary && isDiaryName(name))
        return true;
    const QString backup = canonicalFolder(QDir(diary).filePath(QStringLiteral("backup")));
    return folder == backup || folder.startsWith(backup + QLatin1Char('/'));
}

// The target, looked at without following its name.
struct Target {
    QByteArray folder; // canonical: a linked folder is reached once, as checked
    QByteArray name;
    struct stat old {};
    bool exists = false;
};

Target checkedTarget(const QString& path, const QString* diaryFolder)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        fail(Kind::Folder, EISDIR, path, "a folder was named");
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        fail(Kind::NoFolder, ENOENT, path, "finding the folder");
    if (diaryFolder && isDiaryFile(folder, name, *diaryFolder))
        fail(Kind::DiaryFile, EPERM, path, "one of the diary's own files");

    Target t;
    t.folder = QFile::encodeName(folder);
    t.name = QFile::encodeName(name);
    const QByteArray full = t.folder + '/' + t.name;
    t.exists = ::lstat(full.constData(), &t.old) == 0;
    if (!t.exists && errno != ENOENT)
        fail(kindOfError(errno), errno, path, "looking at the file");
    if (t.exists) {
        if (S_ISLNK(t.old.st_mode))
            fail(Kind::Link, ELOOP, path, "a symbolic link has the name");
        if (S_ISDIR(t.old.st_mode))
            fail(Kind::Folder, EISDIR, path, "a folder has the name");
        if (!S_ISREG(t.old.st_mode))
            fail(Kind::NotRegular, EINVAL, path, "not a regular file");
        // A writable folder lets anyone rename over a file: the file's own permission says
        // whether we may change it, and a file made read-only stays, also for root.
        if (::faccessat(AT_FDCWD, full.constData(), W_OK, AT_EACCESS) != 0)
            fail(Kind::Denied, errno, path, "no permission to write the file");
        if ((t.old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            fail(Kind::Denied, EACCES, path, "the file is read-only");
    }
    if (::faccessat(AT_FDCWD, t.folder.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        fail(Kind::Denied, errno, path, "no permission to write the folder");
    return t;
}

// The folder held open and the temporary file in it, removed unless it was renamed into place.
class Beside {
public:
    ~Beside()
    {
        if (file >= 0)
            ::close(file);
        if (!temporary.isEmpty())
            ::unlinkat(folder, temporary.constData(), 0);
        if (folder >= 0)
            ::close(folder);
    }
    int folder = -1;
    int file = -1;
    QByteArray temporary;
};

QByteArray temporaryName(const QByteArray& name)
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(8, '0');
    for (char& c : suffix)
        c = kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
    return '.' + name + '.' + suffix;
}

void write(const QString& path, const QByteArray& bytes, const QString* diaryFolder, std::optional<mode_t> mode,
           const OutputFaults& faults)
{
    step(faults, SaveStep::CheckTarget, path, "checking the file");
    const Target target = checkedTarget(path, diaryFolder);

    Beside beside;
    beside.folder = ::open(target.folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (beside.folder < 0)
        fail(kindOfError(errno), errno, path, "opening the folder");
    step(faults, SaveStep::CreateTemporary, path, "creating the new file");
    // Made private, or with the umask's permissions when nothing else is asked, and never
    // through a name someone put there meanwhile.
    const bool setMode = mode || target.exists;
    for (int attempt = 0; beside.file < 0; ++attempt) {
        const QByteArray name = temporaryName(target.name);
        beside.file = ::openat(beside.folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               setMode ? 0600 : 0666);
        if (beside.file >= 0)
            beside.temporary = name;
        else if (errno != EEXIST || attempt == 100)
            fail(kindOfError(errno), errno, path, "creating the new file");
    }
    if (setMode && ::fchmod(beside.file, mode ? *mode : target.old.st_mode & 07777) != 0)
        fail(kindOfError(errno), errno, path, "setting the permissions");
    if (target.exists && !mode && ::geteuid() == 0) {
        // Root replacing someone's file keeps its owner; failing here changes nothing.
        [[maybe_unused]] const int ignored = ::fchown(beside.file, target.old.st_uid, target.old.st_gid);
    }

    step(faults, SaveStep::Write, path, "writing the new file");
    qsizetype done = 0;
    while (done < bytes.size()) {
        qsizetype chunk = bytes.size() - done;
        if (faults.room) {
            if (done >= *faults.room)
                fail(Kind::DiskFull, ENOSPC, path, "writing the new file");
            chunk = std::min(chunk, *faults.room - done);
        }
        const ssize_t written = ::write(beside.file, bytes.constData() + done, static_cast<size_t>(chunk));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail(kindOfError(errno), errno, path, "writing the new file");
        if (written == 0)
            fail(Kind::Failed, EIO, path, "writing the new file");
        done += written;
    }

    step(faults, SaveStep::Sync, path, "flushing the new file to disk");
    if (::fsync(beside.file) != 0)
        fail(kindOfError(errno), errno, path, "flushing the new file to disk");
    const int file = beside.file;
    beside.file = -1;
    if (::close(file) != 0)
        fail(kindOfError(errno), errno, path, "closing the new file");

    // The name is replaced, whatever is there by now: a link put there meanwhile is replaced
    // itself, never followed.
    step(faults, SaveStep::Rename, path, "replacing the file");
    if (::renameat(beside.folder, beside.temporary.constData(), beside.folder, target.name.constData()) != 0)
        fail(errno == EISDIR ? Kind::Folder : kindOfError(errno), errno, path, "replacing the file");
    beside.temporary.clear();
    // Makes the rename durable; the file is in place either way, so a failure here is not told.
    ::fsync(beside.folder);
}

} // namespace

OutputFileError::OutputFileError(Kind kind, int error, QString path, const std::string& what)
    : std::runtime_error(what), m_kind(kind), m_error(error), m_path(std::move(path))
{
}

QString OutputFileError::message() const
{
    switch (m_kind) {
    case Kind::DiaryFile:
        return QStringLiteral("日記（data.xls）そのものか、日記のフォルダーにある日記のファイル（data-YYYY.xls、nikki.xls、"
                              "backup フォルダーの中のファイルなど）です。日記を守るため、ここには書き込みません。"
                              "別の名前か、別のフォルダーを選んでください。");
    case Kind::Link:
        return QStringLiteral("その名前はシンボリックリンク（ほかのファイルを指す名前）です。指す先のファイルを書き換えないよう、"
                              "何も書き込みませんでした。別の名前を選ぶか、リンクを消してからやり直してください。");
    case Kind::Folder:
        return QStringLiteral("同じ名前のフォルダーがあります。ファイルの名前を選んでください。");
    case Kind::NotRegular:
        return QStringLiteral("その名前はふつうのファイルではありません（名前付きパイプや装置など）。何も書き込みませんでした。"
                              "別の名前を選んでください。");
    case Kind::NoFolder:
        return QStringLiteral("保存先のフォルダーが見つかりません。フォルダーがあること（USB メモリーや共有フォルダーなら、"
                              "つながっていること）を確かめてください。");
    case Kind::Denied:
        return QStringLiteral("ファイルかフォルダーに書き込む許可がありません（読み取り専用です）。"
                              "書き込めるフォルダーを選ぶか、許可を確かめてください。");
    case Kind::DiskFull:
        return QStringLiteral("ディスクがいっぱいで、最後まで書き込めませんでした。前からあったファイルは元のままです。"
                              "ディスクの空きを作ってから、やり直してください。");
    case Kind::Failed:
        break;
    }
    return QStringLiteral("書き込みに失敗しました（%1）。前からあったファイルは元のままです。保存先を確かめて、やり直してください。")
        .arg(QString::fromLocal8Bit(std::strerror(m_error)));
}

void checkOutputFile(const QString& path, const QString& diaryFolder) { checkedTarget(path, &diaryFolder); }

void writeOutputFile(const QString& path, const QByteArray& bytes, const QString& diaryFolder, const OutputFaults& faults)
{
    write(path, bytes, &diaryFolder, std::nullopt, faults);
}

void writeOwnFile(const QString& path, const QByteArray& bytes, mode_t mode, const OutputFaults& faults)
{
    write(path, bytes, nullptr, mode, faults);
}

} // namespace corvelle::store
