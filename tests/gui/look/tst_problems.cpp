// What the teacher reads when the workbook fails under a window: what failed (the diary's words),
// then what became of the texts on screen and what to do (the windows' words), word for word.

#include "gui/look/problems.h"
#include "core/store/diarybook.h"

#include <QTest>

using corvelle::diary::Action;
using corvelle::store::StoreError;

// Needed so that QTest::addColumn and QFETCH can carry these types in the data rows.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(StoreError::Kind)

class TestProblems : public QObject {
    Q_OBJECT

private slots:
    void problemText_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<StoreError::Kind>("kind");
        QTest::addColumn<QString>("expected");
        // Fills each row's %1; problemText below is given an error with this same text, so the
        // messages compare word for word.
        const QString cause = QStringLiteral("原因の説明です。");
        // For a missing file, the message adds that data.xls was not written. Both start-up rows
        // end by saying the program quits.
        QTest::newRow("start-up, file missing")
            << Action::Open << StoreError::Kind::Missing
            << QStringLiteral("今日の日記を読み込めませんでした。\n\n%1\n\ndata.xls には何も書き込んでいません。"
                              "原因を取り除いてから、Corvelle をもう一度起動してください。Corvelle を終了します。")
                   .arg(cause);
        // A damaged file's own message says that nothing was written to it.
        QTest::newRow("start-up, damaged file")
            << Action::Open << StoreError::Kind::NotWorkbook
            << QStringLiteral("今日の日記を読み込めませんでした。\n\n%1\n\n"
                              "原因を取り除いてから、Corvelle をもう一度起動してください。Corvelle を終了します。")
                   .arg(cause);
        // A failed load says the screen still shows what it showed before the load.
        QTest::newRow("load") << Action::Load << StoreError::Kind::Unreadable
                              << QStringLiteral("日記のデータを読み込めませんでした。\n\n%1\n\n画面の内容は読み込む前のままです。").arg(cause);
        // A failed store and a failed change of date both say the typed text is still on screen,
        // and each names its own step to retry.
        QTest::newRow("store") << Action::Store << StoreError::Kind::DiskFull
                               << QStringLiteral("日記のデータを保存できませんでした。\n\n%1\n\n"
                                                 "入力した内容は画面に残っています。原因を取り除いてから、もう一度保存してください。")
                                      .arg(cause);
        QTest::newRow("change of date") << Action::StoreAndLoad << StoreError::Kind::InUse
                                        << QStringLiteral("日付を切り替えられませんでした。\n\n%1\n\n"
                                                          "入力した内容は画面に残っています。原因を取り除いてから、もう一度日付を選んでください。")
                                               .arg(cause);
    }

    void problemText()
    {
        QFETCH(Action, action);
        QFETCH(StoreError::Kind, kind);
        QFETCH(QString, expected);
        const StoreError error(kind, QStringLiteral("原因の説明です。"));
        QCOMPARE(corvelle::look::problemText(action, error), expected);

        // A window's attempt tells exactly that, once, and reports the failure.
        QStringList told;
        // attempt runs the callable; a thrown StoreError becomes the same message, passed to the
        // teller, and a false result.
        const bool ok = corvelle::look::attempt(
            action, [&] { throw error; }, [&](const QString& text) { told << text; });
        QVERIFY(!ok);
        QCOMPARE(told, QStringList{expected});
    }

    // A callable that does not throw gives true. Any exception that is not a StoreError leaves
    // attempt unchanged, and in neither case is anything told.
    void attemptPassesSuccessAndOtherErrorsThrough()
    {
        QStringList told;
        QVERIFY(corvelle::look::attempt(Action::Load, [] {}, [&](const QString& text) { told << text; }));
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
                                 corvelle::look::attempt(
                                     Action::Load, [] { throw std::logic_error("not the workbook"); },
                                     [&](const QString& text) { told << text; }));
        QVERIFY(told.isEmpty());
    }
};

// No widgets are made, because the messages reach the teller as text.
QTEST_GUILESS_MAIN(TestProblems)
#include "tst_problems.moc"
