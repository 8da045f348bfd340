/*
 * Places a window's controls from a table of named rectangles in twips, skipping names given twice
 * or found nowhere, and records on the window which names were placed, missing or duplicated, so
 * placingReport() can read them back later.
 */
#include "gui/look/layout.h"

#include "gui/look/units.h"

#include <QSet>
#include <QVariant>
#include <QWidget>

namespace corvelle::look {

namespace {
constexpr const char* kPlaced = "corvelle_placed";
constexpr const char* kUnplaced = "corvelle_unplaced";
constexpr const char* kDuplicates = "corvelle_duplicates";
} // namespace

QRect Place::pixels() const { return twipsRect(left, top, width, height); }

QString member(const char* array, int index)
{
    return QString::fromLatin1(array) + QLatin1Char('_') + QString::number(index);
}

void addArray(Layout& layout, const char* array, int count, Place first, int dx, int dy)
{
    // E.g. array "day", count 3, dx 0, dy 300 gives day_0, day_1 and day_2 at first.top, +300 and
    // +600, each the size of first.
    for (int i = 0; i < count; ++i)
        layout.push_back({member(array, i), first.left + dx * i, first.top + dy * i, first.width, first.height});
}

PlacingReport placeControls(QWidget* window, const Layout& layout)
{
    PlacingReport report;
    QSet<QString> seen;
    for (const Place& place : layout) {
        // Only the first entry for a name places its control; each later one is reported as a
        // duplicate.
        if (seen.contains(place.name)) {
            report.duplicates << place.name;
            qWarning("%s: \"%s\" is placed more than once", qPrintable(window->objectName()), qPrintable(place.name));
            continue;
        }
        seen.insert(place.name);
        auto* control = window->findChild<QWidget*>(place.name);
        if (!control) {
            report.unplaced << place.name;
            qWarning("%s: no control \"%s\" to place", qPrintable(window->objectName()), qPrintable(place.name));
            continue;
        }
        control->setGeometry(place.pixels());
        report.placed << place.name;
    }
    // Set on every call, replacing the report of any earlier placing.
    window->setProperty(kPlaced, report.placed);
    window->setProperty(kUnplaced, report.unplaced);
    window->setProperty(kDuplicates, report.duplicates);
    return report;
}

PlacingReport placingReport(const QWidget* window)
{
    return {window->property(kPlaced).toStringList(), window->property(kUnplaced).toStringList(),
            window->property(kDuplicates).toStringList()};
}

} // namespace corvelle::look
