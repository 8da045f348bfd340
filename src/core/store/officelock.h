#pragma once

// The lock files spreadsheet programs leave beside a workbook they hold open: LibreOffice's
// ".~lock.data.xls#" (which Corvelle also writes while it holds the diary, so that such a
// program opens it read-only and says who has it), and the "~$data.xls" owner file of other
// programs. A live one refuses every store, since that program's next save would erase ours.

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvelle::store {

// The fields of LibreOffice's lock file, in its order: one line "name,user,host,date,profile;"
// where the name is the one set in the program's user data (often empty), the user the
// system's login name, the host the computer's name, the date "DD.MM.YYYY HH:MM" and the
// profile the URL of the program's user folder.
struct OfficeLock {
    QString name;
    QString user;
    QString host;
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

// Our own LibreOffice-style lock for `dataPath`, as this program would write it now.
QByteArray ownOfficeLockContent(const QString& dataPath);

// The lock file we wrote at `path` (empty: none any more), so that it is not taken for another
// program's.
void noteOwnOfficeLock(const QString& path, const QByteArray& bytes);

// A lock file's content: empty when there is none, "?" when it cannot be read (it still says
// someone has the workbook).
QByteArray readLockFile(const QString& path);

} // namespace corvelle::store
