/*
 * Maps the three Paper values to Qt page sizes and builds page layouts with 10 mm margins on every
 * side. choiceOf maps a layout back to a choice by its page size alone. The last choice is kept in
 * QSettings under two keys as plain strings. rememberPaper writes exactly the strings that
 * rememberedPaper recognises, and any other stored value reads back as the default.
 */
#include "core/print/paper.h"

#include <QMarginsF>
#include <QPageSize>
#include <QSettings>

namespace corvelle::print {

namespace {

constexpr double kMarginMillimetres = 10.0;

QSettings settings()
{
    // Named here rather than taken from the application, so that the command line (which sets
    // no names) and the windows share one file.
    return QSettings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
}

// The return after the switch covers values outside the enumerators.
QPageSize::PageSizeId sizeId(Paper paper)
{
    switch (paper) {
    case Paper::A4: return QPageSize::A4;
    case Paper::JisB4: return QPageSize::JisB4;
    case Paper::A3: return QPageSize::A3;
    }
    return QPageSize::A4;
}

const QString kPaperKey = QStringLiteral("print/paper");
const QString kOrientationKey = QStringLiteral("print/orientation");

} // namespace

QString paperName(Paper paper)
{
    switch (paper) {
    case Paper::A4: return QStringLiteral("A4");
    case Paper::JisB4: return QStringLiteral("B4 (JIS)");
    case Paper::A3: return QStringLiteral("A3");
    }
    // A value outside the enumerators gets an empty name.
    return {};
}

QPageLayout pageLayout(const PaperChoice& choice)
{
    // The margins are in millimetres because of the unit given last.
    return QPageLayout(QPageSize(sizeId(choice.paper)), choice.orientation,
                       QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
                       QPageLayout::Millimeter);
}

std::optional<PaperChoice> choiceOf(const QPageLayout& layout)
{
    // Only the page size is compared; the layout's orientation is taken over as it is. Any other
    // size gives no choice.
    for (const Paper paper : {Paper::A4, Paper::JisB4, Paper::A3}) {
        if (layout.pageSize().id() == sizeId(paper))
            return PaperChoice{paper, layout.orientation()};
    }
    return std::nullopt;
}

PaperChoice rememberedPaper()
{
    const QSettings s = settings();
    PaperChoice choice;
    const QString paper = s.value(kPaperKey).toString();
    // Anything other than "JisB4" or "A3", including no stored value, leaves A4.
    if (paper == QStringLiteral("JisB4"))
        choice.paper = Paper::JisB4;
    else if (paper == QStringLiteral("A3"))
        choice.paper = Paper::A3;
    // Anything other than "portrait" leaves landscape.
    if (s.value(kOrientationKey).toString() == QStringLiteral("portrait"))
        choice.orientation = QPageLayout::Portrait;
    return choice;
}

void rememberPaper(const PaperChoice& choice)
{
    QSettings s = settings();
    // Stored as the same strings rememberedPaper tests, with A4 for any other paper.
    s.setValue(kPaperKey, choice.paper == Paper::JisB4 ? QStringLiteral("JisB4")
                          : choice.paper == Paper::A3  ? QStringLiteral("A3")
                                                       : QStringLiteral("A4"));
    s.setValue(kOrientationKey, choice.orientation == QPageLayout::Portrait ? QStringLiteral("portrait")
                                                                             : QStringLiteral("landscape"));
}

} // namespace corvelle::print
