// Every window of the program built with the one kit: each control placed exactly once from its
// window's table, and every caption, button text and calendar cell fitting its rectangle at the
// font DPI this run was started with (CTest runs it at 96 and 144, and scaled by 1.5 and 2), and
// each window as large as its class declares, whatever the scale.

#include "gui/day/daywindow.h"
#include "gui/month/monthwindow.h"
#include "gui/look/layout.h"
#include "gui/look/units.h"
#include "gui/look/application.h"
#include "app/splash.h"
#include "core/store/diarybook.h"
#include "support/settingsapart.h"
#include "support/testyear.h"
#include "gui/tally/tallywindow.h"
#include "gui/week/weekwindow.h"
#include "gui/weekplan/weekplanwindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace corvelle;

namespace {

// The controls a window's table must place: its named widgets, not looking inside the
// widgets Qt builds of parts (calendars, text boxes, buttons).
void collectControls(QWidget* parent, QStringList& names)
{
    for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->objectName().isEmpty() || child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        names << child->objectName();
        if (!qobject_cast<QCalendarWidget*>(child) && !qobject_cast<QAbstractScrollArea*>(child)
            && !qobject_cast<QAbstractButton*>(child) && !qobject_cast<QLabel*>(child))
            collectControls(child, names);
    }
}

struct Windows {
    store::DiaryStore memory = store::DiaryStore::inMemory();
    std::unique_ptr<QWidget> window;
    // The client area the window's class declares.
    look::ClientArea declared;

    // A window by role, loaded on `date` of the test year.
    QWidget* make(const QString& role, QDate date)
    {
        const diary::Diary diary = test::diaryOf(memory);
        if (role == QLatin1String("splash")) {
            window = std::make_unique<shell::Splash>();
            declared = shell::Splash::kClientArea;
        } else if (role == QLatin1String("day")) {
            window = loaded<day::DayWindow>(diary, date);
        } else if (role == QLatin1String("week")) {
            window = loaded<week::WeekWindow>(diary, date);
        } else if (role == QLatin1String("week plan")) {
            window = loaded<weekplan::WeekPlanWindow>(diary, date);
        } else if (role == QLatin1String("month")) {
            window = loaded<month::MonthWindow>(diary, date);
        } else if (role == QLatin1String("tally")) {
            window = loaded<tally::TallyWindow>(diary, date);
        } else {
            qFatal("no window of the role \"%s\"", qPrintable(role));
        }
        if (!window)
            return nullptr;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window.get();
    }

private:
    template <typename Window>
    std::unique_ptr<QWidget> loaded(const diary::Diary& diary, QDate date)
    {
        auto made = std::make_unique<Window>(diary);
        declared = Window::kClientArea;
        if (!made->load(date))
            return nullptr;
        return made;
    }
};

// Whether the ink of a label's text stays inside it: the text is drawn as the label draws it
// (its font, alignment and wrapping in its contents rectangle) but without clipping, on a larger
// picture, and every inked pixel must lie inside the rectangle. (Font metrics' tight bounds
// overstate the synthesised italic and bold of the IPA fonts, so the ink itself is measured.)
QString labelOverflow(const QLabel* label)
{
    const QString text = label->text();
    if (text.isEmpty() || label->isHidden())
        return {};
    const QRect area = label->contentsRect();
    constexpr int kAround = 64;
    QImage picture(area.size() + QSize(2 * kAround, 2 * kAround), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        int flags = int(label->alignment()) | Qt::TextDontClip;
        if (label->wordWrap())
            flags |= Qt::TextWordWrap;
        painter.drawText(QRect(QPoint(kAround, kAround), area.size()), flags, text);
    }
    QRect ink;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 160)
                ink |= QRect(x - kAround, y - kAround, 1, 1);
    if (!QRect(QPoint(0, 0), area.size()).contains(ink))
        return QStringLiteral("%1 「%2」 draws at %3,%4 %5×%6 px in %7×%8")
            .arg(label->objectName(), text)
            .arg(ink.x())
            .arg(ink.y())
            .arg(ink.width())
            .arg(ink.height())
            .arg(area.width())
            .arg(area.height());
    return {};
}

QString buttonOverflow(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics fm(button->font());
    const int width = fm.horizontalAdvance(button->text());
    if (width > area.width() || fm.height() > area.height())
        return QStringLiteral("%1 「%2」 needs %3×%4 px, has %5×%6")
            .arg(button->objectName(), button->text())
            .arg(width)
            .arg(fm.height())
            .arg(area.width())
            .arg(area.height());
    return {};
}

// Day names and day numbers of the shown page, each within its cell as the calendar's item
// delegate draws it (a margin each side), and the month and year of the navigation bar.
QStringList calendarOverflows(QCalendarWidget* calendar)
{
    QStringList faults;
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (!view)
        return {calendar->objectName() + QStringLiteral(" has no view")};
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = model->data(index, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant fontData = model->data(index, Qt::FontRole);
            const QFont font = fontData.isValid() ? fontData.value<QFont>() : view->font();
            const QFontMetrics fm(font);
            const QRect cell = view->visualRect(index);
            if (fm.horizontalAdvance(text) + 2 * margin > cell.width() || fm.height() > cell.height())
                faults << QStringLiteral("%1 cell %2,%3 「%4」 needs %5×%6 px, has %7×%8")
                              .arg(calendar->objectName())
                              .arg(row)
                              .arg(column)
                              .arg(text)
                              .arg(fm.horizontalAdvance(text) + 2 * margin)
                              .arg(fm.height())
                              .arg(cell.width())
                              .arg(cell.height());
        }
    for (const char* part : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(part));
        if (!button || button->isHidden())
            continue;
        const QFontMetrics fm(button->font());
        if (fm.horizontalAdvance(button->text()) > button->width())
            faults << QStringLiteral("%1 %2 「%3」 needs %4 px, has %5")
                          .arg(calendar->objectName(), QString::fromLatin1(part), button->text())
                          .arg(fm.horizontalAdvance(button->text()))
                          .arg(button->width());
    }
    return faults;
}

} // namespace

class WindowKitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The lesson-hour window reads and keeps the teacher's choices.
        test::keepSettingsApart();
        qInfo("font DPI %d, scale %.2f", qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()),
              QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    void windows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QDate>("date");
        QTest::newRow("splash") << "splash" << test::inYear(6, 10);
        QTest::newRow("day, June") << "day" << test::inYear(6, 10);
        QTest::newRow("day, December") << "day" << test::inYear(12, 31);
        // The widest dates (12月29日 … 1月4日) and a week of holidays' names.
        QTest::newRow("week, New Year") << "week" << test::inYear(12, 31);
        QTest::newRow("week, September") << "week" << test::inYear(9, 20);
        QTest::newRow("month, September") << "month" << test::inYear(9, 20);
        QTest::newRow("month, December") << "month" << test::inYear(12, 31);
        QTest::newRow("week plan, New Year") << "week plan" << test::inYear(12, 31);
        QTest::newRow("week plan, September") << "week plan" << test::inYear(9, 20);
        QTest::newRow("lesson hours") << "tally" << test::inYear(12, 31);
    }

    // Every control of the window is placed by its table, exactly once, and the table names no
    // control the window lacks.
    void everyControlPlacedOnce_data() { windows_data(); }
    void everyControlPlacedOnce()
    {
        QFETCH(QString, window);
        QFETCH(QDate, date);
        Windows windows;
        QWidget* w = windows.make(window, date);
        QVERIFY(w);
        const look::PlacingReport report = look::placingReport(w);
        QCOMPARE(report.unplaced, QStringList());
        QCOMPARE(report.duplicates, QStringList());
        QStringList controls;
        collectControls(w, controls);
        QVERIFY(!controls.isEmpty());
        controls.sort();
        QStringList placed = report.placed;
        placed.sort();
        QCOMPARE(placed, controls);
    }

    // The placing loop itself reports a name placed twice and a name without a control.
    void placingReportsFaults()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("Probe"));
        auto* label = new QLabel(&window);
        label->setObjectName(QStringLiteral("Label1"));
        QTest::ignoreMessage(QtWarningMsg, "Probe: \"Label1\" is placed more than once");
        QTest::ignoreMessage(QtWarningMsg, "Probe: no control \"Label2\" to place");
        const look::PlacingReport report =
            look::placeControls(&window, {{"Label1", 150, 300, 1500, 375}, {"Label1", 0, 0, 15, 15}, {"Label2", 0, 0, 15, 15}});
        QCOMPARE(report.placed, QStringList{"Label1"});
        QCOMPARE(report.duplicates, QStringList{"Label1"});
        QCOMPARE(report.unplaced, QStringList{"Label2"});
        QVERIFY(!report.ok());
        QCOMPARE(label->geometry(), QRect(10, 20, 100, 25));
    }

    // Every caption, button text and calendar cell fits its rectangle.
    void everyTextFits_data() { windows_data(); }
    void everyTextFits()
    {
        QFETCH(QString, window);
        QFETCH(QDate, date);
        Windows windows;
        QWidget* w = windows.make(window, date);
        QVERIFY(w);
        QStringList faults;
        int checked = 0;
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->objectName().startsWith(QLatin1String("qt_")) || label->text().isEmpty())
                continue;
            ++checked;
            if (const QString fault = labelOverflow(label); !fault.isEmpty())
                faults << fault;
        }
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            ++checked;
            if (const QString fault = buttonOverflow(button); !fault.isEmpty())
                faults << fault;
        }
        for (QCalendarWidget* calendar : w->findChildren<QCalendarWidget*>()) {
            ++checked;
            faults << calendarOverflows(calendar);
        }
        QVERIFY(checked > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A button that cannot be pressed (元に戻す with nothing to undo) does not look like one that can.
    void disabledButtonsLookDisabled_data() { windows_data(); }
    void disabledButtonsLookDisabled()
    {
        QFETCH(QString, window);
        QFETCH(QDate, date);
        Windows windows;
        QWidget* w = windows.make(window, date);
        QVERIFY(w);
        QStringList faults;
        for (QPushButton* button : w->findChildren<QPushButton*>()) {
            const bool wasEnabled = button->isEnabled();
            button->setEnabled(true);
            const QImage enabled = button->grab().toImage();
            button->setEnabled(false);
            const QImage disabled = button->grab().toImage();
            button->setEnabled(wasEnabled);
            // Its caption's ink: black when it can be pressed, grey when not.
            const auto black = [](const QImage& image) {
                int n = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        n += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
                return n;
            };
            if (black(enabled) == 0 || black(disabled) > black(enabled) / 4)
                faults << button->objectName() + QStringLiteral(" 「") + button->text() + QStringLiteral("」");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The window's layout is in the same logical pixels whatever the scale; the scale factor
    // only multiplies the pixels it is drawn with.
    void windowScalesWithTheDesktop_data() { windows_data(); }
    void windowScalesWithTheDesktop()
    {
        QFETCH(QString, window);
        QFETCH(QDate, date);
        Windows windows;
        QWidget* w = windows.make(window, date);
        QVERIFY(w);
        const QSize layoutSize = windows.declared.pixels();
        QVERIFY(!layoutSize.isEmpty());
        QCOMPARE(w->size(), layoutSize);
        // A school's laptop screen of 1366×768, less a panel and the title bar (30 px each), takes
        // every window whole; the background picture (1155×910) covers it.
        QVERIFY2(layoutSize.width() <= 1155 && layoutSize.height() <= 768 - 60,
                 qPrintable(QStringLiteral("%1×%2").arg(layoutSize.width()).arg(layoutSize.height())));
        const qreal scale = w->devicePixelRatioF();
        QCOMPARE(w->grab().size(), (QSizeF(layoutSize) * scale).toSize());
        const QByteArray wanted = qgetenv("QT_SCALE_FACTOR");
        if (!wanted.isEmpty())
            QCOMPARE(scale, wanted.toDouble());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    look::installApplicationLook(app);
    WindowKitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowkit.moc"
