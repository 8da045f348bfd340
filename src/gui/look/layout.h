#pragma once

// One way to lay out every window: a table of places in twips, by control name, and one loop
// that puts each named control at its place. A name in the table with no control, or a name
// placed twice, is reported (and warned about), and the window keeps the list of the names it
// placed, so that a test can check that every control of a window was placed exactly once.

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace corvelle::look {

// A control's place, in twips from the top-left corner of its parent's client area.
struct Place {
    QString name;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect pixels() const;
};

using Layout = std::vector<Place>;

// Object name of member `index` of a control array: "Text3_0".
QString member(const char* array, int index);

// Adds the members 0..count-1 of a control array, member i `step` twips (dx, dy) from member 0.
void addArray(Layout& layout, const char* array, int count, Place first, int dx, int dy);

struct PlacingReport {
    QStringList placed;     // every control placed, in the table's order
    QStringList unplaced;   // names in the table without a control
    QStringList duplicates; // names that appear in the table more than once
    bool ok() const { return unplaced.isEmpty() && duplicates.isEmpty(); }
};

// Places every control of `window` (searched among all its descendants) named in the table.
// The report is also kept on the window (placingReport()).
PlacingReport placeControls(QWidget* window, const Layout& layout);
PlacingReport placingReport(const QWidget* window);

} // namespace corvelle::look
