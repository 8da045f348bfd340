/*
 * Turns a workbook error and the action it interrupted into the words shown to the teacher.
 * failureOf picks a headline for the action and takes the error's own message as the cause. Only
 * for Open does it add a note that data.xls was not written, and it leaves that note out for error
 * kinds whose messages already say so. failureText joins the parts as paragraphs.
 */
#include "core/diary/failure.h"

#include "core/store/diarybook.h"

namespace corvelle::diary {

namespace {

bool saysNothingWritten(store::StoreError::Kind kind)
{
    using Kind = store::StoreError::Kind;
    // These four kinds are the ones whose messages already state that nothing was written.
    return kind == Kind::NotWorkbook || kind == Kind::NoSheet || kind == Kind::NotAFile || kind == Kind::TextTooLong;
}

} // namespace

Failure failureOf(Action action, const store::StoreError& error)
{
    Failure failure;
    failure.cause = error.message();
    switch (action) {
    case Action::Open:
        failure.headline = QStringLiteral("今日の日記を読み込めませんでした。");
        // The messages of a damaged or odd file say themselves that nothing was written to it.
        if (!saysNothingWritten(error.kind()))
            failure.nothingWritten = QStringLiteral("data.xls には何も書き込んでいません。");
        break;
    case Action::Load:
        failure.headline = QStringLiteral("日記のデータを読み込めませんでした。");
        break;
    case Action::Store:
        failure.headline = QStringLiteral("日記のデータを保存できませんでした。");
        break;
    case Action::StoreAndLoad:
        failure.headline = QStringLiteral("日付を切り替えられませんでした。");
        break;
    }
    return failure;
}

QString failureText(Action action, const store::StoreError& error)
{
    const Failure failure = failureOf(action, error);
    QString text = failure.headline + QStringLiteral("\n\n") + failure.cause;
    // An empty note is left out, so the text never ends with a blank paragraph.
    if (!failure.nothingWritten.isEmpty())
        text += QStringLiteral("\n\n") + failure.nothingWritten;
    return text;
}

} // namespace corvelle::diary
