#include "shell/splash.h"

#include "day/form1.h"
#include "resources/look.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <string_view>

namespace corvelle::shell {

namespace {

using look::twipsRect;

// The splash's layout in twips. Frame1 is placed in the window; the others inside Frame1.
struct Placement {
    std::string_view name;
    int left, top, width, height;
};

constexpr Placement kLayout[] = {
    // Starts above the window and runs past its right and bottom edges, so only its left
    // border shows and its colour fills the whole window.
    {"Frame1", 0, -120, 5760, 2715},
    {"imgLogo", 240, 360, 495, 510},
    {"lblCompanyProduct", 1200, 480, 2310, 360},
    {"lblProductName", 360, 1200, 3855, 645},
    {"lblVersion", 4320, 2040, 720, 240},
};

constexpr int kClientWidth = 5655;
constexpr int kClientHeight = 2550;

QRect place(std::string_view name)
{
    for (const Placement& p : kLayout) {
        if (p.name == name)
            return twipsRect(p.left, p.top, p.width, p.height);
    }
    Q_ASSERT_X(false, "frmSplash layout", "control missing from the layout table");
    return {};
}

const QColor kFrameColour(0xA2, 0xD7, 0xE1);
const QColor kSalmon(0xFF, 0x80, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);

bool isExposed(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

// A single pass over the pending events is not always enough for the window manager to map
// the splash; wait (bounded) until it is on the screen, then let it paint.
void waitUntilPainted(const QWidget& window)
{
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    QElapsedTimer clock;
    clock.start();
    while (!isExposed(window) && !clock.hasExpired(kSplashPaintWaitMs)) {
        QCoreApplication::processEvents(flags, 10);
        if (!isExposed(window))
            QThread::msleep(2);
    }
    QCoreApplication::processEvents(flags);
}

} // namespace

frmSplash::frmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(look::twipsSize(kClientWidth, kClientHeight));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFrameColour);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setPalette(pal);
    frame->setAutoFillBackground(true);
    frame->setGeometry(place("Frame1"));

    auto* logo = new QLabel(frame);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(look::iconPixmap());
    logo->setScaledContents(true);
    logo->setGeometry(place("imgLogo"));

    look::makeLabel(frame, "lblCompanyProduct", QStringLiteral("Bramwick"), place("lblCompanyProduct"),
                    look::gothic(18, true), kSalmon, Qt::AlignLeft, true);
    look::makeLabel(frame, "lblProductName", QStringLiteral("Corvelle\u3000"), place("lblProductName"),
                    look::mincho(32.25, true, true), kRed, Qt::AlignLeft, true);
    look::makeLabel(frame, "lblVersion", QStringLiteral("ver1.3"), place("lblVersion"), look::gothic(12, true),
                    kSalmon, Qt::AlignRight, true);

    if (const QScreen* where = screen()) {
        QRect centred = rect();
        centred.moveCenter(where->availableGeometry().center());
        move(centred.topLeft());
    }
}

std::unique_ptr<day::Form1> startUp(diary::Diary diary, QDate today)
{
    auto splash = std::make_unique<frmSplash>();
    splash->show();
    waitUntilPainted(*splash);

    auto form = std::make_unique<day::Form1>(std::move(diary));
    const bool loaded = form->load(today);
    splash.reset();
    if (!loaded)
        return nullptr;
    form->show();
    return form;
}

} // namespace corvelle::shell
