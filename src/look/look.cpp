#include "look/look.h"

#include "holidays/holidays.h"
#include "look/composition.h"
#include "look/textbox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QTextCharFormat>
#include <QTranslator>

namespace corvelle::look {

namespace {

const QLocale& japanese()
{
    static const QLocale locale(QLocale::Japanese, QLocale::Japan);
    return locale;
}

// The classic style shows a palette's button colour exactly, with a bevel; the platform style
// lightens it. One instance serves every button.
QStyle* buttonStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        if (style)
            style->setParent(qApp);
    }
    return style;
}

ErrorPresenter& presenter()
{
    static ErrorPresenter p;
    return p;
}

// Sees every mouse press in the application and reports those on one calendar (the view, the
// navigation bar and its arrows) before the calendar gets them.
class CalendarPressWatcher : public QObject {
public:
    CalendarPressWatcher(QCalendarWidget* calendar, std::function<void()> onPress)
        : QObject(calendar), m_calendar(calendar), m_onPress(std::move(onPress))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == m_calendar || m_calendar->isAncestorOf(widget)) && m_calendar->isEnabled())
            m_onPress();
        return false;
    }

private:
    QCalendarWidget* m_calendar;
    std::function<void()> m_onPress;
};

// Gives the national holidays on a calendar's pages the colour of Sundays, whatever its date
// range. A page shows days of the months before and after it too, so those are marked with it.
// Formats are only ever added: each month is marked once. The page is checked when it turns,
// when the program sets a date (its signals blocked) and before the days are painted, so no path
// to a page leaves it unmarked; a check costs a lookup in a small set.
class HolidayMarker : public QObject {
public:
    static constexpr const char* kName = "corvelle_holiday_marker";

    explicit HolidayMarker(QCalendarWidget* calendar) : QObject(calendar), m_calendar(calendar)
    {
        setObjectName(QString::fromLatin1(kName));
        connect(calendar, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) { markPage(year, month); });
        if (auto* view = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"))) {
            if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
                area->viewport()->installEventFilter(this);
        }
        markShownPage();
    }

    void markShownPage() { markPage(m_calendar->yearShown(), m_calendar->monthShown()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            markShownPage();
        return QObject::eventFilter(watched, event);
    }

private:
    void markPage(int year, int month)
    {
        const QDate first(year, month, 1);
        for (int offset = -1; offset <= 1; ++offset)
            markMonth(first.addMonths(offset));
    }

    void markMonth(QDate first)
    {
        if (!first.isValid() || m_marked.contains(first))
            return;
        m_marked.insert(first);
        QTextCharFormat holiday;
        holiday.setForeground(m_calendar->weekdayTextFormat(Qt::Sunday).foreground());
        for (const holidays::Holiday& h : holidays::holidaysOf(first.year())) {
            if (h.date.month() == first.month())
                m_calendar->setDateTextFormat(h.date, holiday);
        }
    }

    QCalendarWidget* m_calendar;
    QSet<QDate> m_marked; // first days of the months marked
};

} // namespace

double fontPixels(double points) { return points * kLayoutDpi / 72.0; }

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

void installApplicationLook(QApplication& app)
{
    // fontconfig here knows neither MS font: without this they come out as DejaVu, and the
    // mincho as a gothic.
    QFont::insertSubstitutions(QString::fromUtf8(kGothic), {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QString::fromUtf8(kMincho), {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho")});
    QFont::insertSubstitutions(QStringLiteral("MS PMincho"), {QStringLiteral("IPAPMincho")});
    QLocale::setDefault(japanese());
    app.setFont(gothic(9));

    static bool translated = false;
    if (!translated) {
        auto* translator = new QTranslator(&app);
        if (translator->load(japanese(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(translator);
        translated = true;
    }
    app.setWindowIcon(appIcon());
    installCompositionGuard(app);
}

QPixmap backgroundPhoto()
{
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
    painter.fillRect(rect(), m_background);
    painter.drawPixmap(0, 0, m_photo);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QColor& face)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    if (QStyle* style = buttonStyle())
        button->setStyle(style);
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(pal);
    button->setFont(gothic(9.75, true));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

namespace {

// Fits a label's one-line text again whenever the label is resized.
class OneLineFitter : public QObject {
public:
    static constexpr const char* kName = "corvelle_one_line_fitter";

    explicit OneLineFitter(QLabel* label) : QObject(label), m_label(label)
    {
        setObjectName(QString::fromLatin1(kName));
        label->installEventFilter(this);
    }

    void show(const QString& text)
    {
        m_text = text;
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_label && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        m_label->setWordWrap(false);
        const int room = m_label->contentsRect().width();
        QFont font = m_label->font();
        for (const int stretch : {100, 90, 80, 75}) {
            font.setStretch(stretch);
            if (QFontMetrics(font).horizontalAdvance(m_text) <= room || stretch == 75)
                break;
        }
        m_label->setFont(font);
        const QString shown = QFontMetrics(font).elidedText(m_text, Qt::ElideRight, room);
        m_label->setText(shown);
        m_label->setToolTip(font.stretch() == 100 && shown == m_text ? QString() : m_text);
    }

    QLabel* m_label;
    QString m_text;
};

} // namespace

void setOneLineText(QLabel* label, const QString& text)
{
    auto* fitter = static_cast<OneLineFitter*>(
        label->findChild<QObject*>(QString::fromLatin1(OneLineFitter::kName), Qt::FindDirectChildrenOnly));
    if (!fitter)
        fitter = new OneLineFitter(label);
    fitter->show(text);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                  const QFont& font, const QColor& color, Qt::Alignment alignment, bool autoSize)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setGeometry(geometry);
    if (autoSize)
        fitToText(label);
    return label;
}

void fitToText(QLabel* label)
{
    const QRect geometry = label->geometry();
    QRect fitted(geometry.topLeft(), label->sizeHint());
    if (label->alignment() & Qt::AlignRight)
        fitted.moveRight(geometry.right());
    label->setGeometry(fitted);
}

QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, QRect geometry, const QFont* font,
                            const QColor* textColor)
{
    auto* box = new CellTextBox(parent); // refuses a paste longer than a cell holds
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setTabChangesFocus(true);
    if (font)
        box->setFont(*font);
    if (textColor) {
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, *textColor);
        box->setPalette(pal);
    }
    return box;
}

void setTextBoxOpen(QPlainTextEdit* box, bool open)
{
    box->setReadOnly(!open);
    box->setFocusPolicy(open ? Qt::StrongFocus : Qt::NoFocus);
    if (!open && box->hasFocus())
        box->clearFocus();
    // The greyed colours come from the disabled group of the box's own palette, so a text colour
    // set at making stays with the open box.
    QPalette pal = box->palette();
    const QPalette standard = QApplication::palette(box);
    pal.setColor(QPalette::Base, open ? standard.color(QPalette::Active, QPalette::Base)
                                      : standard.color(QPalette::Disabled, QPalette::Window));
    box->setPalette(pal);
    box->viewport()->setCursor(open ? Qt::IBeamCursor : Qt::ArrowCursor);
}

namespace {

// A frame in the highlight colour around a calendar while the keyboard is in it: the style
// draws no focus rectangle for the calendar's table, so without it nothing shows where the
// keys go. It lies over the calendar's edge and lets every click through.
class FocusFrame : public QWidget {
public:
    static constexpr const char* kName = "corvelle_focus_frame";
    static constexpr int kWidth = 2;

    explicit FocusFrame(QCalendarWidget* calendar) : QWidget(calendar), m_calendar(calendar)
    {
        setObjectName(QString::fromLatin1(kName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        calendar->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
        follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_calendar && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            follow();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), kWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.drawRect(QRectF(rect()).adjusted(kWidth / 2.0, kWidth / 2.0, -kWidth / 2.0, -kWidth / 2.0));
    }

private:
    void follow()
    {
        const QWidget* focus = QApplication::focusWidget();
        const bool inside = focus && (focus == m_calendar || m_calendar->isAncestorOf(focus));
        setGeometry(m_calendar->rect());
        // Only the frame's edge is drawn: the inside stays the calendar's, clicks included.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
        setVisible(inside);
        if (inside)
            raise();
    }

    QCalendarWidget* m_calendar;
};

} // namespace

QCalendarWidget* makeMonthCalendar(QWidget* parent, const char* name, QRect geometry, QDate minimum,
                                   QDate maximum)
{
    auto* calendar = new QCalendarWidget(parent);
    calendar->setObjectName(QString::fromLatin1(name));
    calendar->setLocale(japanese());
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setDateEditEnabled(false);
    calendar->setFont(mincho(9));
    {
        const QSignalBlocker blocker(calendar);
        calendar->setDateRange(minimum, maximum);
    }
    // Six weeks and the navigation bar fit the layout's height only with a slim bar.
    if (auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")))
        bar->setFixedHeight(18);
    QTextCharFormat saturday;
    saturday.setForeground(QColor(0x00, 0x80, 0x80));
    calendar->setWeekdayTextFormat(Qt::Saturday, saturday);
    new HolidayMarker(calendar);
    new FocusFrame(calendar);
    calendar->setMinimumSize(0, 0);
    calendar->setGeometry(geometry);
    return calendar;
}

void setCalendarDate(QCalendarWidget* calendar, QDate date)
{
    {
        const QSignalBlocker blocker(calendar);
        calendar->setSelectedDate(date);
    }
    // The blocked signals included the page's turn.
    if (auto* marker = calendar->findChild<QObject*>(QString::fromLatin1(HolidayMarker::kName), Qt::FindDirectChildrenOnly))
        static_cast<HolidayMarker*>(marker)->markShownPage();
}

void watchCalendarPresses(QCalendarWidget* calendar, std::function<void()> onPress)
{
    new CalendarPressWatcher(calendar, std::move(onPress));
}

void reportProblem(QWidget* parent, const QString& text)
{
    const QString title = QStringLiteral("Corvelle");
    if (presenter()) {
        presenter()(parent, title, text);
        return;
    }
    QMessageBox::warning(parent, title, text);
}

void setErrorPresenter(ErrorPresenter p) { presenter() = std::move(p); }

} // namespace corvelle::look
