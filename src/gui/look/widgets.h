#pragma once

// The controls every window is made of: coloured buttons, transparent labels, text boxes.
// The makers give a control its object name and look but no place: a window places its
// controls from its layout table afterwards (look::placeControls, layout.h), or sets a geometry.

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace corvelle::look {

// A command button whose face shows exactly `face`, still with a button's bevel; bold 9.75 pt
// gothic.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QColor& face);

// A transparent label.
// Shows `text` on one line of `label`, never broken inside: as it is when it fits the label's
// width, else set narrower (長体, down to three quarters of its width), else cut short with
// "…"; whenever it is not shown as it is, the whole text is the label's tooltip. The label
// keeps fitting it when its width changes.
void setOneLineText(QLabel* label, const QString& text);

// Keeps the text of a one-line box readable whole when it is wider than the box (a long
// subject name such as 総合的な学習の時間): its type is set narrower (長体, down to three
// quarters of its width), then smaller (down to four fifths of its size); whenever it is not
// shown at the box's own type, or does not fit even so, the whole text is the box's tooltip.
// The box keeps fitting as its text and width change.
void fitLineText(QLineEdit* box);

// Opens a text box for typing, or closes it (a day the diary has no row for): a closed box is
// read-only, greyed, takes no focus and so shows no caret.
void setTextBoxOpen(QPlainTextEdit* box, bool open);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QFont& font, const QColor& color,
                  Qt::Alignment alignment = Qt::AlignLeft);

// Gives a label the size of its text, keeping its top-left corner (its right edge when it is
// right-aligned).
void fitToText(QLabel* label);

// A multi-line text box (plain text, words wrapped, vertical scroll bar as needed).
QPlainTextEdit* makeTextBox(QWidget* parent, const char* name, const QFont* font = nullptr,
                            const QColor* textColor = nullptr);

} // namespace corvelle::look
