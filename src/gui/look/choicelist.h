#pragma once

// Names offered as the teacher types in a one-line box (the subjects of the 時間割 window).
//
// The names that contain what was typed (full-width and half-width, capital and small letters
// alike) are shown in a strip inside the window, never over another box: a click aimed at a box
// always lands in that box. The strip only offers. The box keeps exactly what was typed until a
// name is taken, and a name is taken only by a click on it, or by picking it with ↓ and ↑ and
// pressing Return or Tab (Tab then moves on as always). Escape, or the focus leaving the box,
// empties the strip and leaves the text as it is.

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

namespace corvelle::look {

class ChoiceList : public QListWidget {
    Q_OBJECT
public:
    explicit ChoiceList(const QStringList& names, QWidget* parent = nullptr);

    // Offers the names to `box` whenever the teacher changes its text.
    void serve(QLineEdit* box);
    // The box the shown names are offered to; none while the strip is empty.
    QLineEdit* servedBox() const { return count() > 0 ? m_box.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void offer(QLineEdit* box);
    void take(const QListWidgetItem* item);
    void withdraw();

    QStringList m_names;
    QStringList m_keys; // each name as it is matched
    QPointer<QLineEdit> m_box;
    bool m_taking = false;
};

} // namespace corvelle::look
