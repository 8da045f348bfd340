#pragma once

// The look the day, week and month windows share: layout units, fonts, the background
// photograph and icon, coloured buttons, transparent labels, the month calendars, and the
// messages that tell the teacher what failed.

#include <QColor>
#include <QDate>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QApplication;
class QCalendarWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;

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
double fontPixels(double points);   // the layout's pixels of a font of `points`
double desktopFontDpi();            // the DPI Qt converts points to pixels with
double layoutPoints(double points); // the points that give fontPixels(points) on this desktop

QFont gothic(double points, bool bold = false, bool italic = false);
QFont mincho(double points, bool bold = false, bool italic = false);

// Once at start-up (and in tests): font substitutions, the Japanese locale, Qt's Japanese
// translations of the standard dialogs, the application icon, and an input method's composing
// text entered once when the focus leaves a box (composition.h).
void installApplicationLook(QApplication& app);

QPixmap backgroundPhoto(); // 1155 × 910
QIcon appIcon();           // 32 × 32 red pens
QPixmap iconPixmap();

// A window with a background colour under the shared photograph, painted 1:1 from the client
// area's top-left and cut off at the right and bottom. Fixed-size windows pass resizable=false.
class PictureWindow : public QWidget {
    Q_OBJECT
public:
    PictureWindow(const QColor& background, QSize clientSize, bool resizable,
                  QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QPixmap m_photo;
};

// A command button whose face shows exactly `face`, still with a button's bevel; bold 9.75 pt
// gothic unless a font is given.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QColor& face);

// A transparent label. With autoSize the label takes the size of its text, keeping its top-left
// corner (and its right edge for right-aligned labels).
// Shows `text` on one line of `label`, never broken inside: as it is when it fits the label's
// width, else set narrower (長体, down to three quarters of its width), else cut short with
// "…"; whenever it is not shown as it is, the whole text is the label's tooltip. The label
// keeps fitting it when its width changes.
void setOneLineText(QLabel* label, const QString& text);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                  const QFont& font, const QColor& color, Qt::Alignment alignment = Qt::AlignLeft,
                  bool autoSize = false);

// Gives a label the size of its text, keeping its top-left corner (its right edge when it is
// right-aligned).
void fitToText(QLabel* label);

// A multi-line text box (plain text, words wrapped, vertical scroll bar as needed).
// Opens a text box for typing, or closes it (a day the diary has no row for): a closed box is
// read-only, greyed, takes no focus and so shows no caret.
void setTextBoxOpen(QPlainTextEdit* box, bool open);

QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, QRect geometry,
                            const QFont* font = nullptr, const QColor* textColor = nullptr);

// A month calendar: Japanese locale (Sunday first), no week numbers, 9 pt mincho, no date
// editor, limited to [minimum, maximum], legible at the layout's 155 × 144 px. National holidays
// show in the Sunday colour on whatever page the calendar turns to. While the keyboard is in the
// calendar, a frame in the highlight colour round its edge shows it.
QCalendarWidget* makeMonthCalendar(QWidget* parent, const char* name, QRect geometry,
                                   QDate minimum, QDate maximum);

// Sets the calendar's date from the program. The calendar's selectionChanged is blocked, so
// nothing that listens to the teacher's picks runs.
void setCalendarDate(QCalendarWidget* calendar, QDate date);

// Calls `onPress` on every mouse press anywhere on the calendar (any button, the selected
// date, the month arrows), before the calendar acts on it.
void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress);

// Tells the teacher, in Japanese, of a problem (a failed load or store: what failed and what to
// do). Modal; returns when dismissed. Tests replace the presenter so that no dialog blocks them.
void reportProblem(QWidget* parent, const QString& text);
using ErrorPresenter = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void setErrorPresenter(ErrorPresenter presenter); // empty: the standard message box

} // namespace corvelle::look
