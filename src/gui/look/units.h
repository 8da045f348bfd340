#pragma once

// Layout units and fonts: twips to pixels, and the gothic and mincho of the layouts at the
// layout's pixel sizes whatever the desktop's font DPI.

#include <QFont>
#include <QRect>
#include <QSize>

namespace corvelle::look {

// Layout geometry is kept in twips (1/1440 inch), as the window layouts give it; 15 twips are one
// pixel at 96 dpi. This is the one place that converts.
constexpr int kTwipsPerPixel = 15;
// Rounds to the nearest pixel, halves away from zero, also for the negative offsets of frames
// that start above their window.
constexpr int px(int twips)
{
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
constexpr QSize twipsSize(int width, int height) { return QSize(px(width), px(height)); }

// A window's client area in twips. Every window declares its own once, as kClientArea in its
// class, and is built at that size (PictureWindow); the kit's test reads the same declaration.
struct ClientArea {
    int width = 0;
    int height = 0;
    constexpr QSize pixels() const { return twipsSize(width, height); }
};

// Font families as the layouts name them; mapped to the IPA fonts once at start-up.
inline constexpr const char* kGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kMincho = "ＭＳ Ｐ明朝";

// The layouts' font sizes are in points on a 96 dpi desktop, where the twips were measured: a
// font of p points is p × 96 / 72 pixels of the layout, like the twips. A desktop whose font DPI
// is higher at 1:1 (QT_FONT_DPI or Xft.dpi 144 without a scale factor) would make the text larger
// than its place, so fonts are given in the points that make those pixels at the desktop's
// font DPI: text keeps its proportion to the twips layout whatever that DPI, and a scaled
// desktop (QT_SCALE_FACTOR, a high-DPI screen) scales layout and text alike.
inline constexpr int kLayoutDpi = 96;
double desktopFontDpi();            // the DPI Qt converts points to pixels with
double layoutPoints(double points); // the points that give the layout's pixels of `points` here

QFont gothic(double points, bool bold = false, bool italic = false);
QFont mincho(double points, bool bold = false, bool italic = false);

} // namespace corvelle::look
