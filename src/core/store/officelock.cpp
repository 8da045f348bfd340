#include "core/store/officelock.h"

#include "core/platform/platform.h"
#include "core/store/safefile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QUrl>

namespace corvelle::store {

namespace {

const QString kProgram = QStringLiteral("Corvelle");
// A lock file is a line; anything much longer is not one.
constexpr qsizetype kMaxLockBytes = 64 * 1024;

// At start, the spreadsheet lock is written on another thread.
QMutex& ownLocksMutex()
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
    const QMutexLocker locker(&ownLocksMutex());
    return ownOfficeLocks().value(path);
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
    return platform::programRuns({QStringLiteral("soffice.bin"), QStringLiteral("soffice"), QStringLiteral("oosplash")});
}

} // namespace

void noteOwnOfficeLock(const QString& path, const QByteArray& bytes)
{
    const QMutexLocker locker(&ownLocksMutex());
    if (bytes.isEmpty())
        ownOfficeLocks().remove(path);
    else
        ownOfficeLocks().insert(path, bytes);
}

QByteArray readLockFile(const QString& path)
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

QByteArray ownOfficeLockContent(const QString& dataPath)
{
    OfficeLock lock;
    lock.name = kProgram + QStringLiteral(" - ") + platform::fullName();
    lock.host = platform::hostName();
    lock.user = platform::loginName();
    lock.date = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    lock.profile = QUrl::fromLocalFile(QDir(QFileInfo(dataPath).absolutePath()).absolutePath()).toString();
    return composeOfficeLock(lock);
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
    const QByteArray office = readLockFile(officePath);
    if (!office.isEmpty() && ownOfficeLock(officePath) != office) {
        const auto lock = parseOfficeLock(office);
        const QString here = platform::hostName();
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
        editor.user = ownerFileUser(readLockFile(ownerPath));
        editor.lockFile = ownerPath;
        return editor;
    }
    return std::nullopt;
}

} // namespace corvelle::store
