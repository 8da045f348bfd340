#include "core/store/lock.h"

#include "core/store/diarybook.h"
#include "core/store/outputfile.h"
#include "core/store/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace corvelle::store {

namespace {

const QString kDataName = QStringLiteral("data.xls");
const QString kProgram = QStringLiteral("Corvelle");
// A lock file is a line; anything much longer is not one.
constexpr qsizetype kMaxLockBytes = 64 * 1024;

QString quoted(const QString& path) { return QStringLiteral("「") + path + QStringLiteral("」"); }

// The two tables below: at start, the spreadsheet lock is written on another thread.
QMutex& tablesMutex()
{
    static QMutex mutex;
    return mutex;
}

// Lock files we wrote, by path, with their content: not someone else's.
QHash<QString, QByteArray>& ownOfficeLocks()
{
    static QHash<QString, QByteArray> locks;
    return locks;
}

QByteArray ownOfficeLock(const QString& path)
{
    const QMutexLocker locker(&tablesMutex());
    return ownOfficeLocks().value(path);
}

void setOwnOfficeLock(const QString& path, const QByteArray& bytes)
{
    const QMutexLocker locker(&tablesMutex());
    if (bytes.isEmpty())
        ownOfficeLocks().remove(path);
    else
        ownOfficeLocks().insert(path, bytes);
}

// The held locks, by the path of their data.xls: a store of that workbook takes ours back.
QHash<QString, DiaryLock*>& heldLocks()
{
    static QHash<QString, DiaryLock*> locks;
    return locks;
}

QString lockKey(const QString& dataPath) { return QDir::cleanPath(QFileInfo(dataPath).absoluteFilePath()); }

DiaryLock* heldLock(const QString& dataPath)
{
    const QMutexLocker locker(&tablesMutex());
    return heldLocks().value(lockKey(dataPath));
}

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
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), static_cast<size_t>(buffer.size()), &found) != 0 || !found)
        return {};
    return {found->pw_name ? QString::fromLocal8Bit(found->pw_name) : QString(),
            found->pw_gecos ? QString::fromLocal8Bit(found->pw_gecos) : QString()};
}

QString loginName()
{
    if (const QString login = userEntry().login; !login.isEmpty())
        return login;
    return QString::fromLocal8Bit(qgetenv("USER"));
}

QString fullName()
{
    const QString name = userEntry().gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return name.isEmpty() ? loginName() : name;
}

QString escapeField(const QString& field)
{
    QString out;
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Is a LibreOffice running on this computer? Its process is "soffice.bin" (started through
// "soffice" or "oosplash"). When the processes cannot be listed, it counts as running.
bool officeRunsHere()
{
    QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return true;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool sawAny = false;
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        sawAny = true;
        const QByteArray name = comm.readAll().trimmed();
        if (name == "soffice.bin" || name == "soffice" || name == "oosplash")
            return true;
    }
    return !sawAny;
}

QByteArray readSmall(const QString& path)
{
    try {
        return readRegularFile(path, kMaxLockBytes);
    } catch (const FileReadError& error) {
        if (error.kind() == FileReadError::Kind::Missing || error.kind() == FileReadError::Kind::LinkTargetMissing)
            return {};
        // A lock file we cannot read still says someone has the workbook.
        return QByteArray("?");
    }
}

const QRegularExpression& temporaryName()
{
    // ".data.xls.XXXXXX" (mkostemp's six letters and digits), also for a year's "data-2002.xls".
    static const QRegularExpression re(QStringLiteral(R"(^\.data(-\d{4})?\.xls\.[A-Za-z0-9]{6}$)"));
    return re;
}

const QRegularExpression& backupTemporaryName()
{
    static const QRegularExpression re(QStringLiteral(R"(^\.data(-\d{4})?-\d{8}\.xls\.[A-Za-z0-9]{6}$)"));
    return re;
}

int removeMatching(const QString& folder, const QRegularExpression& pattern)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        if (pattern.match(entry).hasMatch() && QFile::remove(dir.filePath(entry)))
            ++removed;
    }
    return removed;
}

// The paths removed on a termination signal, made before the handler may run.
struct SignalCleanup {
    QByteArray instanceLock;
    QByteArray officeLock;
    const std::atomic<int>* officeLockOurs; // whether the file there is ours to remove
};
SignalCleanup* g_cleanup = nullptr;
// Read in the signal handler, and written on another thread at start.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void removeLocksAndEnd(int sig)
{
    if (g_cleanup) {
        if (g_cleanup->officeLockOurs->load(std::memory_order_relaxed))
            ::unlink(g_cleanup->officeLock.constData());
        ::unlink(g_cleanup->instanceLock.constData());
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

} // namespace

std::optional<OfficeLock> parseOfficeLock(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QStringList fields;
    QString field;
    bool escaped = false;
    bool ended = false;
    for (const QChar c : text) {
        if (escaped) {
            field += c;
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char(',')) {
            fields.append(field);
            field.clear();
        } else if (c == QLatin1Char(';')) {
            ended = true;
            break;
        } else {
            field += c;
        }
    }
    fields.append(field);
    if (!ended || fields.size() < 4)
        return std::nullopt;
    OfficeLock lock;
    lock.name = fields.value(0);
    lock.user = fields.value(1);
    lock.host = fields.value(2);
    lock.date = fields.value(3);
    lock.profile = fields.value(4);
    return lock;
}

QByteArray composeOfficeLock(const OfficeLock& lock)
{
    return (escapeField(lock.name) + QLatin1Char(',') + escapeField(lock.user) + QLatin1Char(',') + escapeField(lock.host)
            + QLatin1Char(',') + escapeField(lock.date) + QLatin1Char(',') + escapeField(lock.profile) + QLatin1Char(';'))
        .toUtf8();
}

QString officeLockPath(const QString& dataPath)
{
    const QFileInfo info(dataPath);
    return info.dir().filePath(QStringLiteral(".~lock.") + info.fileName() + QLatin1Char('#'));
}

QString ownerFilePath(const QString& dataPath)
{
    const QFileInfo info(dataPath);
    return info.dir().filePath(QStringLiteral("~$") + info.fileName());
}

QString ownerFileUser(const QByteArray& bytes)
{
    if (bytes.size() >= 56) {
        const int length = static_cast<unsigned char>(bytes[54]) | (static_cast<unsigned char>(bytes[55]) << 8);
        if (length > 0 && 56 + 2 * length <= bytes.size()) {
            QString name;
            for (int i = 0; i < length; ++i)
                name += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[56 + 2 * i])
                                                    | (static_cast<unsigned char>(bytes[57 + 2 * i]) << 8)));
            return name.trimmed();
        }
    }
    if (!bytes.isEmpty()) {
        const int length = static_cast<unsigned char>(bytes[0]);
        if (length > 0 && length < 54 && 1 + length <= bytes.size())
            return QString::fromLocal8Bit(bytes.mid(1, length)).trimmed();
    }
    return {};
}

std::optional<ForeignEditor> foreignEditor(const QString& dataPath)
{
    const QString officePath = officeLockPath(dataPath);
    const QByteArray office = readSmall(officePath);
    if (!office.isEmpty() && ownOfficeLock(officePath) != office) {
        const auto lock = parseOfficeLock(office);
        const QString here = QSysInfo::machineHostName();
        bool alive = true;
        if (lock && lock->host == here) {
            // Made on this computer: a Corvelle's is ours or was left by one that died (a
            // running one holds the folder's lock), and LibreOffice's only lives with a running
            // LibreOffice. A lock from another computer cannot be checked: it counts.
            alive = lock->name.startsWith(kProgram) ? false : officeRunsHere();
        }
        if (alive) {
            ForeignEditor editor;
            editor.program = lock && lock->name.startsWith(kProgram) ? kProgram : QStringLiteral("LibreOffice");
            if (lock) {
                editor.user = !lock->name.isEmpty() ? lock->name : lock->user;
                editor.host = lock->host;
                editor.since = lock->date;
            }
            editor.lockFile = officePath;
            return editor;
        }
    }

    // The owner file holds no computer or process to check: while it is there, it counts.
    const QString ownerPath = ownerFilePath(dataPath);
    if (pathState(ownerPath) == PathState::Present) {
        ForeignEditor editor;
        editor.program = QStringLiteral("表計算ソフト（Excel など）");
        editor.user = ownerFileUser(readSmall(ownerPath));
        editor.lockFile = ownerPath;
        return editor;
    }
    return std::nullopt;
}

void settleOfficeLock(const QString& dataPath)
{
    if (DiaryLock* held = heldLock(dataPath))
        held->settleOfficeLock();
}

void refuseIfHeldByAnother(const QString& dataPath)
{
    // Our own spreadsheet lock is told from another program's only once it is written.
    settleOfficeLock(dataPath);
    const auto editor = foreignEditor(dataPath);
    if (!editor) {
        if (DiaryLock* held = heldLock(dataPath))
            held->reclaimOfficeLock();
        return;
    }
    QStringList who;
    who << (editor->user.isEmpty() ? QStringLiteral("利用者名は不明") : QStringLiteral("利用者：") + editor->user);
    if (!editor->host.isEmpty())
        who << QStringLiteral("コンピューター：") + editor->host;
    if (!editor->since.isEmpty())
        who << editor->since + QStringLiteral(" から");
    throw StoreError(StoreError::Kind::InUse,
                     QStringLiteral("日記のファイルは %2 で開かれています（%3）：%1"
                                    "いま保存すると、%2 が次に保存したときにこの内容が消えてしまうため、保存しませんでした。\n"
                                    "%2 で %4 を閉じてから、もう一度保存してください。"
                                    "%2 を使っていないのにこの表示が出るときは、同じフォルダーのファイル %5 を削除してください。")
                         .arg(QStringLiteral("\n") + quoted(dataPath) + QStringLiteral("\n"), editor->program, who.join(QStringLiteral("、")),
                              QFileInfo(dataPath).fileName(), quoted(QFileInfo(editor->lockFile).fileName())),
                     "the workbook is open in another program");
}

bool isTemporaryOf(const QString& entry, const QString& fileName)
{
    static const QRegularExpression suffix(QStringLiteral(R"(^[A-Za-z0-9]{6}$)"));
    const QString prefix = QLatin1Char('.') + fileName + QLatin1Char('.');
    return entry.startsWith(prefix) && suffix.match(entry.mid(prefix.size())).hasMatch();
}

int removeTemporaries(const QString& folder)
{
    int removed = removeMatching(folder, temporaryName())
                + removeMatching(QDir(folder).filePath(QStringLiteral("backup")), backupTemporaryName());
    // A save of a workbook that is a link writes its temporary file beside the link's target.
    static const QRegularExpression workbook(QStringLiteral(R"(^data(-\d{4})?\.xls$)"));
    const QDir dir(folder);
    const QString here = QDir(dir.canonicalPath()).absolutePath();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::System)) {
        const QFileInfo info(dir.filePath(entry));
        if (!info.isSymLink() || !workbook.match(entry).hasMatch())
            continue;
        const QFileInfo target(info.canonicalFilePath());
        if (target.filePath().isEmpty() || target.absolutePath() == here)
            continue;
        const QDir targetDir(target.absolutePath());
        for (const QString& name : targetDir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
            if (isTemporaryOf(name, target.fileName()) && QFile::remove(targetDir.filePath(name)))
                ++removed;
        }
    }
    return removed;
}

bool folderWritable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statvfs fs {};
    if (::statvfs(path.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return false;
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

namespace {

// Why a lock file cannot be made in a folder that can be written: the file system is full,
// or its reason is not known.
int whyNoLock(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && (fs.f_bavail == 0 || (fs.f_files > 0 && fs.f_favail == 0)))
        return ENOSPC;
    return 0;
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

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

// An instance lock that names no holder: empty (a Corvelle killed, or the power cut, between
// making the file and writing its line), cut short, or not a lock at all. A live QLockFile holds
// flock() on its file from before it writes until it is unlocked, so on a local file system a
// file nobody holds is stale.
struct UnnamedLock {
    enum class Verdict {
        LookAgain, // removed, or replaced by another meanwhile
        Writing,   // a live process holds it: its line is about to come
        Stuck,     // nobody holds it, but it may not be removed (another user's file)
        Unjudged,  // cannot be told; `reason` says why
    };
    Verdict verdict;
    QString reason; // for Unjudged, Japanese
};

UnnamedLock judgeUnnamedLock(const QString& path)
{
    using Verdict = UnnamedLock::Verdict;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
            return {Verdict::LookAgain, {}};
        case ELOOP:
            return {Verdict::Unjudged, QStringLiteral("ファイルではなく、リンクになっています")};
        case EACCES:
        case EPERM:
            return {Verdict::Unjudged, QStringLiteral("中身を読む権限がありません")};
        default:
            return {Verdict::Unjudged, QString::fromLocal8Bit(std::strerror(errno))};
        }
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat held {};
    struct statfs fs {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
        return {Verdict::Unjudged, QStringLiteral("ファイルではありません")};
    if (::fstatfs(fd, &fs) != 0 || onNetwork(fs))
        return {Verdict::Unjudged, QStringLiteral("中身が空か壊れていて、ネットワーク上のフォルダーのため、使っている Corvelle を確かめられません")};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return {Verdict::Writing, {}};
        return {Verdict::Unjudged, QStringLiteral("中身が空か壊れていて、使っている Corvelle を確かめられません")};
    }
    // Held by us now, so no other Corvelle removes it meanwhile; the name must still be this file.
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return {Verdict::LookAgain, {}};
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return {Verdict::Stuck, {}};
    return {Verdict::LookAgain, {}};
}

QString lockFileLine(const QString& lockPath) { return QStringLiteral("\n") + quoted(QDir::cleanPath(lockPath)) + QStringLiteral("\n"); }

[[noreturn]] void refuseStaleLock(const QString& lockPath)
{
    // Left by a Corvelle that ended, and not ours to remove (another user's file).
    throw StoreError(StoreError::Kind::InUse,
                     QStringLiteral("この日記のフォルダーに、終了した Corvelle のロックファイル %2 が残っていて、取り除けませんでした：%1"
                                    "ほかの利用者のファイルのため、Corvelle からは削除できません。"
                                    "この日記をほかに開いている人がいないことを確かめてから、このファイルを削除して、もう一度起動してください。")
                         .arg(lockFileLine(lockPath), quoted(QFileInfo(lockPath).fileName())),
                     "a stale lock that cannot be removed");
}

[[noreturn]] void refuseHeldLock(const QString& dataPath, const QString& lockPath, const QString& host, qint64 pid)
{
    const bool here = host.isEmpty() || host == QSysInfo::machineHostName();
    const QString who = QStringLiteral("（コンピューター：%1、プロセス番号：%2）").arg(host.isEmpty() ? QStringLiteral("不明") : host).arg(pid);
    const QString lockName = quoted(QFileInfo(lockPath).fileName());
    QString message = here ? QStringLiteral("この日記は、ほかの Corvelle がすでに開いています") : QStringLiteral("この日記は、ほかのコンピューターの Corvelle がすでに開いています");
    message += who + QStringLiteral("：\n") + quoted(dataPath) + QStringLiteral("\n二つの Corvelle で同じ日記を開くと、入力した内容が失われます。");
    if (here)
        message += QStringLiteral("すでに開いている Corvelle を使うか、それを終了してから、もう一度起動してください。"
                                  "Corvelle を終了してもこの表示が出るときは、同じフォルダーのファイル %1 を削除してから、もう一度起動してください。")
                       .arg(lockName);
    else
        message += QStringLiteral("そのコンピューターの Corvelle を終了してから、もう一度起動してください。"
                                  "そのコンピューターで Corvelle が動いていないとき（電源が切れたときなど）は、"
                                  "同じフォルダーのファイル %1 を削除してから、もう一度起動してください。")
                       .arg(lockName);
    throw StoreError(StoreError::Kind::InUse, message, "another Corvelle holds the diary");
}

[[noreturn]] void refuseUnjudgedLock(const QString& lockPath, const QString& reason)
{
    throw StoreError(StoreError::Kind::InUse,
                     QStringLiteral("この日記を開いていることを示すファイルから、ほかの Corvelle が開いているかどうかを確かめられませんでした（%2）：%1"
                                    "二つの Corvelle で同じ日記を開くと、入力した内容が失われます。"
                                    "ほかのコンピューターなどでこの日記を開いている Corvelle があれば、それを終了してから、もう一度起動してください。"
                                    "どこでも開いていないときは、このファイルを削除してから、もう一度起動してください。")
                         .arg(lockFileLine(lockPath), reason),
                     "a lock that cannot be judged");
}

} // namespace

std::unique_ptr<DiaryLock> DiaryLock::acquire(const QString& folder, const std::function<int()>& fault, OfficeLockWrite write)
{
    std::unique_ptr<DiaryLock> self(new DiaryLock);
    self->m_dataPath = QDir::cleanPath(QDir(folder).filePath(kDataName));
    // Named after the folder's data.xls and kept apart from it, so that it stays while the
    // program renames workbooks in the folder.
    const QString lockPath = QDir(folder).filePath(QStringLiteral(".data.xls.corvelle-lock"));
    self->m_lock = std::make_unique<QLockFile>(lockPath);
    // A Corvelle may run for days: only a holder that no longer runs makes a lock stale.
    self->m_lock->setStaleLockTime(0);
    // A test's failure stands for the making of the file; as with the system, a lock file that
    // is there already is told first.
    const int injected = fault && !QFileInfo::exists(lockPath) ? fault() : 0;
    // A lock whose line is being written has it within microseconds; one still without it after
    // this many looks, 10 ms apart, cannot be judged.
    constexpr int kLooks = 20;
    for (int look = 1; injected == 0 && !self->m_lock->tryLock(0); ++look) {
        if (self->m_lock->error() != QLockFile::LockFailedError)
            break;
        qint64 pid = 0;
        QString host;
        QString app;
        if (self->m_lock->getLockInfo(&pid, &host, &app)) {
            // QLockFile takes over a lock whose process on this computer no longer runs: one
            // still here could not be removed.
            if (host == QSysInfo::machineHostName() && processGone(pid))
                refuseStaleLock(lockPath);
            refuseHeldLock(self->m_dataPath, lockPath, host, pid);
        }
        const UnnamedLock unnamed = judgeUnnamedLock(lockPath);
        switch (unnamed.verdict) {
        case UnnamedLock::Verdict::LookAgain:
            break;
        case UnnamedLock::Verdict::Writing:
            ::usleep(10000);
            break;
        case UnnamedLock::Verdict::Stuck:
            refuseStaleLock(lockPath);
        case UnnamedLock::Verdict::Unjudged:
            refuseUnjudgedLock(lockPath, unnamed.reason);
        }
        if (look == kLooks)
            refuseUnjudgedLock(lockPath, QStringLiteral("中身が空か壊れていて、ほかのプログラムが使っています"));
    }
    if (injected != 0 || !self->m_lock->isLocked()) {
        if (!folderWritable(folder)) {
            // A folder that cannot be written at all: nothing can be stored here either, and
            // every store says so.
            self->m_lock.reset();
            return self;
        }
        // Anything else (a full disk, an I/O error) would let a second Corvelle start beside
        // this one: nobody starts until the lock can be made.
        const int reason = injected != 0 ? injected : whyNoLock(folder);
        const QString where = lockFileLine(lockPath);
        if (reason == ENOSPC || reason == EDQUOT)
            throw StoreError(StoreError::Kind::DiskFull,
                             QStringLiteral("ディスクに空きがないため、この日記を開いていることを示すファイルを作れませんでした：%1"
                                            "このままでは、ほかの Corvelle が同じ日記を開いて、入力した内容が失われるおそれがあります。"
                                            "不要なファイルを削除してディスクに空きを作ってから、もう一度起動してください。日記のファイルには何も書き込んでいません。")
                                 .arg(where),
                             "no space for the folder's lock");
        throw StoreError(StoreError::Kind::WriteFailed,
                         QStringLiteral("この日記を開いていることを示すファイルを作れませんでした（%2）：%1"
                                        "このままでは、ほかの Corvelle が同じ日記を開いて、入力した内容が失われるおそれがあります。"
                                        "フォルダーに書き込めるか、ディスクに問題がないか確かめてから、もう一度起動してください。日記のファイルには何も書き込んでいません。")
                             .arg(where, reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : QStringLiteral("原因は不明です")),
                         "the folder's lock cannot be made");
    }
    {
        const QMutexLocker locker(&tablesMutex());
        heldLocks().insert(lockKey(self->m_dataPath), self.get());
    }
    self->m_removed = removeTemporaries(folder);
    if (write == OfficeLockWrite::Beside)
        self->m_officeLockWriting = std::async(std::launch::async, [lock = self.get()] { lock->writeOfficeLock(); });
    else
        self->writeOfficeLock();
    return self;
}

DiaryLock::~DiaryLock()
{
    settleOfficeLock();
    {
        const QMutexLocker locker(&tablesMutex());
        if (heldLocks().value(lockKey(m_dataPath)) == this)
            heldLocks().remove(lockKey(m_dataPath));
    }
    removeOfficeLock();
    if (g_cleanup && m_lock && g_cleanup->instanceLock == QFile::encodeName(m_lock->fileName())) {
        for (const int sig : {SIGTERM, SIGHUP, SIGINT})
            std::signal(sig, SIG_DFL);
        delete g_cleanup;
        g_cleanup = nullptr;
    }
}

bool DiaryLock::held() const { return m_lock && m_lock->isLocked(); }

void DiaryLock::settleOfficeLock()
{
    if (m_officeLockWriting.valid())
        m_officeLockWriting.get();
}

bool DiaryLock::reclaimOfficeLock()
{
    if (!held())
        return false;
    settleOfficeLock();
    const QString path = officeLockPath(m_dataPath);
    if (!m_officeLock.isEmpty() && readSmall(path) == m_officeLock)
        return true;
    setOwnOfficeLock(path, {});
    m_officeLock.clear();
    m_officeLockOurs.store(0);
    writeOfficeLock();
    return !m_officeLock.isEmpty();
}

void DiaryLock::writeOfficeLock()
{
    const QString path = officeLockPath(m_dataPath);
    // A live spreadsheet program's lock stays: the stores refuse while it is there.
    if (const auto editor = foreignEditor(m_dataPath); editor && editor->lockFile == path)
        return;
    OfficeLock lock;
    lock.name = kProgram + QStringLiteral(" - ") + fullName();
    lock.host = QSysInfo::machineHostName();
    lock.user = loginName();
    lock.date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    lock.profile = QUrl::fromLocalFile(QDir(QFileInfo(m_dataPath).absolutePath()).absolutePath()).toString();
    const QByteArray bytes = composeOfficeLock(lock);
    // Never through a link or into a FIFO or device at its name; readable by the spreadsheet
    // programs of others who open the diary's folder.
    try {
        writeOwnFile(path, bytes, 0644);
    } catch (const OutputFileError&) {
        return; // a courtesy to other programs; the diary works without it
    }
    m_officeLock = bytes;
    setOwnOfficeLock(path, bytes);
    m_officeLockOurs.store(1);
}

void DiaryLock::removeOfficeLock()
{
    settleOfficeLock();
    if (m_officeLock.isEmpty())
        return;
    const QString path = officeLockPath(m_dataPath);
    // Someone who chose to edit anyway wrote their own lock over ours: theirs stays.
    if (readSmall(path) == m_officeLock)
        QFile::remove(path);
    m_officeLockOurs.store(0);
    setOwnOfficeLock(path, {});
    m_officeLock.clear();
}

void DiaryLock::removeOnTerminationSignals()
{
    if (!held())
        return;
    delete g_cleanup;
    g_cleanup = new SignalCleanup{QFile::encodeName(m_lock->fileName()), QFile::encodeName(officeLockPath(m_dataPath)),
                                  &m_officeLockOurs};
    struct sigaction action {};
    action.sa_handler = removeLocksAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace corvelle::store
