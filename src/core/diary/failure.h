#pragma once

// What failed when a read or write of the diary failed: what was being done, and what went wrong
// with data.xls. What the teacher is told to do about it is the windows' to say (gui/look/problems.h).

#include <QString>

namespace corvelle::store {
class StoreError;
}

namespace corvelle::diary {

// What was being done when the workbook failed. Open is the first load of the day at start-up,
// after which the program ends.
enum class Action { Open, Load, Store, StoreAndLoad };

// A failure in words: the headline ("日記のデータを保存できませんでした。"), the workbook's own
// message, and, when it needs saying, that nothing was written to data.xls.
struct Failure {
    QString headline;
    QString cause;
    QString nothingWritten; // empty, or a sentence
};

Failure failureOf(Action action, const store::StoreError& error);

// The headline and the workbook's message, each a paragraph, then the note on data.xls.
QString failureText(Action action, const store::StoreError& error);

} // namespace corvelle::diary
