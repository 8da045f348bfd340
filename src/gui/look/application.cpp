#include "gui/look/application.h"

#include "gui/look/composition.h"
#include "gui/look/units.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QTranslator>

#include <future>

namespace corvelle::look {

const QLocale& japaneseLocale()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

namespace {

// The photo decoded and in the screen's pixel format, ready to become a pixmap without a copy.
QImage decodedPhoto()
{
    return QImage(QStringLiteral(":/corvelle/background.jpg")).convertToFormat(QImage::Format_RGB32);
}

std::shared_future<QImage>& photoInDecoding()
{
    static std::shared_future<QImage> photo;
    return photo;
}

} // namespace

void installApplicationLook(QApplication& app)
{
    // Decoding the photo takes a good part of the day window's build: it runs on another core
    // while the diary is opened and the splash is shown.
    if (!photoInDecoding().valid())
        photoInDecoding() = std::async(std::launch::async, decodedPhoto).share();

    // fontconfig here knows neither MS font: without this they come out as DejaVu, and the
    // mincho as a gothic.
    QFont::insertSubstitutions(QString::fromUtf8(kGothic), {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kMincho), {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QStringLiteral("MS PMincho"), {QStringLiteral("IPAPMincho")});
    QLocale::setDefault(japaneseLocale());
    app.setFont(gothic(9));

    static bool translated = false;
    if (!translated) {
        auto* translator = new QTranslator(&app);
        if (translator->load(japaneseLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(translator);
        translated = true;
    }
    app.setWindowIcon(appIcon());
    // Qt's own icons, the same on every desktop: no icon theme is read. Reading one (the
    // calendar's month arrows ask it first) took a tenth of the start to the day window. An
    // empty list would bring back the system's folders: the one folder named holds no theme.
    QIcon::setThemeSearchPaths({QStringLiteral(":/corvelle/no-icon-themes")});
    installCompositionGuard(app);
}

QPixmap backgroundPhoto()
{
    static const QPixmap photo = QPixmap::fromImage(photoInDecoding().valid() ? photoInDecoding().get() : decodedPhoto());
    return photo;
}

QPixmap iconPixmap()
{
    static const QPixmap icon(QStringLiteral(":/corvelle/icon.png"));
    return icon;
}

QIcon appIcon() { return QIcon(iconPixmap()); }

PictureWindow::PictureWindow(const QColor& background, ClientArea clientArea, bool resizable, QWidget* parent)
    : QWidget(parent), m_background(background), m_photo(backgroundPhoto())
{
    setWindowIcon(appIcon());
    if (resizable)
        resize(clientArea.pixels());
    else
        setFixedSize(clientArea.pixels());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(false);
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.drawPixmap(0, 0, m_photo);
}

} // namespace corvelle::look
