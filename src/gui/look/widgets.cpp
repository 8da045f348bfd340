/*
 * Makes the windows' buttons, labels and text boxes in the layouts' colours and fonts, and keeps
 * one-line texts inside their width. Two fitters are owned by the widget they watch and refit at
 * each resize. The label fitter narrows the stretch down to 75 and then elides. The line-box
 * fitter narrows and then shrinks the type. Both show the full text as a tooltip whenever what is
 * shown differs from it.
 */
#include "gui/look/widgets.h"

#include "gui/look/textbox.h"
#include "gui/look/units.h"

#include <QApplication>
#include <QFontMetrics>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>

#include <utility>

namespace corvelle::look {

namespace {

// The classic style shows a palette's button colour exactly, with a bevel; the platform style
// lightens it. One instance serves every button.
QStyle* buttonStyle()
{
    // The style belongs to the application; if it is destroyed, the QPointer turns null and the
    // next call makes another rather than handing out a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        // A null result from QStyleFactory leaves the buttons in the platform style, as makeButton
        // checks.
        if (style)
            style->setParent(qApp);
    }
    return style;
}

} // namespace

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QColor& face)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    if (QStyle* style = buttonStyle())
        button->setStyle(style);
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::ButtonText, Qt::black);
    // A button that cannot be pressed now (元に戻す with nothing to undo) must look it.
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    button->setPalette(pal);
    button->setFont(gothic(9.75, true));
    // With autoDefault off, the button does not become a dialog's default when it takes the focus.
    button->setAutoDefault(false);
    return button;
}

namespace {

// Fits a label's one-line text again whenever the label is resized.
class OneLineFitter : public QObject {
public:
    // The name by which setOneLineText finds a label's fitter again, so later calls reuse it
    // instead of adding another filter.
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
        // Stops at the first stretch that fits, or at 75. For example, with a room of 100 px and
        // text 120, 105 and 95 px wide at 100, 90 and 80, it stops at 80. Text still too wide at
        // 75 is cut by elidedText below.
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

namespace {

// Fits a one-line box's type to its text whenever the text or the box's width changes.
class LineTextFitter : public QObject {
public:
    // m_font is the box's font at construction, and every fit starts from it, so the type grows
    // back when the text gets shorter.
    explicit LineTextFitter(QLineEdit* box) : QObject(box), m_box(box), m_font(box->font())
    {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &LineTextFitter::fit);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    // The width the box shows its text in, as QLineEdit lays it out.
    int room() const
    {
        QStyleOptionFrame option;
        option.initFrom(m_box);
        option.lineWidth = m_box->hasFrame() ? m_box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_box) : 0;
        const QRect contents = m_box->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_box)
                                   .marginsRemoved(m_box->textMargins());
        constexpr int kInnerMargin = 2; // QLineEdit's own, each side
        constexpr int kCaret = 1;
        // For example, contents 100 px wide leave 100 − 4 − 1 = 95 px for the text.
        return contents.width() - 2 * kInnerMargin - kCaret;
    }

    void fit()
    {
        const QString text = m_box->text();
        const int room = this->room();
        QFont font = m_font;
        bool fits = QFontMetrics(font).horizontalAdvance(text) <= room;
        // Each step starts again from m_font, so the scales never compound. If nothing fits, the
        // last step (75, 0.8) stays.
        for (const auto& [stretch, scale] : {std::pair{90, 1.0}, {80, 1.0}, {75, 1.0}, {75, 0.9}, {75, 0.8}}) {
            if (fits)
                break;
            font = m_font;
            font.setStretch(stretch);
            // A font sized in pixels has no point size, so its pixel size is scaled instead; for
            // example, 16 px × 0.9 rounds to 14.
            if (m_font.pointSizeF() > 0)
                font.setPointSizeF(m_font.pointSizeF() * scale);
            else
                font.setPixelSize(qRound(m_font.pixelSize() * scale));
            fits = QFontMetrics(font).horizontalAdvance(text) <= room;
        }
        if (m_box->font() != font)
            m_box->setFont(font);
        m_box->setToolTip(fits && font == m_font ? QString() : text);
    }

    QLineEdit* m_box;
    QFont m_font;
};

} // namespace

void fitLineText(QLineEdit* box) { new LineTextFitter(box); }

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font, const QColor& color,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

void fitToText(QLabel* label)
{
    const QRect geometry = label->geometry();
    // Keeps the top-left corner and takes the text's size; a right-aligned label keeps its right
    // edge, so it grows or shrinks to the left.
    QRect fitted(geometry.topLeft(), label->sizeHint());
    if (label->alignment() & Qt::AlignRight)
        fitted.moveRight(geometry.right());
    label->setGeometry(fitted);
}

QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, const QFont* font, const QColor* textColor)
{
    auto* box = new CellTextBox(parent); // refuses a paste longer than a cell holds
    box->setObjectName(QString::fromLatin1(name));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control instead of typing a tab; CellTextBox then puts the caret at
    // the end of the text.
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
    // A closed box stays enabled but takes the standard disabled window colour as its background,
    // so it looks greyed; an open one takes the standard active base.
    pal.setColor(QPalette::Base, open ? standard.color(QPalette::Active, QPalette::Base)
                                      : standard.color(QPalette::Disabled, QPalette::Window));
    box->setPalette(pal);
    box->viewport()->setCursor(open ? Qt::IBeamCursor : Qt::ArrowCursor);
}

} // namespace corvelle::look
