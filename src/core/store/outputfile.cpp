#include "core/store/outputfile.h"

#include "core/platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace corvelle::store {

namespace {

using Kind = OutputFileError::Kind;
using platform::FileStatus;

[[noreturn]] void fail(Kind kind, int error, const QString& path, const char* what)
{
    throw OutputFileError(kind, error, path, std::string(what) + ": " + platform::errorText(error).toStdString());
}

Kind kindOfError(int error)
{
    switch (error) {
    case ENOSPC:
    case platform::kQuotaExceeded:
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
    QString folder; // canonical: a linked folder is reached once, as checked
    QString name;
    FileStatus old;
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
    t.folder = folder;
    t.name = name;
    const QString full = t.folder + QLatin1Char('/') + t.name;
    t.old = platform::status(full, platform::Follow::NotLinks);
    if (t.old.error != 0)
        fail(kindOfError(t.old.error), t.old.error, path, "looking at the file");
    if (t.old.exists()) {
        if (t.old.type == FileStatus::Type::Link)
            fail(Kind::Link, ELOOP, path, "a symbolic link has the name");
        if (t.old.type == FileStatus::Type::Folder)
            fail(Kind::Folder, EISDIR, path, "a folder has the name");
        if (t.old.type != FileStatus::Type::Regular)
            fail(Kind::NotRegular, EINVAL, path, "not a regular file");
        // A writable folder lets anyone rename over a file: the file's own permission says
        // whether we may change it, and a file made read-only stays, also for root.
        if (const int error = platform::mayWriteFile(full))
            fail(Kind::Denied, error, path, "no permission to write the file");
        if ((t.old.permissions & 0222) == 0)
            fail(Kind::Denied, EACCES, path, "the file is read-only");
    }
    if (const int error = platform::mayWriteFolder(t.folder))
        fail(Kind::Denied, error, path, "no permission to write the folder");
    return t;
}

// The temporary file in the folder held open, closed and removed unless it was renamed into place.
struct Beside {
    ~Beside()
    {
        if (file.isOpen())
            file.close();
        if (!temporary.isEmpty())
            folder.remove(temporary);
    }
    platform::Folder folder;
    platform::File file;
    QString temporary;
};

void write(const QString& path, const QByteArray& bytes, const QString* diaryFolder, std::optional<unsigned> mode,
           const OutputFaults& faults)
{
    step(faults, SaveStep::CheckTarget, path, "checking the file");
    const Target target = checkedTarget(path, diaryFolder);

    Beside beside;
    int error = 0;
    beside.folder = platform::Folder::open(target.folder, error);
    if (error != 0)
        fail(kindOfError(error), error, path, "opening the folder");
    step(faults, SaveStep::CreateTemporary, path, "creating the new file");
    // Made private, or with the umask's permissions when nothing else is asked, and never
    // through a name someone put there meanwhile.
    const bool setMode = mode || target.old.exists();
    beside.file = beside.folder.createBeside(target.name, 8, setMode ? 0600 : 0666, beside.temporary, error);
    if (error != 0)
        fail(kindOfError(error), error, path, "creating the new file");
    if (setMode) {
        if (const int e = beside.file.setPermissions(mode ? *mode : target.old.permissions))
            fail(kindOfError(e), e, path, "setting the permissions");
    }
    if (target.old.exists() && !mode)
        beside.file.keepOwner(target.old); // root replacing someone's file

    step(faults, SaveStep::Write, path, "writing the new file");
    qsizetype done = 0;
    while (done < bytes.size()) {
        qsizetype chunk = bytes.size() - done;
        if (faults.room) {
            if (done >= *faults.room)
                fail(Kind::DiskFull, ENOSPC, path, "writing the new file");
            chunk = std::min(chunk, *faults.room - done);
        }
        qsizetype written = 0;
        if (const int e = beside.file.write(bytes.constData() + done, chunk, written))
            fail(kindOfError(e), e, path, "writing the new file");
        if (written == 0)
            fail(Kind::Failed, EIO, path, "writing the new file");
        done += written;
    }

    step(faults, SaveStep::Sync, path, "flushing the new file to disk");
    if (const int e = beside.file.sync())
        fail(kindOfError(e), e, path, "flushing the new file to disk");
    if (const int e = beside.file.close())
        fail(kindOfError(e), e, path, "closing the new file");

    // The name is replaced, whatever is there by now: a link put there meanwhile is replaced
    // itself, never followed.
    step(faults, SaveStep::Rename, path, "replacing the file");
    if (const int e = beside.folder.replace(beside.temporary, target.name))
        fail(e == EISDIR ? Kind::Folder : kindOfError(e), e, path, "replacing the file");
    beside.temporary.clear();
    // Makes the rename durable; the file is in place either way, so a failure here is not told.
    beside.folder.sync();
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
        .arg(platform::errorText(m_error));
}

void checkOutputFile(const QString& path, const QString& diaryFolder) { checkedTarget(path, &diaryFolder); }

void writeOutputFile(const QString& path, const QByteArray& bytes, const QString& diaryFolder, const OutputFaults& faults)
{
    write(path, bytes, &diaryFolder, std::nullopt, faults);
}

void writeOwnFile(const QString& path, const QByteArray& bytes, unsigned mode, const OutputFaults& faults)
{
    write(path, bytes, nullptr, mode, faults);
}

} // namespace corvelle::store
