#pragma once

// 引き継ぎ from the week window: the hand-over pack (core/print/handover.h) of a number of weeks
// from the shown week's Monday, written as one PDF where the teacher says (suggested as
// 引き継ぎ_2026-09-14.pdf beside the diary, or in the folder of the last PDF), then told where it
// went. The caller stores the week first, so that the pack holds what the window shows. Nothing is
// written to the diary.

#include "core/diary/diary.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvelle::print {

// What 引き継ぎ asks; tests replace it. Each gives nothing (or empty) when the teacher cancels.
struct HandoverQuestions {
    std::function<std::optional<int>(QWidget* parent, int suggested)> weeks;
    std::function<QString(QWidget* parent, const QString& suggested)> path;
    std::function<void(QWidget* parent, const QString& path)> written;
};
void setHandoverQuestions(HandoverQuestions questions); // empty members: the standard dialogs

// "引き継ぎ_2026-09-14.pdf"
QString handoverPdfName(QDate from);

// The pack from `from` (the shown week's first day of the year, Monday or later). True when the
// file was written; problems are told through look::reportProblem.
bool writeHandover(QWidget* parent, const diary::Diary& diary, QDate from);

} // namespace corvelle::print
