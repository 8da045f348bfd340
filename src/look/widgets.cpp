/*
 * Builds the windows' buttons, labels and text boxes with their look set in one place, so each
 * window only places them. A button gets a shared classic style with its face colour, a label gets
 * its colour and alignment with a see-through background, and a text box is a CellTextBox set to
 * wrap at the widget width with no horizontal scroll bar.
 */
#include "look/widgets.h"

#include "look/textbox.h"
#include "look/units.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace corvelle::look {

namespace {

// The classic style shows a palette's button colour exactly, with a bevel; the platform style
// lightens it. One instance serves every button.
QStyle* buttonStyle()
{
    // QPointer clears itself if the style is ever destroyed, so the next call makes a new one
    // instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = QStyleFactory::create(QStringLiteral("Windows"));
        // Parenting to the application ties the shared style's lifetime to qApp, not to any single
        // button that uses it.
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
    // When the factory has no "Windows" style, the button keeps the platform style and only gets
    // the palette below.
    if (QStyle* style = buttonStyle())
        button->setStyle(style);
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, face);
    pal.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(pal);
    button->setFont(gothic(9.75, true));
    // A button that is not auto-default does not become the dialog's default when it takes focus,
    // so Enter in a window does not press it.
    button->setAutoDefault(false);
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font, const QColor& color,
                  Qt::Alignment alignment)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // Text always hangs from the top of the label; only the horizontal alignment comes from the
    // caller.
    label->setAlignment(alignment | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

void fitToText(QLabel* label)
{
    const QRect geometry = label->geometry();
    // The label keeps its top-left corner and takes the size its text asks for.
    QRect fitted(geometry.topLeft(), label->sizeHint());
    // A right-aligned label keeps its right edge: at x 100 to 299 with a hint 80 wide, it ends up
    // spanning 220 to 299.
    if (label->alignment() & Qt::AlignRight)
        fitted.moveRight(geometry.right());
    label->setGeometry(fitted);
}

QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, const QFont* font, const QColor* textColor)
{
    // Returned as a plain QPlainTextEdit; onTextSettled relies on the box being a CellTextBox made
    // here.
    auto* box = new CellTextBox(parent); // refuses a paste longer than a cell holds
    box->setObjectName(QString::fromLatin1(name));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves to the next field instead of typing a tab character into the cell.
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

} // namespace corvelle::look
