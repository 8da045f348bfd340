// The splash window and the start-up sequence: the splash is on the screen and painted while
// the day window reads today's row, and gone before the day window appears.

#include "gui/day/daywindow.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "app/splash.h"
#include "core/store/diarybook.h"
#include "support/controls.h"
#include "support/seededdiary.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>

using corvelle::day::DayWindow;
using corvelle::shell::Splash;
using corvelle::store::AccessEvent;
using corvelle::store::DiaryStore;
using corvelle::store::StoreError;

namespace {

// Finds, by qobject_cast, the top-level widgets of type W that exist right now, so the checks can
// tell whether a splash or a day window still exists.
template <typename W>
QList<W*> topLevels()
{
    QList<W*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* w = qobject_cast<W*>(widget))
            found << w;
    }
    return found;
}

// True only when the widget is visible, has a native window and that window is exposed, meaning it
// is really on the screen.
bool exposed(const QWidget* w) { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// What the program looks like at each moment that matters, seen from outside the sequence.
class StartWatcher : public QObject {
public:
    // The moments recorded in order; startUp and failedStart compare the whole list.
    QStringList steps;
    int splashShows = 0;
    // Counts Paint events on the splash and on any widget inside it.
    int splashPaints = 0;

    // Installs an application-wide event filter and a store observer before start-up begins, so it
    // sees every Show and Paint event and every store access of the sequence.
    explicit StartWatcher(DiaryStore& store)
    {
        qApp->installEventFilter(this);
        // An open records the scene at that moment; any write or save records "stored", which the
        // tests expect never to see.
        store.setObserver([this](const AccessEvent& event) {
            if (event.op == AccessEvent::Op::Open)
                steps << QStringLiteral("open: %1").arg(scene());
            if (event.op == AccessEvent::Op::Write || event.op == AccessEvent::Op::Save)
                steps << QStringLiteral("stored");
            // Throwing from the observer makes the read itself fail with a missing-file error.
            if (failAtRead && event.op == AccessEvent::Op::Read)
                throw StoreError(StoreError::Kind::Missing, QStringLiteral("「data.xls」が見つかりません。"));
        });
    }
    // Removes the filter, so events after the test do not reach an object that is gone.
    ~StartWatcher() override { qApp->removeEventFilter(this); }

    // Read by the observer at each event, so setting it after construction takes effect.
    bool failAtRead = false;

    // Which windows exist and how they are on the screen.
    QString scene() const
    {
        // Two parts, the splash state and then the day window state, joined by a comma.
        QStringList parts;
        const auto splashes = topLevels<Splash>();
        // The splash counts as painted only when it is on the screen and at least one paint has
        // reached it.
        parts << (splashes.isEmpty()                                   ? QStringLiteral("no splash")
                  : exposed(splashes.first()) && splashPaints > 0 ? QStringLiteral("splash painted")
                                                                  : QStringLiteral("splash not painted"));
        const auto forms = topLevels<DayWindow>();
        parts << (forms.isEmpty() ? QStringLiteral("no day window")
                                  : forms.first()->isVisible() ? QStringLiteral("day window visible")
                                                               : QStringLiteral("day window hidden"));
        return parts.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A day window being shown records the scene; the splash being shown only counts.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            if (qobject_cast<DayWindow*>(watched))
                steps << QStringLiteral("day window shown: %1").arg(scene());
            if (qobject_cast<Splash*>(watched))
                ++splashShows;
        }
        // Any widget whose window is the splash counts as a paint of the splash.
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && qobject_cast<Splash*>(static_cast<QWidget*>(watched)->window()))
            ++splashPaints;
        // Only watches; each event is still delivered.
        return false;
    }
};

} // namespace

class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void window()
    {
        Splash splash;
        QCOMPARE(splash.objectName(), QStringLiteral("frmSplash"));
        // 377 by 170, and fixed, since the minimum and maximum sizes are the same.
        QCOMPARE(splash.size(), QSize(377, 170));
        QCOMPARE(splash.minimumSize(), splash.maximumSize());
        QCOMPARE(splash.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowTitle().isEmpty());
        const QRect screen = splash.screen()->availableGeometry();
        // Centred on the available screen area, within one pixel for rounding.
        QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);

        auto* frame = corvelle::test::control<QFrame>(&splash, QStringLiteral("Frame1"));
        QVERIFY(frame);
        // The frame fills the window; only its left border is inside it.
        QCOMPARE(frame->size(), QSize(384, 181));
        QCOMPARE(frame->x(), 0);
        QVERIFY(frame->y() < 0);
        QVERIFY(frame->geometry().contains(splash.rect()));
        QVERIFY(frame->geometry().right() > splash.rect().right() && frame->geometry().bottom() > splash.rect().bottom());
        QCOMPARE(frame->palette().color(QPalette::Window), QColor(0xA2, 0xD7, 0xE1));
        QVERIFY(frame->autoFillBackground());

        auto* logo = corvelle::test::control<QLabel>(&splash, QStringLiteral("imgLogo"));
        QVERIFY(logo);
        QCOMPARE(logo->parentWidget(), frame);
        // The 32 by 32 pixmap is scaled into a 33 by 34 label.
        QCOMPARE(logo->geometry(), QRect(16, 24, 33, 34));
        QVERIFY(logo->hasScaledContents());
        QCOMPARE(logo->pixmap().size(), QSize(32, 32));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QPoint>("anchor"); // top-left, or top-right for the right-aligned version
        QTest::newRow("maker") << "lblCompanyProduct" << "Bramwick" << "ＭＳ Ｐゴシック" << 18.0 << false
                               << QColor(0xFF, 0x80, 0x80) << QPoint(80, 32);
        QTest::newRow("product") << "lblProductName" << QStringLiteral("Corvelle\u3000") << "ＭＳ Ｐ明朝" << 32.25 << true
                                 << QColor(0xFF, 0x00, 0x00) << QPoint(24, 80);
        QTest::newRow("version") << "lblVersion" << "ver1.3" << "ＭＳ Ｐゴシック" << 12.0 << false
                                 << QColor(0xFF, 0x80, 0x80) << QPoint(335, 136);
    }

    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(double, points);
        QFETCH(bool, italic);
        QFETCH(QColor, colour);
        QFETCH(QPoint, anchor);
        Splash splash;
        auto* label = corvelle::test::control<QLabel>(&splash, name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->font().family(), family);
        QCOMPARE(label->font().pointSizeF(), points);
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().italic(), italic);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        // Right-aligned labels are checked by their top-right corner, the others by their
        // top-left.
        const bool right = label->alignment() & Qt::AlignRight;
        QCOMPARE(right ? label->geometry().topRight() : label->geometry().topLeft(), anchor);
        // Sized to its text.
        QCOMPARE(label->size(), label->sizeHint());
    }

    // The program makes its splash while it takes the diary's lock, and shows it only in
    // startUp: the sequence is the same either way.
    void startUp_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("opened");
        QTest::addColumn<bool>("madeBefore");
        QTest::newRow("in the year") << QDate(2002, 9, 2) << QDate(2002, 9, 2) << false;
        // The opened column gives the date the window is expected to show for this today.
        QTest::newRow("after the year") << QDate(2026, 1, 5) << QDate(2003, 3, 31) << false;
        QTest::newRow("in the year, splash made before") << QDate(2002, 9, 2) << QDate(2002, 9, 2) << true;
        QTest::newRow("after the year, splash made before") << QDate(2026, 1, 5) << QDate(2003, 3, 31) << true;
    }

    void startUp()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, opened);
        QFETCH(bool, madeBefore);
        DiaryStore store = DiaryStore::inMemory();
        // Seeds text for the opened day, which the day window's Text1 must show.
        corvelle::test::seedDay(store, corvelle::diary::SchoolYear::legacy(), opened, {{2, QStringLiteral("始業式")}});
        // Made before startUp, so the first open of the store is recorded.
        StartWatcher watcher(store);
        // Runs when the sequence first lets pending events through.
        QMetaObject::invokeMethod(
            &watcher,
            [&watcher] {
                const bool splashUp = !topLevels<Splash>().isEmpty() && topLevels<Splash>().first()->isVisible();
                watcher.steps << QStringLiteral("events processed: splash %1, %2 day window")
                                     .arg(splashUp ? "up" : "not up", topLevels<DayWindow>().isEmpty() ? "no" : "a");
            },
            Qt::QueuedConnection);

        std::unique_ptr<DayWindow> form;
        const corvelle::diary::Diary diary(store, corvelle::diary::SchoolYear::legacy());
        if (madeBefore) {
            // Made but not shown; startUp must show it once, as splashShows checks.
            auto splash = std::make_unique<Splash>();
            QVERIFY(!splash->isVisible());
            QCOMPARE(watcher.splashShows, 0);
            form = corvelle::shell::startUp(std::move(splash), diary, today);
        } else {
            form = corvelle::shell::startUp(diary, today);
        }
        QVERIFY(form);
        // Exactly these three steps in this order: the splash is up first, the open happens with
        // the splash painted and the day window hidden, and the splash is gone when the day window
        // appears. The absence of any "stored" step means start-up wrote nothing.
        QCOMPARE(watcher.steps, QStringList({
                                    "events processed: splash up, no day window",
                                    "open: splash painted, day window hidden",
                                    "day window shown: no splash, day window visible",
                                }));
        QCOMPARE(watcher.splashShows, 1);
        // The splash is destroyed, not only hidden.
        QVERIFY(topLevels<Splash>().isEmpty());
        QVERIFY(form->isVisible());
        QCOMPARE(form->date(), opened);
        // Shows the text seeded for the opened day.
        QCOMPARE(corvelle::test::box(form.get(), "Text1")->toPlainText(), QStringLiteral("始業式"));
        // The day the window records as shown, the one its title names.
        QCOMPARE(form->windowTitle(), QStringLiteral("Corvelle — %1 %2")
                                          .arg(corvelle::diary::SchoolYear::legacy().caption(), corvelle::diary::dayCaption(opened)));
    }

    // Today's row cannot be read: the teacher is told while the splash is the only window, no
    // window is left, and nothing was written.
    void failedStart()
    {
        DiaryStore store = DiaryStore::inMemory();
        StartWatcher watcher(store);
        // The first read of today's row throws.
        watcher.failAtRead = true;
        QStringList messages;
        // Each message records the scene at the moment it is shown.
        corvelle::look::setErrorPresenter([&](QWidget*, const QString&, const QString& text) {
            messages << text + QStringLiteral(" | ") + watcher.scene();
        });

        std::unique_ptr<DayWindow> form = corvelle::shell::startUp(corvelle::diary::Diary(store, corvelle::diary::SchoolYear::legacy()), QDate(2002, 6, 1));
        // Reset before the checks, since the presenter captures locals of this test.
        corvelle::look::setErrorPresenter({});
        QVERIFY(!form);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(QStringLiteral("「data.xls」が見つかりません。")));
        // The message appeared while the splash was still painted and the day window was hidden.
        QVERIFY(messages.first().endsWith(QStringLiteral("splash painted, day window hidden")));
        // Only the open was recorded: no day window was shown and nothing was written.
        QCOMPARE(watcher.steps, QStringList({"open: splash painted, day window hidden"}));
        QVERIFY(topLevels<Splash>().isEmpty());
        QVERIFY(topLevels<DayWindow>().isEmpty());
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Applies the program's look, so the fonts and palettes the label checks read are the ones the
    // program sets.
    corvelle::look::installApplicationLook(app);
    TestSplash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_splash.moc"
