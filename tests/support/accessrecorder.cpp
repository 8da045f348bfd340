/*
 * Turns a store's access events into a list that tests can read back as step strings, counts and
 * the last text written to a cell, and throws a StoreError on the accesses a test chooses. The
 * constructor puts an observer on its own store handle, and that observer captures `this`.
 * observe() appends each event unless a Pause is alive, then asks the failure predicate whether to
 * throw, so a failed access still shows in the record. stored() reads the diary under a Pause, so
 * its own open, read and close leave no trace.
 */
#include "support/accessrecorder.h"

#include <algorithm>

namespace corvelle::test {

using store::AccessEvent;

QString readStep(int row, int column) { return QStringLiteral("read %1,%2").arg(row).arg(column); }

QString writeStep(int row, int column) { return QStringLiteral("write %1,%2").arg(row).arg(column); }

QString writeStep(int row, int column, const QString& text)
{
    return writeStep(row, column) + QStringLiteral(" [%1]").arg(text);
}

QStringList loadSteps(const QList<Cell>& cells)
{
    QStringList steps{QStringLiteral("open")};
    // Each cell is a row–column pair, and each becomes one read step between "open" and "close".
    for (const auto& [row, column] : cells)
        steps << readStep(row, column);
    steps << QStringLiteral("close");
    return steps;
}

QString step(const AccessEvent& event, WriteText text)
{
    switch (event.op) {
    case AccessEvent::Op::Open:
        return QStringLiteral("open");
    case AccessEvent::Op::Read:
        return readStep(event.row, event.column);
    case AccessEvent::Op::Write:
        // Whether a write shows its text depends only on `text`; other steps are spelled the same
        // either way.
        return text == WriteText::Shown ? writeStep(event.row, event.column, event.text)
                                        : writeStep(event.row, event.column);
    case AccessEvent::Op::Save:
        return QStringLiteral("save");
    case AccessEvent::Op::Close:
        return QStringLiteral("close");
    }
    // Reached only for an op value outside the listed enumerators, and gives an empty step.
    return {};
}

AccessRecorder::AccessRecorder(store::DiaryStore store)
    : m_store(std::move(store))
{
    m_store.setObserver([this](const AccessEvent& event) { observe(event); });
}

// The store may outlive the recorder (a window holding the diary): it must not call into it.
AccessRecorder::~AccessRecorder() { m_store.setObserver({}); }

void AccessRecorder::observe(const AccessEvent& event)
{
    // m_paused is a count, so nested Pause guards work, and recording resumes only when the last
    // guard goes.
    if (m_paused > 0)
        return;
    m_events.append(event);
    // The event has already been appended, so a failed access still appears in steps() and
    // count().
    if (m_fails && m_fails(event))
        throw store::StoreError(store::StoreError::Kind::Injected, kInjectedFailure);
}

QStringList AccessRecorder::steps(WriteText text) const
{
    QStringList list;
    for (const AccessEvent& event : m_events)
        list << step(event, text);
    return list;
}

int AccessRecorder::count(AccessEvent::Op op) const
{
    return static_cast<int>(
        std::count_if(m_events.cbegin(), m_events.cend(), [op](const AccessEvent& e) { return e.op == op; }));
}

// Every matching write overwrites `text`, so the last one wins; the result is nullopt when the
// cell was never written.
std::optional<QString> AccessRecorder::written(int row, int column) const
{
    std::optional<QString> text;
    for (const AccessEvent& event : m_events)
        if (event.op == AccessEvent::Op::Write && event.row == row && event.column == column)
            text = event.text;
    return text;
}

void AccessRecorder::failWhen(std::function<bool(const AccessEvent&)> fails) { m_fails = std::move(fails); }

void AccessRecorder::failAt(AccessEvent::Op op, int nth)
{
    // `left` is decremented only by events of kind `op`, and the event that takes it to zero
    // fails. For example, with nth = 2 the second write fails; the third takes it to -1, so it
    // fails only once.
    failWhen([op, left = nth](const AccessEvent& event) mutable { return event.op == op && --left == 0; });
}

QString AccessRecorder::stored(int row, int column)
{
    // The guard lasts until after the read value has been taken, so the open, read and close below
    // are neither recorded nor made to fail.
    const Pause quiet(*this);
    auto book = store::open_diary_book(m_store);
    const QString text = book.read_cell(row, column);
    book.close_diary_book();
    return text;
}

} // namespace corvelle::test
