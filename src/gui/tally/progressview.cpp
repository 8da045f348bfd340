#include "gui/tally/progressview.h"

#include "core/print/chart.h"

#include <QPainter>

namespace corvelle::tally {

ProgressView::ProgressView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressView"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void ProgressView::setProgress(YearProgress progress)
{
    m_progress = std::move(progress);
    update();
}

void ProgressView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The picture's lengths are dots of 96 to the inch: a widget's logical pixels.
    print::drawProgress(painter, QRectF(rect()).adjusted(6, 4, -6, -4), m_progress);
}

} // namespace corvelle::tally
