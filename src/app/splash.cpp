#include "app/splash.h"

#include "gui/day/daywindow.h"
#include "gui/look/layout.h"
#include "gui/look/units.h"
#include "gui/look/application.h"
#include "gui/look/widgets.h"
#include "gui/look/palette.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>


namespace corvelle::shell {

namespace {

// The splash's layout in twips. Frame1 is placed in the window; the others inside Frame1.
look::Layout windowLayout()
{
    return {
        // Starts above the window and runs past its right and bottom edges, so only its left
        // border shows and its colour fills the whole window.
        {"Frame1", 0, -120, 5760, 2715},
        {"imgLogo", 240, 360, 495, 510},
        {"lblCompanyProduct", 1200, 480, 2310, 360},
        {"lblProductName", 360, 1200, 3855, 645},
        {"lblVersion", 4320, 2040, 720, 240},
    };
}

bool isExposed(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

// Ends an event loop when the window it watches is put on the screen.
class ExposureWatcher : public QObject {
public:
    ExposureWatcher(QWindow* window, QEventLoop* loop) : m_window(window), m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed())
            m_loop->quit();
        return false;
    }

private:
    QWindow* m_window;
    QEventLoop* m_loop;
};

// A single pass over the pending events is not always enough for the window manager to map
// the splash; wait (bounded) until it is on the screen, then let it paint. The wait ends at the
// window system's word, not at the next look.
void waitUntilPainted(const QWidget& window)
{
    constexpr auto flags = QEventLoop::ExcludeUserInputEvents;
    if (!isExposed(window) && window.windowHandle()) {
        QEventLoop loop;
        const ExposureWatcher watcher(window.windowHandle(), &loop);
        QTimer::singleShot(kSplashPaintWaitMs, &loop, &QEventLoop::quit);
        loop.exec(flags);
    }
    QCoreApplication::processEvents(flags);
}

} // namespace

Splash::Splash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kClientArea.pixels());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::kSplashBlue);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setPalette(pal);
    frame->setAutoFillBackground(true);

    auto* logo = new QLabel(frame);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setPixmap(look::iconPixmap());
    logo->setScaledContents(true);

    QLabel* labels[] = {
        look::makeLabel(frame, "lblCompanyProduct", QStringLiteral("Bramwick"), look::gothic(18, true),
                        palette::kSalmon, Qt::AlignLeft),
        look::makeLabel(frame, "lblProductName", QStringLiteral("Corvelle\u3000"), look::mincho(32.25, true, true),
                        palette::kRed, Qt::AlignLeft),
        look::makeLabel(frame, "lblVersion", QStringLiteral("ver" CORVELLE_VERSION), look::gothic(12, true), palette::kSalmon,
                        Qt::AlignRight),
    };
    look::placeControls(this, windowLayout());
    // The labels take the size of their texts, from their places' top-left corners (the
    // version's from its top-right corner).
    for (QLabel* label : labels)
        look::fitToText(label);

    if (const QScreen* where = screen()) {
        QRect centred = rect();
        centred.moveCenter(where->availableGeometry().center());
        move(centred.topLeft());
    }
}

std::unique_ptr<day::DayWindow> startUp(diary::Diary diary, QDate today)
{
    return startUp(std::make_unique<Splash>(), std::move(diary), today);
}

std::unique_ptr<day::DayWindow> startUp(std::unique_ptr<Splash> splash, diary::Diary diary, QDate today)
{
    splash->show();
    waitUntilPainted(*splash);

    auto days = std::make_unique<day::DayWindow>(std::move(diary));
    const bool loaded = days->load(today);
    splash.reset();
    if (!loaded)
        return nullptr;
    days->show();
    // The school calendar the windows' calendars show, read once the day is on screen.
    QTimer::singleShot(0, days.get(), &day::DayWindow::showSchoolDays);
    return days;
}

} // namespace corvelle::shell
