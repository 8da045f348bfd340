#pragma once

// The paper a week plan or a month is printed on: A4 (the default), JIS B4 or A3, landscape
// unless the teacher turns it. The last choice is remembered for the next print.

#include <QPageLayout>
#include <QString>

#include <optional>

namespace corvelle::print {

enum class Paper { A4, JisB4, A3 };

struct PaperChoice {
    Paper paper = Paper::A4;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;

    friend bool operator==(const PaperChoice&, const PaperChoice&) = default;
};

// "A4", "B4 (JIS)", "A3".
QString paperName(Paper paper);
// The page: the paper's size, the orientation, 10 mm margins.
QPageLayout pageLayout(const PaperChoice& choice);
// The choice a page layout shows, when its paper is one of the three.
std::optional<PaperChoice> choiceOf(const QPageLayout& layout);

// The choice kept in the program's settings (organization and application "Corvelle"); the
// default when none is kept or what is kept is not a choice.
PaperChoice rememberedPaper();
void rememberPaper(const PaperChoice& choice);

} // namespace corvelle::print
