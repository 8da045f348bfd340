// Text an input method is still composing when the focus leaves a box of the day window: it is
// entered once, into the box it was typed in, whatever the input method does with its own copy.
//
// The input methods are played by sending the events they send, in the order they send them:
// - Qt's commit as the focus leaves: under ibus and fcitx5 the platform commits the composing
//   text into the box before it is told the focus is about to change; offscreen nothing does.
// - ibus then resets its server, which clears the composition and sends the same text again,
//   by then to the newly focused box.

#include "gui/day/daywindow.h"
#include "gui/look/application.h"
#include "core/store/diarybook.h"
#include "support/controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <utility>

using corvelle::day::DayWindow;
using corvelle::store::DiaryStore;

namespace {

void sendInput(QObject* receiver, const QString& preedit, const QString& commit)
{
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QCoreApplication::sendEvent(receiver, &event);
}

// Commits the composing text into `box` just before the focus leaves it, as Qt's ibus and
// fcitx5 support do. Installed after the program's own filter, so it runs first.
class PlatformCommit : public QObject {
public:
    PlatformCommit(QObject* box, QString text) : m_box(box), m_text(std::move(text)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusAboutToChange && watched == m_box && !m_text.isEmpty())
            sendInput(m_box, QString(), std::exchange(m_text, QString()));
        return false;
    }

private:
    QObject* m_box;
    QString m_text;
};

int rowOf(QDate date) { return int(QDate(2002, 3, 31).daysTo(date)) + 1; }

} // namespace

class TestComposition : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_store = DiaryStore::inMemory();
        m_form = std::make_unique<DayWindow>(corvelle::diary::Diary(m_store, corvelle::diary::SchoolYear::legacy()));
        QVERIFY(m_form->load(QDate(2002, 6, 12)));
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    void enteredOnceIntoItsBox_data()
    {
        QTest::addColumn<QString>("composing");
        QTest::addColumn<bool>("platformCommits");
        QTest::addColumn<bool>("lateCopy");
        QTest::addColumn<QString>("move"); // click, tab, code

        QTest::newRow("ibus, click") << "こくご" << true << true << "click";
        QTest::newRow("ibus, converted, Tab") << "国語" << true << true << "tab";
        QTest::newRow("ibus, from code") << "こくご" << true << true << "code";
        QTest::newRow("fcitx5, click") << "こくご" << true << false << "click";
        QTest::newRow("no copy kept, click") << "国語" << false << false << "click";
        QTest::newRow("no copy kept, Tab") << "こくご" << false << false << "tab";
    }

    // Composing in the schedule box, then into the attendance box, where "a" Return enters あ.
    void enteredOnceIntoItsBox()
    {
        QFETCH(QString, composing);
        QFETCH(bool, platformCommits);
        QFETCH(bool, lateCopy);
        QFETCH(QString, move);

        QPlainTextEdit* schedule = corvelle::test::box(m_form.get(), "Text1");
        QPlainTextEdit* attendance = corvelle::test::box(m_form.get(), "Text2");
        schedule->setFocus();
        QCOMPARE(QApplication::focusWidget(), schedule);
        composeInFocus(composing);

        PlatformCommit platform(schedule, platformCommits ? composing : QString());
        qApp->installEventFilter(&platform);
        if (move == QLatin1String("click"))
            QTest::mouseClick(attendance->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        else if (move == QLatin1String("tab"))
            QTest::keyClick(schedule, Qt::Key_Tab);
        else
            attendance->setFocus();
        qApp->removeEventFilter(&platform);
        QCOMPARE(QApplication::focusWidget(), attendance);
        QCOMPARE(schedule->toPlainText(), composing);

        if (lateCopy)
            sendLateCopy(composing);
        QCOMPARE(attendance->toPlainText(), QString());

        sendInput(attendance, QStringLiteral("あ"), QString());
        sendInput(attendance, QString(), QStringLiteral("あ"));
        QCOMPARE(attendance->toPlainText(), QStringLiteral("あ"));
        QCOMPARE(schedule->toPlainText(), composing);
    }

    // The same text entered again on purpose after the late copy was dropped is kept, and a
    // composition ended by Return before the focus moves expects no late copy.
    void laterInputIsKept()
    {
        QPlainTextEdit* schedule = corvelle::test::box(m_form.get(), "Text1");
        QPlainTextEdit* attendance = corvelle::test::box(m_form.get(), "Text2");
        schedule->setFocus();
        composeInFocus(QStringLiteral("こくご"));
        sendInput(schedule, QString(), QStringLiteral("こくご")); // Return
        sendInput(schedule, QString(), QString());
        QTest::mouseClick(attendance->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(QApplication::focusWidget(), attendance);
        sendInput(attendance, QString(), QStringLiteral("こくご"));
        QCOMPARE(attendance->toPlainText(), QStringLiteral("こくご"));
        QCOMPARE(schedule->toPlainText(), QStringLiteral("こくご"));

        composeInFocus(QStringLiteral("ごご"));
        QTest::keyClick(attendance, Qt::Key_Tab);
        sendLateCopy(QStringLiteral("ごご"));
        QCOMPARE(attendance->toPlainText(), QStringLiteral("こくごごご"));
        // The copy comes once; typed again, it counts.
        sendInput(QApplication::focusObject(), QString(), QStringLiteral("ごご"));
        QCOMPARE(corvelle::test::box(m_form.get(), "Text3", 0)->toPlainText(), QStringLiteral("ごご"));
    }

    // A change of date by the calendar while composing stores the text for the day it was
    // typed on, once; the new day's box stays as stored.
    void dateChangeStoresComposingText_data()
    {
        QTest::addColumn<bool>("platformCommits");
        QTest::addColumn<bool>("lateCopy");
        QTest::newRow("ibus") << true << true;
        QTest::newRow("no copy kept") << false << false;
    }

    void dateChangeStoresComposingText()
    {
        QFETCH(bool, platformCommits);
        QFETCH(bool, lateCopy);
        QPlainTextEdit* schedule = corvelle::test::box(m_form.get(), "Text1");
        schedule->setFocus();
        composeInFocus(QStringLiteral("遠足"));

        PlatformCommit platform(schedule, platformCommits ? QStringLiteral("遠足") : QString());
        qApp->installEventFilter(&platform);
        corvelle::test::calendar(m_form.get())->setFocus(Qt::MouseFocusReason);
        qApp->removeEventFilter(&platform);
        if (lateCopy)
            sendLateCopy(QStringLiteral("遠足"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);

        QCOMPARE(m_form->date(), QDate(2002, 6, 13));
        QCOMPARE(schedule->toPlainText(), QString());
        auto book = corvelle::store::open_diary_book(m_store);
        const QString stored = book.read_cell(rowOf(QDate(2002, 6, 12)), 2);
        const QString next = book.read_cell(rowOf(QDate(2002, 6, 13)), 2);
        book.close_diary_book();
        QCOMPARE(stored, QStringLiteral("遠足"));
        QCOMPARE(next, QString());
    }

private:
    // Romaji typed one key at a time, as the input method shows it while composing.
    static void composeInFocus(const QString& text)
    {
        for (qsizetype i = 1; i <= text.size(); ++i)
            sendInput(QApplication::focusObject(), text.left(i), QString());
    }

    // What ibus sends after its reset: the composition cleared, then the text once more.
    static void sendLateCopy(const QString& text)
    {
        sendInput(QApplication::focusObject(), QString(), QString());
        sendInput(QApplication::focusObject(), QString(), text);
    }

    DiaryStore m_store = DiaryStore::inMemory();
    std::unique_ptr<DayWindow> m_form;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    corvelle::look::installApplicationLook(app);
    TestComposition test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_composition.moc"
