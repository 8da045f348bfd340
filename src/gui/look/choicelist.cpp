#include "gui/look/choicelist.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace corvelle::look {

namespace {

// What a name and the typed text are compared as: ＡＢＣ, abc and ABC alike.
QString matchKey(const QString& text) { return text.normalized(QString::NormalizationForm_KC).trimmed().toCaseFolded(); }

} // namespace

ChoiceList::ChoiceList(const QStringList& names, QWidget* parent) : QListWidget(parent), m_names(names)
{
    for (const QString& name : m_names)
        m_keys << matchKey(name);
    // The box keeps the keyboard: the strip is clicked, never tabbed into.
    setFocusPolicy(Qt::NoFocus);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(3);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(fontMetrics().height() + 2 * spacing() + 2 * frameWidth() + 6);
    // The picked name shows as picked although the box, not the strip, has the focus.
    QPalette pal = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    setPalette(pal);
    setToolTip(QStringLiteral("入力中の名前の候補です。クリックするか、↓↑で選んで Enter か Tab で入ります。"));
    connect(this, &QListWidget::itemClicked, this, &ChoiceList::take);
}

void ChoiceList::serve(QLineEdit* box)
{
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this, box] { offer(box); });
}

void ChoiceList::offer(QLineEdit* box)
{
    if (m_taking)
        return;
    clear();
    m_box = box;
    const QString typed = matchKey(box->text());
    if (typed.isEmpty())
        return;
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_keys[i].contains(typed))
            addItem(m_names[i]);
    // Nothing is picked until the teacher picks it.
    setCurrentItem(nullptr);
    clearSelection();
}

void ChoiceList::take(const QListWidgetItem* item)
{
    if (!item || !m_box)
        return;
    // As an edit of the box, so that Ctrl+Z in it takes the name back.
    m_taking = true;
    m_box->selectAll();
    m_box->insert(item->text());
    m_taking = false;
    withdraw();
}

void ChoiceList::withdraw()
{
    clear();
    m_box.clear();
}

bool ChoiceList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || count() == 0)
        return QListWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        withdraw();
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const int row = currentRow();
        switch (key->key()) {
        case Qt::Key_Down:
            setCurrentRow(std::min(row + 1, count() - 1));
            return true;
        case Qt::Key_Up:
            setCurrentRow(std::max(row - 1, 0));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentItem()) {
                take(currentItem());
                return true;
            }
            withdraw();
            break;
        case Qt::Key_Tab:
            if (currentItem())
                take(currentItem());
            withdraw();
            break; // the focus moves on
        case Qt::Key_Backtab:
            withdraw();
            break;
        case Qt::Key_Escape:
            withdraw();
            return true; // closes the strip, not the window
        default:
            break;
        }
    }
    return QListWidget::eventFilter(watched, event);
}

} // namespace corvelle::look
