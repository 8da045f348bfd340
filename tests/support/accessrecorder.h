#pragma once

// Every workbook access a window makes, recorded in order, and failures made to order. One
// recorder for every window test, and one spelling of the steps:
//
//   "open"  "read 8,2"  "write 8,2"  "save"  "close"
//
// row then column as in the worksheet; a write may also show its text, "write 8,2 [遠足]".

#include "core/store/diarybook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace corvelle::test {

// The text of the failures a recorder makes, which the window hands on to the teacher.
inline const QString kInjectedFailure = QStringLiteral("試験のための失敗です。");

// How a step is spelled, with or without the text a write writes.
enum class WriteText { Left, Shown };
QString step(const store::AccessEvent& event, WriteText text = WriteText::Left);
QString readStep(int row, int column);
QString writeStep(int row, int column);
QString writeStep(int row, int column, const QString& text);

// A cell of the worksheet, row then column.
using Cell = std::pair<int, int>;
// The steps of one load of `cells`: "open", a read of each cell in the order given, "close".
QStringList loadSteps(const QList<Cell>& cells);

class AccessRecorder {
public:
    // Watches `store` (a handle on the same diary) until the recorder goes.
    explicit AccessRecorder(store::DiaryStore store);
    ~AccessRecorder();
    AccessRecorder(const AccessRecorder&) = delete;
    AccessRecorder& operator=(const AccessRecorder&) = delete;

    const QList<store::AccessEvent>& events() const { return m_events; }
    bool isEmpty() const { return m_events.isEmpty(); }
    void clear() { m_events.clear(); }

    QStringList steps(WriteText text = WriteText::Left) const;
    int count(store::AccessEvent::Op op) const;
    // The text of the last write of a cell, if it was written.
    std::optional<QString> written(int row, int column) const;

    // The next accesses that `fails` picks fail (they are recorded, then throw StoreError with
    // kInjectedFailure, before they take effect), until stopFailing().
    void failWhen(std::function<bool(const store::AccessEvent&)> fails);
    // The n-th step of that kind from now fails, once.
    void failAt(store::AccessEvent::Op op, int nth);
    void stopFailing() { m_fails = nullptr; }

    // While the returned guard lives, accesses are neither recorded nor made to fail: for a
    // test's own look into the diary, or its own writes into it.
    class Pause {
    public:
        explicit Pause(AccessRecorder& recorder) : m_recorder(recorder) { ++m_recorder.m_paused; }
        ~Pause() { --m_recorder.m_paused; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        AccessRecorder& m_recorder;
    };
    [[nodiscard]] Pause pause() { return Pause(*this); }

    // A cell's text as the diary holds it now, read while paused.
    QString stored(int row, int column);

private:
    void observe(const store::AccessEvent& event);

    store::DiaryStore m_store;
    QList<store::AccessEvent> m_events;
    std::function<bool(const store::AccessEvent&)> m_fails;
    int m_paused = 0;
};

} // namespace corvelle::test
