#pragma once

// The lesson-hour window's second tab (進み具合): the picture of the year's lesson hours, drawn
// by the same function as its print and PDF (core/print/chart.h), so that all three show alike.

#include "core/tally/progress.h"

#include <QWidget>

namespace corvelle::tally {

class ProgressView : public QWidget {
    Q_OBJECT
public:
    explicit ProgressView(QWidget* parent = nullptr);
    void setProgress(YearProgress progress);
    const YearProgress& progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    YearProgress m_progress;
};

} // namespace corvelle::tally
