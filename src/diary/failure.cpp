#include "diary/failure.h"

#include "store/diarybook.h"

namespace corvelle::diary {

namespace {

bool saysNothingWritten(store::StoreError::Kind kind)
{
    using Kind = store::StoreError::Kind;
    return kind == Kind::NotWorkbook || kind == Kind::NoSheet || kind == Kind::NotAFile || kind == Kind::TextTooLong;
}

} // namespace

QString failureText(Action action, const store::StoreError& error)
{
    QString headline;
    QString advice;
    switch (action) {
    case Action::Open:
        headline = QStringLiteral("今日の日記を読み込めませんでした。");
        // The messages of a damaged or odd file say themselves that nothing was written to it.
        if (!saysNothingWritten(error.kind()))
            advice = QStringLiteral("data.xls には何も書き込んでいません。");
        advice += QStringLiteral("原因を取り除いてから、Corvelle をもう一度起動してください。Corvelle を終了します。");
        break;
    case Action::Load:
        headline = QStringLiteral("日記のデータを読み込めませんでした。");
        advice = QStringLiteral("画面の内容は読み込む前のままです。");
        break;
    case Action::Store:
        headline = QStringLiteral("日記のデータを保存できませんでした。");
        advice = QStringLiteral("入力した内容は画面に残っています。原因を取り除いてから、もう一度保存してください。");
        break;
    case Action::StoreAndLoad:
        headline = QStringLiteral("日付を切り替えられませんでした。");
        advice = QStringLiteral("入力した内容は画面に残っています。原因を取り除いてから、もう一度日付を選んでください。");
        break;
    }
    return headline + QStringLiteral("\n\n") + error.message() + QStringLiteral("\n\n") + advice;
}

bool attempt(Action action, const std::function<void()>& operation, const std::function<void(const QString&)>& tell)
{
    try {
        operation();
    } catch (const store::StoreError& error) {
        tell(failureText(action, error));
        return false;
    }
    return true;
}

} // namespace corvelle::diary
