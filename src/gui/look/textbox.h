#pragma once

// The windows' text boxes. A box holds what one cell of data.xls holds; a paste or drop that
// would make its text longer is refused at once, with a message, and the box keeps what it had.
// (Laying out a megabyte of text would freeze the box for a minute, and the store would refuse
// it anyway.)
//
// Every way text comes in from outside (Ctrl+V, Shift+Insert, the context menu's 貼り付け, the
// middle button's X11 selection, a drop) reads the offered text exactly once and inserts only
// that plain text. The offer itself never reaches Qt's own insert: an X11 clipboard whose owner
// has gone offers no format at all, and Qt 6.4's text control then reads the first of no
// formats and crashes; an owner may also change its offer between two reads.
//
// Ctrl+Z takes back what came into the box (typing, a paste, an input method's commit), and
// Ctrl+Shift+Z and Ctrl+Y bring it again, whatever key scheme the desktop's theme gives Qt. A
// load (setPlainText) begins the history; a paste the box refuses leaves it as it was. One step
// of Ctrl+Z is one run of typing: a pause (kUndoPauseMs), a new line, a paste, a commit, a move
// of the caret or anything else that is not typing on where the last key left off ends it, and
// a paste is a step of its own.
//
// Tab (or Shift+Tab) into a box puts the caret at the end of its text, to type on there.
//
// A box also says when the teacher's typing has settled (textSettled): a short pause after the
// last change, or the focus leaving the box after a change. The windows keep the unsaved texts
// in the recovery journal then.

#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

namespace corvelle::look {

class CellTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CellTextBox(QWidget* parent = nullptr);

    // The characters a cell holds, counted as the store counts them.
    static int maxChars();
    // How long typing must pause before textSettled.
    static constexpr int kSettleMs = 400;
    // Typing that goes on after a pause this long begins a new step of Ctrl+Z.
    static constexpr qint64 kUndoPauseMs = 700;
    // The milliseconds the pause is measured in; tests replace it (nullptr: a monotonic clock).
    using Clock = qint64 (*)();
    static void setClock(Clock clock);

signals:
    void textSettled();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Where the last run of typing left the box: the time of its last key, the document's
    // history then, and the caret.
    struct Typing {
        qint64 at = 0;
        int undoSteps = -1;
        int position = -1;
    };
    bool typingGoesOn(qint64 now) const;

    QTimer m_settle;
    Typing m_typing;
};

// Calls `settled` whenever a box made by makeTextBox has settled (see CellTextBox).
void onTextSettled(QPlainTextEdit* box, QObject* context, const std::function<void()>& settled);

} // namespace corvelle::look
