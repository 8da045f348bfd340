#pragma once

// Who else has data.xls open.
//
// One Corvelle per folder: DiaryLock holds a lock file beside data.xls for the program's life
// (QLockFile; a lock left by a Corvelle that died is recognised by its process id and taken
// over). While it is held, Corvelle also keeps a LibreOffice-style lock file
// ".~lock.data.xls#", so that a spreadsheet program opening the diary opens it read-only and
// says who has it.
//
// Spreadsheet programs: before every store, the lock files they leave beside a workbook they
// hold open are looked at (LibreOffice's ".~lock.data.xls#", the "~$data.xls" owner file of
// other programs). A live one refuses the store, since that program's next save would erase
// ours.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace corvelle::store {

// The fields of LibreOffice's lock file, one line "name,host,user,date,profile;" where the
// name is the one set in the program's user data, the user the system's login name and the
// date "DD.MM.YYYY HH:MM".
struct OfficeLock {
    QString name;
    QString host;
    QString user;
    QString date;
    QString profile;
};
std::optional<OfficeLock> parseOfficeLock(const QByteArray& bytes);
QByteArray composeOfficeLock(const OfficeLock& lock);

// ".~lock.data.xls#" and "~$data.xls" beside `dataPath`.
QString officeLockPath(const QString& dataPath);
QString ownerFilePath(const QString& dataPath);

// The user name in an owner file: a length byte and that many 8-bit characters, and at offset
// 54 a 16-bit length and the name in UTF-16. Empty if neither is there.
QString ownerFileUser(const QByteArray& bytes);

// Another program that holds the workbook open, for the message.
struct ForeignEditor {
    QString program;  // "LibreOffice", "Corvelle", or a description of spreadsheet programs
    QString user;     // as that program names its user; may be empty
    QString host;     // may be empty
    QString since;    // may be empty
    QString lockFile; // the file that says so, for the teacher to remove if nobody has it open
};

// The program whose lock beside `dataPath` is alive, if any. Our own lock, a lock a Corvelle
// on this computer left behind, and a LibreOffice lock made on this computer while no
// LibreOffice runs on it are not alive.
std::optional<ForeignEditor> foreignEditor(const QString& dataPath);

// The same, as the StoreError (kind InUse) that refuses a store. Nothing if nobody else has it.
void refuseIfHeldByAnother(const QString& dataPath);

// The program's hold on one folder's data.xls.
class DiaryLock {
public:
    // Takes the lock on `folder`/data.xls, writes the LibreOffice-style lock and removes the
    // temporary files a save cut short left behind (only we can be saving now). Throws
    // StoreError (kind InUse) when another Corvelle holds the folder. A folder where no lock
    // can be made (read-only) gives a DiaryLock that holds nothing: nothing can be stored there
    // either.
    static std::unique_ptr<DiaryLock> acquire(const QString& folder);
    ~DiaryLock();
    DiaryLock(const DiaryLock&) = delete;
    DiaryLock& operator=(const DiaryLock&) = delete;

    bool held() const;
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
    std::unique_ptr<QLockFile> m_lock;
    QByteArray m_officeLock; // what we wrote; empty if we wrote nothing
    int m_removed = 0;
};

// The names of the temporary files a save makes beside `fileName` (".data.xls.XXXXXX").
bool isTemporaryOf(const QString& entry, const QString& fileName);
// Removes them from `folder`; gives how many. Only while nobody can be saving.
int removeTemporaries(const QString& folder);

} // namespace corvelle::store
