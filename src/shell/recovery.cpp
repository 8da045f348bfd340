#include "shell/recovery.h"

#include "diary/failure.h"
#include "look/problems.h"
#include "store/diarybook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace corvelle::shell {

namespace {

constexpr int kListedEntries = 15;
constexpr int kTextStart = 24;

QString listOf(const QList<diary::JournalEntry>& entries)
{
    QStringList lines;
    for (qsizetype i = 0; i < entries.size() && i < kListedEntries; ++i) {
        const diary::JournalEntry& entry = entries[i];
        QString start = entry.text.simplified();
        if (start.size() > kTextStart)
            start = start.left(kTextStart) + QStringLiteral("…");
        lines << QStringLiteral("・%1：%2").arg(diary::placeOf(entry), start);
    }
    if (entries.size() > kListedEntries)
        lines << QStringLiteral("ほか %1 件").arg(entries.size() - kListedEntries);
    return lines.join(QLatin1Char('\n'));
}

// Keeps the entries in backup/, or at least keeps the journal file itself under a visible name
// beside data.xls; says where, in a sentence for the teacher.
QString keepSomewhere(const QString& folder, const QString& journal, const QList<diary::JournalEntry>& entries)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString copy = diary::keepRecoveryCopy(folder, entries, now);
    if (!copy.isEmpty()) {
        QFile::remove(journal);
        return QStringLiteral("内容は %1 に残しました。").arg(QDir::toNativeSeparators(copy));
    }
    const QString renamed = QDir(folder).filePath(QStringLiteral("recovery-%1.txt").arg(now.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    if (QFile::rename(journal, renamed))
        return QStringLiteral("backup フォルダーに書き込めなかったため、内容は %1 に残しました。").arg(QDir::toNativeSeparators(renamed));
    return QStringLiteral("内容を別のファイルに残せませんでした（%1）。").arg(QDir::toNativeSeparators(journal));
}

void dealWithLeftJournal(const diary::Diary& diary, const QString& journal, const RecoveryQuestion& ask, const RecoveryNotice& tell)
{
    if (!QFile::exists(journal))
        return;
    const diary::Journal::Contents left = diary::Journal::read(journal);
    if (left.entries.isEmpty()) {
        QFile::remove(journal); // every text in it had been stored, or nothing could be read
        return;
    }
    const QString folder = diary.store().folder();
    if (ask(left.entries) == RecoveryChoice::Discard) {
        keepSomewhere(folder, journal, left.entries);
        return;
    }
    diary::RestoreOutcome outcome;
    try {
        outcome = diary::restoreEntries(diary, left.entries);
    } catch (const store::StoreError& error) {
        tell(QStringLiteral("保存されていなかった入力を data.xls に戻せませんでした。\n\n%1\n\n%2")
                 .arg(error.message(), keepSomewhere(folder, journal, left.entries)));
        return;
    }
    const QList<diary::JournalEntry> notRestored = outcome.conflicts + outcome.outside;
    if (notRestored.isEmpty()) {
        QFile::remove(journal);
        return;
    }
    tell(QStringLiteral("次の欄は、日記の内容が前回読み込んだときから変わっていたため、上書きせずにそのままにしました。\n\n%1\n\n%2")
             .arg(listOf(notRestored), keepSomewhere(folder, journal, notRestored)));
}

} // namespace

RecoveryChoice askAboutUnsavedTexts(QWidget* parent, const QList<diary::JournalEntry>& entries)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Corvelle"),
                    QStringLiteral("前回 Corvelle が終了したとき、次の入力が data.xls に保存されていませんでした。\n\n%1\n\n"
                                   "「復元」を選ぶと、これらを日記に戻して保存します。"
                                   "「破棄」を選ぶと、日記には戻さず、内容を backup フォルダーに残します。")
                        .arg(listOf(entries)),
                    QMessageBox::NoButton, parent);
    QPushButton* restore = box.addButton(QStringLiteral("復元"), QMessageBox::AcceptRole);
    restore->setObjectName(QStringLiteral("restore"));
    QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discard"));
    box.setDefaultButton(restore);
    box.setEscapeButton(restore); // Escape never throws anything away
    box.exec();
    return box.clickedButton() == discard ? RecoveryChoice::Discard : RecoveryChoice::Restore;
}

void startRecoveryJournal(diary::Diary& diary, const RecoveryQuestion& ask, const RecoveryNotice& tell)
{
    const QString journal = diary::Journal::pathFor(diary.store());
    dealWithLeftJournal(diary, journal, ask, tell);
    auto session = std::make_shared<diary::Journal>(journal);
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, [session] { session->finish(); });
    diary.setJournal(std::move(session));
}

void startRecoveryJournal(diary::Diary& diary)
{
    startRecoveryJournal(
        diary, [](const QList<diary::JournalEntry>& entries) { return askAboutUnsavedTexts(nullptr, entries); },
        [](const QString& text) { look::reportProblem(nullptr, text); });
}

} // namespace corvelle::shell
