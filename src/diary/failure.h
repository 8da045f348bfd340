#pragma once

// Telling the teacher that a read or write of the diary failed: what the window was doing, what
// went wrong with data.xls, and what to do.

#include <QString>

#include <functional>

namespace corvelle::store {
class StoreError;
}

namespace corvelle::diary {

// What the window was doing when the workbook failed. Open is the day window's first load at
// start-up, after which the program ends.
enum class Action { Open, Load, Store, StoreAndLoad };

QString failureText(Action action, const store::StoreError& error);

// Runs one diary operation. A failure of the workbook is handed to `tell` as the teacher's
// message, and gives false; nothing else is caught.
bool attempt(Action action, const std::function<void()>& operation,
             const std::function<void(const QString& text)>& tell);

} // namespace corvelle::diary
