#pragma once

// Who else has data.xls open.
//
// One Corvelle per folder: DiaryLock holds a lock file beside data.xls for the program's life
// (platform::InstanceLock; a lock left by a Corvelle that died is taken over, and so is one
// without a readable line that no live process holds). While it is held, Corvelle also keeps a
// LibreOffice-style lock file ".~lock.data.xls#", so that a spreadsheet program opening the
// diary opens it read-only and says who has it.
//
// Spreadsheet programs: before every store, the lock files they leave beside a workbook they
// hold open are looked at (officelock.h). A live one refuses the store, since that program's
// next save would erase ours.

#include "core/store/officelock.h"
#include "core/store/temporaries.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace corvelle::platform {
class InstanceLock;
}

namespace corvelle::store {

// The program foreignEditor() finds, as the StoreError (kind InUse) that refuses a store.
// Nothing if nobody else has it.
void refuseIfHeldByAnother(const QString& dataPath);

// Waits until the LibreOffice-style lock that the DiaryLock held on `dataPath` writes beside
// the start (DiaryLock::OfficeLockWrite::Beside) is written: before anything writes or renames
// data.xls. At once when there is none to wait for.
void settleOfficeLock(const QString& dataPath);

// The program's hold on one folder's data.xls.
class DiaryLock {
public:
    // Takes the lock on `folder`/data.xls, writes the LibreOffice-style lock and removes the
    // temporary files a save cut short left behind, in the folder and beside the target of a
    // workbook that is a link (only we can be saving now). Throws StoreError: kind InUse when
    // another Corvelle holds the folder, or its lock cannot be judged (another computer's, not
    // a file; the message names the lock file and what to do); DiskFull, or WriteFailed with the reason, when the
    // lock cannot be made in a folder that can be written (no Corvelle may then start on it).
    // Only a folder that cannot be written at all (read-only) gives a DiaryLock that holds
    // nothing: nothing can be stored there either.
    //
    // `fault`, for tests, makes the lock file fail to be made with the error number it gives.
    //
    // The LibreOffice-style lock is written before acquire returns (Now), or, at the program's
    // start, on another thread while the start goes on (Beside): two syncs of the disk that
    // the teacher need not wait for. Every store of data.xls waits for it first
    // (refuseIfHeldByAnother), as does all else that looks at it.
    enum class OfficeLockWrite { Now, Beside };
    static std::unique_ptr<DiaryLock> acquire(const QString& folder, const std::function<int()>& fault = {},
                                              OfficeLockWrite write = OfficeLockWrite::Now);
    ~DiaryLock();
    DiaryLock(const DiaryLock&) = delete;
    DiaryLock& operator=(const DiaryLock&) = delete;

    bool held() const;
    // Waits until the LibreOffice-style lock begun Beside is written (or given up, see
    // writeOfficeLock). At once when there is none to wait for.
    void settleOfficeLock();
    // Writes our LibreOffice-style lock again where none is there: a spreadsheet program that
    // had the diary open at our start has closed it, or the file went. From then on such a
    // program opens the diary read-only. Done before every store of data.xls; gives whether
    // our lock is in place.
    bool reclaimOfficeLock();
    // Temporary files removed at acquire.
    int removedTemporaries() const { return m_removed; }
    // On SIGTERM, SIGHUP and SIGINT the lock files are removed before the program ends. For
    // the program's one lock; tests leave it.
    void removeOnTerminationSignals();

private:
    DiaryLock() = default;
    void writeOfficeLock();
    void removeOfficeLock();

    QString m_dataPath;
    std::unique_ptr<platform::InstanceLock> m_lock;
    QByteArray m_officeLock; // what we wrote; empty if we wrote nothing
    std::atomic<int> m_officeLockOurs{0}; // the same for the signal handler: 1 while it is there
    std::future<void> m_officeLockWriting; // the write begun Beside, until settled
    int m_removed = 0;
};

// Whether anything can be written in `folder` (false for a read-only file system or folder).
bool folderWritable(const QString& folder);

} // namespace corvelle::store
