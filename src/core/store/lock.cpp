#include "core/store/lock.h"

#include "core/platform/platform.h"
#include "core/store/diarybook.h"
#include "core/store/outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <cerrno>

namespace corvelle::store {

namespace {

using platform::InstanceLock;

const QString kDataName = QStringLiteral("data.xls");

QString quoted(const QString& path) { return QStringLiteral("「") + path + QStringLiteral("」"); }

// At start, the spreadsheet lock is written on another thread.
QMutex& tablesMutex()
{
    static QMutex mutex;
    return mutex;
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

} // namespace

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

bool folderWritable(const QString& folder) { return platform::folderWritable(folder); }

namespace {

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
    const bool here = host.isEmpty() || host == platform::hostName();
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

// Why a lock that names nobody cannot be judged, for the refusal.
QString unjudgedReason(const InstanceLock::Attempt& attempt)
{
    switch (attempt.why) {
    case InstanceLock::Why::NotAFile:
        return QStringLiteral("ファイルではありません");
    case InstanceLock::Why::Link:
        return QStringLiteral("ファイルではなく、リンクになっています");
    case InstanceLock::Why::Denied:
        return QStringLiteral("中身を読む権限がありません");
    case InstanceLock::Why::NotWritable:
        return QStringLiteral("ファイルに書き込む権限がありません");
    case InstanceLock::Why::OnNetwork:
        return QStringLiteral("中身が空か壊れていて、ネットワーク上のフォルダーのため、使っている Corvelle を確かめられません");
    case InstanceLock::Why::Broken:
        return QStringLiteral("中身が空か壊れていて、使っている Corvelle を確かめられません");
    case InstanceLock::Why::Busy:
        return QStringLiteral("中身が空か壊れていて、ほかのプログラムが使っています");
    case InstanceLock::Why::Other:
        break;
    }
    return platform::errorText(attempt.error);
}

} // namespace

std::unique_ptr<DiaryLock> DiaryLock::acquire(const QString& folder, const std::function<int()>& fault, OfficeLockWrite write)
{
    std::unique_ptr<DiaryLock> self(new DiaryLock);
    self->m_dataPath = QDir::cleanPath(QDir(folder).filePath(kDataName));
    // Named after the folder's data.xls and kept apart from it, so that it stays while the
    // program renames workbooks in the folder.
    const QString lockPath = QDir(folder).filePath(QStringLiteral(".data.xls.corvelle-lock"));
    self->m_lock = std::make_unique<InstanceLock>(lockPath);
    // A test's failure stands for the making of the file; as with the system, a lock file that
    // is there already is told first.
    const int injected = fault && !QFileInfo::exists(lockPath) ? fault() : 0;
    InstanceLock::Attempt attempt;
    if (injected == 0)
        attempt = self->m_lock->tryLock();
    switch (attempt.result) {
    case InstanceLock::Result::Locked:
    case InstanceLock::Result::Failed:
        break;
    case InstanceLock::Result::Held:
        refuseHeldLock(self->m_dataPath, lockPath, attempt.holder.host, attempt.holder.pid);
    case InstanceLock::Result::Stale:
        refuseStaleLock(lockPath);
    case InstanceLock::Result::Unjudged:
        refuseUnjudgedLock(lockPath, unjudgedReason(attempt));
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
        const int reason = injected != 0         ? injected
                           : attempt.error != 0  ? attempt.error
                           : platform::diskFull(folder) ? ENOSPC
                                                        : 0;
        const QString where = lockFileLine(lockPath);
        if (reason == ENOSPC || reason == platform::kQuotaExceeded)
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
                             .arg(where, reason != 0 ? platform::errorText(reason) : QStringLiteral("原因は不明です")),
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
    if (m_lock)
        platform::stopRemovingOnTermination(m_lock->fileName());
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
    if (!m_officeLock.isEmpty() && readLockFile(path) == m_officeLock)
        return true;
    noteOwnOfficeLock(path, {});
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
    const QByteArray bytes = ownOfficeLockContent(m_dataPath);
    // Never through a link or into a FIFO or device at its name; readable by the spreadsheet
    // programs of others who open the diary's folder.
    try {
        writeOwnFile(path, bytes, 0644);
    } catch (const OutputFileError&) {
        return; // a courtesy to other programs; the diary works without it
    }
    m_officeLock = bytes;
    noteOwnOfficeLock(path, bytes);
    m_officeLockOurs.store(1);
}

void DiaryLock::removeOfficeLock()
{
    settleOfficeLock();
    if (m_officeLock.isEmpty())
        return;
    const QString path = officeLockPath(m_dataPath);
    // Someone who chose to edit anyway wrote their own lock over ours: theirs stays.
    if (readLockFile(path) == m_officeLock)
        QFile::remove(path);
    m_officeLockOurs.store(0);
    noteOwnOfficeLock(path, {});
    m_officeLock.clear();
}

void DiaryLock::removeOnTerminationSignals()
{
    if (!held())
        return;
    platform::removeOnTermination(m_lock->fileName(), officeLockPath(m_dataPath), &m_officeLockOurs);
}

} // namespace corvelle::store
