#pragma once

// The look of the whole program: its start-up settings (fonts, locale, translations, icon), its
// pictures, and the window that paints the background photograph.

#include "gui/look/units.h"

#include <QColor>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QWidget>

class QApplication;

namespace corvelle::look {

// Once at start-up (and in tests): font substitutions, the Japanese locale, Qt's Japanese
// translations of the standard dialogs, the application icon, and an input method's composing
// text entered once when the focus leaves a box (composition.h).
void installApplicationLook(QApplication& app);

// The Japanese locale of the windows and calendars.
const QLocale& japaneseLocale();

QPixmap backgroundPhoto(); // 1155 × 910
QIcon appIcon();           // 32 × 32 red pens
QPixmap iconPixmap();

// A window with a background colour under the shared photograph, painted 1:1 from the client
// area's top-left and cut off at the right and bottom, opened at the client area its class
// declares. Fixed-size windows pass resizable=false.
class PictureWindow : public QWidget {
    Q_OBJECT
public:
    PictureWindow(const QColor& background, ClientArea clientArea, bool resizable,
                  QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background;
    QPixmap m_photo;
};

} // namespace corvelle::look
