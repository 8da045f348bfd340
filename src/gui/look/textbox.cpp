#include "gui/look/textbox.h"

#include "gui/look/problems.h"
#include "core/diary/entries.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace corvelle::look {

CellTextBox::CellTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &CellTextBox::textSettled);
    connect(this, &QPlainTextEdit::textChanged, &m_settle, qOverload<>(&QTimer::start));
}

int CellTextBox::maxChars() { return diary::kMaxFieldChars; }

bool CellTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !isReadOnly() && source->hasText();
}

void CellTextBox::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    // Read once: every later read of a foreign offer asks its owner again.
    const QString text = source->text();
    if (text.isEmpty())
        return; // nothing offered (no owner, an owner without text, or one that went away)
    // The text after the paste: what stays of the box, plus what comes in place of the
    // selection. Counted before anything is laid out.
    const qsizetype kept = document()->characterCount() - 1 - (textCursor().selectionEnd() - textCursor().selectionStart());
    // Line ends come in as CR LF from some programs; the box keeps one character for each.
    const qsizetype incoming = text.size() - text.count(QStringLiteral("\r\n"));
    if (kept + incoming > maxChars()) {
        reportProblem(this, QStringLiteral("貼り付けようとした文章が長すぎます（%1 文字）。1つの欄に入るのは %2 文字までです。\n"
                                           "貼り付けはしませんでした。欄の内容は貼り付ける前のままです。"
                                           "文章を短くしてから、もう一度貼り付けてください。")
                                .arg(incoming)
                                .arg(maxChars()));
        return;
    }
    // Qt inserts from an offer of our own that holds exactly the text read above, as a step of
    // Ctrl+Z of its own.
    QMimeData plain;
    plain.setText(text);
    QTextCursor step = textCursor();
    step.beginEditBlock();
    QPlainTextEdit::insertFromMimeData(&plain);
    step.endEditBlock();
    m_typing = {};
}

namespace {

enum class History { None, Undo, Redo };

CellTextBox::Clock& clockInUse()
{
    static CellTextBox::Clock clock = nullptr;
    return clock;
}

qint64 now()
{
    if (const CellTextBox::Clock clock = clockInUse())
        return clock();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

// A key that puts text into the box, as opposed to one that moves, deletes or commands.
bool typesText(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)
        return true;
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint();
}

History historyKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && event.key() == Qt::Key_Z)
        return History::Undo;
    if ((modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event.key() == Qt::Key_Z)
        || (modifiers == Qt::ControlModifier && event.key() == Qt::Key_Y))
        return History::Redo;
    return History::None;
}

} // namespace

bool CellTextBox::event(QEvent* event)
{
    // The box takes its history keys before any shortcut of the window does.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()
        && historyKey(static_cast<const QKeyEvent&>(*event)) != History::None) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CellTextBox::setClock(Clock clock) { clockInUse() = clock; }

bool CellTextBox::typingGoesOn(qint64 time) const
{
    const QTextCursor caret = textCursor();
    return time - m_typing.at < kUndoPauseMs && m_typing.undoSteps == document()->availableUndoSteps()
           && document()->availableRedoSteps() == 0 && !caret.hasSelection() && caret.position() == m_typing.position;
}

void CellTextBox::keyPressEvent(QKeyEvent* event)
{
    const History key = isReadOnly() ? History::None : historyKey(*event);
    if (key == History::None && !isReadOnly() && typesText(*event)) {
        // Qt's history would join every run of typing with the one before it, across pauses
        // and after a paste: each key is put in a step of its own, which the next key joins
        // while the teacher goes on typing.
        const qint64 time = now();
        QTextCursor step = textCursor();
        if (typingGoesOn(time))
            step.joinPreviousEditBlock();
        else
            step.beginEditBlock();
        QPlainTextEdit::keyPressEvent(event);
        step.endEditBlock();
        // A new line ends the run, as in Qt's own history.
        const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        m_typing = newLine ? Typing{} : Typing{time, document()->availableUndoSteps(), textCursor().position()};
        return;
    }
    if (key == History::None) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (key == History::Undo)
        undo();
    else
        redo();
    ensureCursorVisible();
    event->accept();
}

void CellTextBox::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        moveCursor(QTextCursor::End);
}

void CellTextBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_settle.isActive()) {
        m_settle.stop();
        // Queued: the focus also leaves while the window is being destroyed, and then the box
        // goes before this is delivered.
        QMetaObject::invokeMethod(this, &CellTextBox::textSettled, Qt::QueuedConnection);
    }
}

void onTextSettled(QPlainTextEdit* box, QObject* context, const std::function<void()>& settled)
{
    if (auto* cell = qobject_cast<CellTextBox*>(box))
        QObject::connect(cell, &CellTextBox::textSettled, context, settled);
}

} // namespace corvelle::look
