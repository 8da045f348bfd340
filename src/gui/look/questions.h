#pragma once

// Asking the teacher, and telling what a fill did: the standard questions of the windows, and
// the notices of 時間割から and 前週をコピー shared by the week window and the 週案 view. Modal,
// like the messages of problems.h.

#include <QString>

class QWidget;

namespace corvelle::look {

// A yes-or-no question; いいえ is the default.
bool askYesNo(QWidget* parent, const QString& question);

// Leaving a window that shows changes not stored (Escape, キャンセル, the close box): 保存 stores
// them and closes, 破棄 closes without them, 戻る (and Escape) stays. `what` names the changes
// (「時間割」).
enum class LeaveChoice { Save, Discard, Stay };
LeaveChoice askLeaveChanged(QWidget* parent, const QString& what);

// What 時間割から and 前週をコピー tell when they filled no box.
void tellNothingFilled(QWidget* parent);
void tellNothingCopied(QWidget* parent, bool firstWeekOfYear);

} // namespace corvelle::look
