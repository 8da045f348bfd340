#include "look/textbox.h"

#include "look/problems.h"
#include "diary/entries.h"

#include <QMimeData>
#include <QTextCursor>

namespace corvelle::look {

CellTextBox::CellTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

int CellTextBox::maxChars() { return diary::kMaxFieldChars; }

void CellTextBox::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && !isReadOnly()) {
        // The text after the paste: what stays of the box, plus what comes in place of the
        // selection. Counted before anything is laid out.
        const qsizetype kept = document()->characterCount() - 1 - (textCursor().selectionEnd() - textCursor().selectionStart());
        // Line ends come in as CR LF from some programs; the box keeps one character for each.
        const qsizetype incoming = source->text().size() - source->text().count(QStringLiteral("\r\n"));
        if (kept + incoming > maxChars()) {
            reportProblem(this, QStringLiteral("貼り付けようとした文章が長すぎます（%1 文字）。1つの欄に入るのは %2 文字までです。\n"
                                               "貼り付けはしませんでした。欄の内容は貼り付ける前のままです。"
                                               "文章を短くしてから、もう一度貼り付けてください。")
                                    .arg(incoming)
                                    .arg(maxChars()));
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace corvelle::look
