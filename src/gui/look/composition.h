#pragma once

// Text an input method is still composing (its preedit, e.g. こくご before conversion, or 国語
// converted but not yet entered) when the focus leaves a text box.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QCoreApplication;
class QInputMethodEvent;

namespace corvelle::look {

// Enters composing text exactly once, into the box it was typed in, when the focus leaves it:
// - The composing text is committed into that box before the focus moves on, also where the
//   platform's input method keeps no copy of it to commit.
// - Under ibus, Qt commits its own copy of the composing text and then resets the input method,
//   whose server sends the same text once more a moment later. By then the focus is in the next
//   box, which would get it a second time at its start. That late copy is dropped.
// One per application, watching every object (see installCompositionGuard).
class CompositionGuard : public QObject {
    Q_OBJECT
public:
    explicit CompositionGuard(QObject* parent = nullptr);

    // How long after the focus left a late copy of the committed text is still expected.
    static constexpr int kLateCopyMs = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void track(QObject* receiver, const QInputMethodEvent& event);
    void focusLeaves(QObject* box);
    bool isLateCopy(const QInputMethodEvent& event) const;

    // The box the input method last wrote to, and what it is composing there.
    QPointer<QObject> m_composing;
    QString m_preedit;
    // A composition that a commit just ended, with no key or button pressed since: when the focus
    // leaves that box right away, the commit was the platform's commit for the focus change.
    QPointer<QObject> m_justCommitted;
    QString m_committedText;
    // Text committed as the focus left, which the input method may send again.
    QString m_lateCopy;
    QElapsedTimer m_lateCopyAge;
};

// Installs one CompositionGuard on the application (again: nothing more happens).
void installCompositionGuard(QCoreApplication& app);

} // namespace corvelle::look
