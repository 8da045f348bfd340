#include "app/recovery.h"

#include "core/diary/failure.h"
#include "gui/look/problems.h"
#include "core/store/diarybook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace corvelle::shell {

namespace {

constexpr int kListedEntries = 15;

QString stampOf(const QDateTime& now) { return now.toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// One line for each entry: where it belongs (with its school year when that is not the diary's)
// and what it changes in the stored text.
QString listOf(const QList<diary::JournalEntry>& entries, const diary::SchoolYear& year)
{
    QStringList lines;
    for (qsizetype i = 0; i < entries.size() && i < kListedEntries; ++i) {
        const diary::JournalEntry& entry = entries[i];
        lines << QStringLiteral("・%1：%2").arg(diary::placeOf(entry, year), diary::changeOf(entry));
    }
    if (entries.size() > kListedEntries)
        lines << QStringLiteral("ほか %1 件").arg(entries.size() - kListedEntries);
    return lines.join(QLatin1Char('\n'));
}

// The journal as it was left, and what became of it.
struct LeftJournal {
    QString path;
    diary::Journal::Contents contents;
    QString keptWhole; // where the journal is kept whole, when part of it could not be read
    QDateTime now;

    // The journal goes once its texts are dealt with, unless lines of it could not be read and
    // it could not be kept elsewhere either.
    void remove() const
    {
        if (contents.damaged == 0 || !keptWhole.isEmpty())
            QFile::remove(path);
    }
};

// Keeps a journal that could not be read whole in backup/, or at least under a visible name
// beside data.xls; gives the sentence that tells the teacher where.
QString keepWhole(const QString& folder, LeftJournal& left)
{
    left.keptWhole = diary::keepDamagedJournal(folder, left.path, left.now);
    if (left.keptWhole.isEmpty()) {
        const QString renamed = QDir(folder).filePath(QStringLiteral("recovery-%1.journal").arg(stampOf(left.now)));
        if (QFile::rename(left.path, renamed))
            left.keptWhole = renamed;
    }
    if (left.keptWhole.isEmpty())
        return QStringLiteral("記録のファイル（%1）を別の場所に残せなかったため、そのままにしています。").arg(QDir::toNativeSeparators(left.path));
    return QStringLiteral("記録のファイルをそのまま %1 に残しました。テキストエディターで開くと、読める部分から入力を探せます。")
        .arg(QDir::toNativeSeparators(left.keptWhole));
}

// Keeps the entries in backup/, or at least keeps the journal file itself under a visible name
// beside data.xls; says where, in a sentence for the teacher.
QString keepSomewhere(const QString& folder, const LeftJournal& left, const QList<diary::JournalEntry>& entries)
{
    const QString copy = diary::keepRecoveryCopy(folder, entries, left.now);
    if (!copy.isEmpty()) {
        left.remove();
        return QStringLiteral("内容は %1 に残しました。").arg(QDir::toNativeSeparators(copy));
    }
    if (!left.keptWhole.isEmpty())
        return QStringLiteral("内容は %1 に残しています。").arg(QDir::toNativeSeparators(left.keptWhole));
    const QString renamed = QDir(folder).filePath(QStringLiteral("recovery-%1.txt").arg(stampOf(left.now)));
    if (QFile::rename(left.path, renamed))
        return QStringLiteral("backup フォルダーに書き込めなかったため、内容は %1 に残しました。").arg(QDir::toNativeSeparators(renamed));
    return QStringLiteral("内容を別のファイルに残せませんでした（%1）。").arg(QDir::toNativeSeparators(left.path));
}

QString questionText(const diary::Diary& diary, const QList<diary::JournalEntry>& entries, const QString& damage)
{
    const diary::SchoolYear& year = diary.year();
    QString text = QStringLiteral("前回 Corvelle が終了したとき、次の入力が %1 に保存されていませんでした。").arg(diary.store().fileName());
    if (std::any_of(entries.begin(), entries.end(), [](const diary::JournalEntry& e) { return !e.loaded.isEmpty(); }))
        text += QStringLiteral("【】の中は、保存されている内容から変わったところです。");
    text += QStringLiteral("\n\n") + listOf(entries, year);
    if (std::any_of(entries.begin(), entries.end(), [&](const diary::JournalEntry& e) { return !diary::belongsTo(e, year); }))
        text += QStringLiteral("\n\n年度の付いた欄は、この日記（%1）のものではないため、復元しても日記には戻りません（内容は backup フォルダーに残します）。")
                    .arg(year.caption());
    if (!damage.isEmpty())
        text += QStringLiteral("\n\n") + damage;
    return text + QStringLiteral("\n\n「復元」を選ぶと、これらを日記に戻して保存します。"
                                 "「破棄」を選ぶと、日記には戻さず、内容を backup フォルダーに残します。");
}

void dealWithLeftJournal(const diary::Diary& diary, const QString& journal, const RecoveryQuestion& ask, const RecoveryNotice& tell)
{
    if (!QFile::exists(journal))
        return;
    LeftJournal left{journal, diary::Journal::read(journal), {}, QDateTime::currentDateTime()};
    const QString folder = diary.store().folder();
    // Kept before anything else happens, so that whatever the teacher answers, no line of it is
    // lost without a word.
    const QString keptWhere = left.contents.damaged > 0 ? keepWhole(folder, left) : QString();
    const QList<diary::JournalEntry>& entries = left.contents.entries;
    if (entries.isEmpty()) {
        // Every text in it had been stored, or nothing could be read.
        if (left.contents.damaged > 0)
            tell(QStringLiteral("前回 Corvelle が終了したときに保存されていなかった入力の記録（%1 行）が壊れていて、読めませんでした。"
                                "日記には何も戻していません。\n\n%2")
                     .arg(left.contents.damaged)
                     .arg(keptWhere));
        left.remove();
        return;
    }
    const QString damage = left.contents.damaged == 0
        ? QString()
        : QStringLiteral("記録のうち %1 行は壊れていて読めなかったため、上の一覧に入っていません。").arg(left.contents.damaged) + keptWhere;
    if (ask(questionText(diary, entries, damage)) == RecoveryChoice::Discard) {
        keepSomewhere(folder, left, entries);
        return;
    }
    diary::RestoreOutcome outcome;
    try {
        outcome = diary::restoreEntries(diary, entries);
    } catch (const store::StoreError& error) {
        tell(QStringLiteral("保存されていなかった入力を %1 に戻せませんでした。\n\n%2\n\n%3")
                 .arg(diary.store().fileName(), error.message(), keepSomewhere(folder, left, entries)));
        return;
    }
    const diary::SchoolYear& year = diary.year();
    QList<diary::JournalEntry> otherYears;
    QList<diary::JournalEntry> noPlace;
    for (const diary::JournalEntry& entry : outcome.outside)
        (diary::belongsTo(entry, year) ? noPlace : otherYears).push_back(entry);
    QStringList parts;
    if (!outcome.conflicts.isEmpty())
        parts << QStringLiteral("次の欄は、日記の内容が前回読み込んだときから変わっていたため、上書きせずにそのままにしました。\n\n%1")
                     .arg(listOf(outcome.conflicts, year));
    if (!otherYears.isEmpty())
        parts << QStringLiteral("次の欄は、この日記（%1）ではなく、ほかの年度の日付のものです。日記には戻していません。"
                                "その年度の日記に切り替えて、残した内容から書き写してください。\n\n%2")
                     .arg(year.caption(), listOf(otherYears, year));
    if (!noPlace.isEmpty())
        parts << QStringLiteral("次の欄は、日記に入る場所がないため、戻していません。\n\n%1").arg(listOf(noPlace, year));
    if (parts.isEmpty()) {
        left.remove();
        return;
    }
    parts << keepSomewhere(folder, left, outcome.conflicts + outcome.outside);
    tell(parts.join(QStringLiteral("\n\n")));
}

} // namespace

RecoveryChoice askAboutUnsavedTexts(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Corvelle"), question, QMessageBox::NoButton, parent);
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
        diary, [](const QString& question) { return askAboutUnsavedTexts(nullptr, question); },
        [](const QString& text) { look::reportProblem(nullptr, text); });
}

} // namespace corvelle::shell
