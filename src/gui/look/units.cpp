#include "gui/look/units.h"


#include <QGuiApplication>
#include <QScreen>

namespace corvelle::look {

double desktopFontDpi()
{
    // What Qt converts points with: the primary screen's logical DPI (QT_FONT_DPI, Xft.dpi,
    // divided by any scale factor), whole.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? qRound(screen->logicalDotsPerInchY()) : kLayoutDpi;
    return dpi > 0 ? dpi : kLayoutDpi;
}

double layoutPoints(double points) { return points * kLayoutDpi / desktopFontDpi(); }

QFont gothic(double points, bool bold, bool italic)
{
    QFont font(QString::fromUtf8(kGothic));
    font.setPointSizeF(layoutPoints(points));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont mincho(double points, bool bold, bool italic)
{
    QFont font(QString::fromUtf8(kMincho));
    font.setPointSizeF(layoutPoints(points));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace corvelle::look
