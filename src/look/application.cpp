/*
 * Prepares the whole application's look once at start-up: IPA fonts stand in for the layouts' MS
 * font names, and it sets the Japanese locale, Qt's Japanese dialog translations, the icon and the
 * composition guard. It also loads the background photo and icon once, for every window to reuse.
 * PictureWindow paints its colour and then that photo, unscaled, from its top-left.
 */
#include "look/application.h"

#include "look/composition.h"
#include "look/units.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPainter>
#include <QTranslator>

namespace corvelle::look {

const QLocale& japaneseLocale()
{
    // Built on first call; the returned reference stays valid for the whole run.
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

void installApplicationLook(QApplication& app)
{
    // fontconfig here knows neither MS font: without this they come out as DejaVu, and the
    // mincho as a gothic.
    QFont::insertSubstitutions(QString::fromUtf8(kGothic), {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kMincho), {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QStringLiteral("MS PMincho"), {QStringLiteral("IPAPMincho")});
    QLocale::setDefault(japaneseLocale());
    app.setFont(gothic(9));

    // A second call, as in tests, installs no second translator; a failed load still sets the
    // flag, so it is never retried.
    static bool translated = false;
    if (!translated) {
        auto* translator = new QTranslator(&app);
        if (translator->load(japaneseLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(translator);
        translated = true;
    }
    app.setWindowIcon(appIcon());
    installCompositionGuard(app);
}

QPixmap backgroundPhoto()
{
    // Loaded from resources once; each caller gets a shared copy.
    static const QPixmap photo(QStringLiteral(":/corvelle/background.jpg"));
    return photo;
}

QPixmap iconPixmap()
{
    static const QPixmap icon(QStringLiteral(":/corvelle/icon.png"));
    return icon;
}

QIcon appIcon() { return QIcon(iconPixmap()); }

PictureWindow::PictureWindow(const QColor& background, QSize clientSize, bool resizable, QWidget* parent)
    : QWidget(parent), m_background(background), m_photo(backgroundPhoto())
{
    setWindowIcon(appIcon());
    if (resizable)
        resize(clientSize);
    else
        setFixedSize(clientSize);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, background);
    setPalette(pal);
    setAutoFillBackground(false);
}

void PictureWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour fills whatever the photo does not cover past its right or bottom edge.
    painter.fillRect(rect(), m_background);
    painter.drawPixmap(0, 0, m_photo);
}

} // namespace corvelle::look
