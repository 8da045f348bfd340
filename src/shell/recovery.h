#pragma once

// The recovery journal at start-up (diary/journal.h). A journal beside data.xls means the
// previous run ended without storing what the teacher had typed last. The teacher sees what was
// not stored and chooses:
//   復元 (the default, Return): the texts go into the diary where it still holds what their
//        boxes had loaded, in one store, before the day window loads them; any other field is
//        a conflict, shown and kept in backup/, never overwritten;
//   破棄: the texts are kept once as backup/recovery-YYYYMMDD-HHMMSS.txt and the journal goes.
// Then this run's journal starts and is attached to the diary; a clean exit removes it.

#include "diary/diary.h"
#include "diary/journal.h"

#include <QList>

#include <functional>

class QWidget;

namespace corvelle::shell {

enum class RecoveryChoice { Restore, Discard };
using RecoveryQuestion = std::function<RecoveryChoice(const QList<diary::JournalEntry>& entries)>;
// Tells the teacher something in Japanese (the outcome of a restore).
using RecoveryNotice = std::function<void(const QString& text)>;

// Deals with a journal left by the previous run, then starts this run's journal on `diary` (and
// so on every window that gets a copy of it). Run under the diary's lock, before any window loads.
void startRecoveryJournal(diary::Diary& diary);
// The same, with the question and the notices given (tests).
void startRecoveryJournal(diary::Diary& diary, const RecoveryQuestion& ask, const RecoveryNotice& tell);

// The question at start: what was not stored, and 復元 or 破棄.
RecoveryChoice askAboutUnsavedTexts(QWidget* parent, const QList<diary::JournalEntry>& entries);

} // namespace corvelle::shell
