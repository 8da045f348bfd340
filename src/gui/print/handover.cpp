/*
 * Asks how many weeks (1 to 53, suggesting 4) and where to save, reads the hand-over pack from the
 * diary, writes it as one PDF and tells where it went. Each question goes through the matching
 * HandoverQuestions member when it is set, else through Qt's standard dialog. Cancelling either
 * question, a diary that cannot be read or a failed write returns false. The PDF's folder is
 * remembered only after the file is written.
 */
#include "gui/print/handover.h"

#include "core/diary/failure.h"
#include "core/print/handover.h"
#include "core/print/paper.h"
#include "core/print/render.h"
#include "gui/look/problems.h"
#include "gui/print/preview.h"

#include <QFileDialog>
#include <QInputDialog>

#include <memory>

namespace corvelle::print {

namespace {

constexpr int kSuggestedWeeks = 4;
constexpr int kMostWeeks = 53;

// A function-local static, so the held questions exist on first use; setHandoverQuestions replaces
// all three members at once.
HandoverQuestions& questions()
{
    static HandoverQuestions held;
    return held;
}

} // namespace

void setHandoverQuestions(HandoverQuestions asked) { questions() = std::move(asked); }

QString handoverPdfName(QDate from) { return QStringLiteral("引き継ぎ_%1.pdf").arg(from.toString(Qt::ISODate)); }

bool writeHandover(QWidget* parent, const diary::Diary& diary, QDate from)
{
    std::optional<int> weeks;
    if (questions().weeks) {
        weeks = questions().weeks(parent, kSuggestedWeeks);
    } else {
        bool ok = false;
        const int n = QInputDialog::getInt(parent, QStringLiteral("引き継ぎ"),
                                           QStringLiteral("%1 から何週間分を引き継ぎの資料にしますか。").arg(diary::dayCaption(from)),
                                           kSuggestedWeeks, 1, kMostWeeks, 1, &ok);
        if (ok)
            weeks = n;
    }
    // Empty when the teacher cancelled the dialog or the replaced question gave nothing.
    if (!weeks)
        return false;
    const QString suggested = suggestedPdfPath(PdfTarget{handoverPdfName(from), diary.store().folder()});
    const QString path = questions().path ? questions().path(parent, suggested)
                                          : QFileDialog::getSaveFileName(parent, QStringLiteral("引き継ぎの PDF を保存"), suggested,
                                                                         QStringLiteral("PDF (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return false;
    std::shared_ptr<const Handover> handover;
    const bool read = look::attempt(
        diary::Action::Load,
        [&] { handover = std::make_shared<const Handover>(readHandover(diary, from, *weeks, yearHoursChoice(diary))); },
        [parent](const QString& text) { look::reportProblem(parent, text); });
    // look::attempt has already told the problem through reportProblem; nothing was written.
    if (!read)
        return false;
    try {
        // Uses the default PaperChoice, not the paper remembered by the preview.
        writePdfOfDocuments(handoverDocuments(handover, rememberedWeekOptions()), path, pageLayout(PaperChoice{}),
                            handoverTitle(*handover), diary.store().folder());
    } catch (const PrintError& error) {
        look::reportProblem(parent, error.message());
        return false;
    }
    rememberPdfFolder(path);
    if (questions().written)
        questions().written(parent, path);
    else
        tellPdfWritten(parent, path, QStringLiteral("引き継ぎの PDF を保存しました（%1～%2）。")
                                         .arg(diary::dayCaption(handover->from), diary::dayCaption(handover->to)));
    return true;
}

} // namespace corvelle::print
