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
// load (setPlainText) begins the history; a paste the box refuses leaves it as it was.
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

signals:
    void textSettled();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer m_settle;
};

// Calls `settled` whenever a box made by makeTextBox has settled (see CellTextBox).
void onTextSettled(QPlainTextEdit* box, QObject* context, const std::function<void()>& settled);

} // namespace corvelle::look
