#include "gui/look/composition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace corvelle::look {

CompositionGuard::CompositionGuard(QObject* parent) : QObject(parent) {}

bool CompositionGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::InputMethod: {
        const auto& input = static_cast<const QInputMethodEvent&>(*event);
        if (isLateCopy(input)) {
            m_lateCopy.clear();
            return true;
        }
        track(watched, input);
        break;
    }
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // A key that reaches a box went through the input method after its late copy.
        m_lateCopy.clear();
        m_justCommitted = nullptr;
        break;
    case QEvent::MouseButtonPress:
        // A press that moves the focus comes before the platform's commit; the press on the
        // newly focused box itself may come before the late copy, so that stays expected.
        m_justCommitted = nullptr;
        break;
    case QEvent::FocusAboutToChange: {
        const Qt::FocusReason reason = static_cast<const QFocusEvent&>(*event).reason();
        // A popup or menu over the box leaves the composition where it is, as Qt does.
        if (reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
            focusLeaves(watched);
        break;
    }
    default:
        break;
    }
    return false;
}

void CompositionGuard::track(QObject* receiver, const QInputMethodEvent& event)
{
    // Other text from the input method means the late copy is not coming. The input method
    // clears the composition (an empty event) in the newly focused box before the late copy.
    if (!event.preeditString().isEmpty() || !event.commitString().isEmpty() || event.replacementLength() != 0)
        m_lateCopy.clear();
    const bool endsComposition = receiver == m_composing && !m_preedit.isEmpty()
                                 && event.preeditString().isEmpty() && event.commitString() == m_preedit;
    m_justCommitted = endsComposition ? receiver : nullptr;
    m_committedText = endsComposition ? event.commitString() : QString();
    m_composing = receiver;
    m_preedit = event.preeditString();
}

void CompositionGuard::focusLeaves(QObject* box)
{
    QString committed;
    if (box == m_justCommitted) {
        committed = m_committedText;
    } else if (box == m_composing && !m_preedit.isEmpty()) {
        committed = m_preedit;
        QGuiApplication::inputMethod()->commit();
        if (box == m_composing && !m_preedit.isEmpty()) {
            // No input method kept a copy to commit (it ends up here through track()).
            QInputMethodEvent commit;
            commit.setCommitString(committed);
            QCoreApplication::sendEvent(box, &commit);
        }
    }
    m_justCommitted = nullptr;
    m_committedText.clear();
    if (!committed.isEmpty()) {
        m_lateCopy = committed;
        m_lateCopyAge.start();
    }
}

bool CompositionGuard::isLateCopy(const QInputMethodEvent& event) const
{
    return !m_lateCopy.isEmpty() && m_lateCopyAge.isValid() && m_lateCopyAge.elapsed() < kLateCopyMs
           && event.commitString() == m_lateCopy && event.preeditString().isEmpty()
           && event.replacementLength() == 0;
}

void installCompositionGuard(QCoreApplication& app)
{
    if (app.findChild<CompositionGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new CompositionGuard(&app));
}

} // namespace corvelle::look
