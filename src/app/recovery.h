#pragma once

// The recovery journal at start-up (core/diary/journal.h). A journal beside data.xls means the
// previous run ended without storing what the teacher had typed last. The teacher sees what was
// not stored (what each text changes in the stored one) and chooses:
//   復元 (the default, Return): the texts go into the diary where it still holds what their
//        boxes had loaded, in one store, before the day window loads them; any other field is
//        a conflict, shown and kept in backup/, never overwritten;
//   破棄: the texts are kept once as backup/recovery-YYYYMMDD-HHMMSS.txt and the journal goes.
// A journal with lines that cannot be read (a cut or changed record) is first kept whole as
// backup/recovery-YYYYMMDD-HHMMSS.journal, and the question says so; when nothing in it can be
// read, the teacher is told so instead of asked. Texts of another school year are named as such.
// Then this run's journal starts and is attached to the diary; a clean exit removes it.

#include "core/diary/diary.h"
#include "core/diary/journal.h"

#include <QList>

#include <functional>

class QWidget;

namespace corvelle::shell {

enum class RecoveryChoice { Restore, Discard };
// Asks the teacher the question's text (Japanese: what was not stored, and what 復元 and 破棄 do).
using RecoveryQuestion = std::function<RecoveryChoice(const QString& question)>;
// Tells the teacher something in Japanese (the outcome of a restore).
using RecoveryNotice = std::function<void(const QString& text)>;

// Deals with a journal left by the previous run, then starts this run's journal on `diary` (and
// so on every window that gets a copy of it). Run under the diary's lock, before any window loads.
void startRecoveryJournal(diary::Diary& diary);
// The same, with the question and the notices given (tests).
void startRecoveryJournal(diary::Diary& diary, const RecoveryQuestion& ask, const RecoveryNotice& tell);

// The question at start, with 復元 (the default, also for Escape) and 破棄.
RecoveryChoice askAboutUnsavedTexts(QWidget* parent, const QString& question);

} // namespace corvelle::shell
