// Ctrl+Z takes back, and Ctrl+Shift+Z and Ctrl+Y bring again, what came into a box: typing, a
// paste, an input method's commit (also the one the composition guard makes as the focus
// leaves). A paste the box refuses leaves the history as it was. One Ctrl+Z takes back one run of
// typing: a pause or a paste ends it.

#include "gui/look/composition.h"
#include "gui/look/problems.h"
#include "gui/look/textbox.h"
#include "gui/look/widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvelle;

namespace {

// The clock the text boxes read, in milliseconds. Tests only ever add to it, through a "wait:"
// action, and it is never reset between tests, so a pause is measured from wherever the clock
// already stands.
qint64 fakeNow = 0; // what the boxes read as the time, in milliseconds
qint64 readFakeNow() { return fakeNow; }

} // namespace

class TestUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Giving the boxes this clock lets a "wait:" action stand for a pause without the test
        // sleeping, and makes run endings depend only on the values added to fakeNow.
        look::CellTextBox::setClock(readFakeNow);
        // Every message the boxes report goes into m_told rather than to a dialog.
        // refusedPasteKeepsTheHistory relies on exactly one entry appearing after the refused
        // paste.
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_told << text; });
        // The guard is installed once for the whole application. The "preedit" row relies on it to
        // commit an unfinished composition when the focus leaves the box.
        look::installCompositionGuard(*qApp);
    }

    void init()
    {
        // Each test gets a fresh window, so no history carries over between tests. cleanup
        // destroys the window and both boxes with it.
        m_window = std::make_unique<QWidget>();
        m_box = look::makeTextBox(m_window.get(), "Text1");
        // The second box is there only so the "preedit" row can take the focus away from m_box and
        // give it back.
        m_other = look::makeTextBox(m_window.get(), "Text2");
        m_box->setGeometry(0, 0, 200, 80);
        m_other->setGeometry(0, 90, 200, 80);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // A loaded text is where the history begins.
        m_box->setPlainText(QStringLiteral("朝の会"));
        // The caret goes to the end so that typed and pasted text is appended, which is why the
        // checks compare against before + added.
        m_box->moveCursor(QTextCursor::End);
        m_box->setFocus();
        QTRY_VERIFY(m_box->hasFocus());
        // Anything reported while setting up is dropped, so each test counts only its own
        // messages.
        m_told.clear();
    }
    void cleanup() { m_window.reset(); }

    void undoAndRedo_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("redoKey");
        QTest::addColumn<int>("redoModifiers");
        const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        QTest::newRow("typed, Ctrl+Shift+Z") << QStringLiteral("type") << QStringLiteral("abc") << int(Qt::Key_Z) << ctrlShift;
        QTest::newRow("typed, Ctrl+Y") << QStringLiteral("type") << QStringLiteral("abc") << int(Qt::Key_Y) << ctrl;
        // The pasted text holds a line break, so this row checks that one Ctrl+Z takes back a
        // paste spanning two lines.
        QTest::newRow("pasted") << QStringLiteral("paste") << QStringLiteral("晴れ\n体育") << int(Qt::Key_Y) << ctrl;
        QTest::newRow("input method commit") << QStringLiteral("commit") << QStringLiteral("国語") << int(Qt::Key_Z) << ctrlShift;
        QTest::newRow("committed as the focus left") << QStringLiteral("preedit") << QStringLiteral("さんすう") << int(Qt::Key_Y) << ctrl;
    }

    void undoAndRedo()
    {
        QFETCH(QString, how);
        QFETCH(QString, added);
        QFETCH(int, redoKey);
        QFETCH(int, redoModifiers);
        const QString before = m_box->toPlainText();

        if (how == QLatin1String("type")) {
            QTest::keyClicks(m_box, added);
        } else if (how == QLatin1String("paste")) {
            QApplication::clipboard()->setText(added);
            QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
        } else if (how == QLatin1String("commit")) {
            // The preedit differs from the commit string. The box must end with 国語, so only the
            // commit reaches the text and the composition leaves no trace.
            QInputMethodEvent composing(QStringLiteral("こくご"), {});
            QApplication::sendEvent(m_box, &composing);
            QInputMethodEvent commit;
            commit.setCommitString(added);
            QApplication::sendEvent(m_box, &commit);
        } else {
            QInputMethodEvent composing(added, {});
            QApplication::sendEvent(m_box, &composing);
            m_other->setFocus();
            QTRY_VERIFY(m_other->hasFocus());
            m_box->setFocus();
            QTRY_VERIFY(m_box->hasFocus());
        }
        QCOMPARE(m_box->toPlainText(), before + added);

        QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_box->toPlainText(), before);
        QTest::keyClick(m_box, Qt::Key(redoKey), Qt::KeyboardModifiers(redoModifiers));
        QCOMPARE(m_box->toPlainText(), before + added);
        // Nothing before the load is taken back.
        QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
        // The second Ctrl+Z has nothing left to take back, and the loaded text must survive it.
        QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_box->toPlainText(), before);
    }

    // What one Ctrl+Z takes back: the texts after each Ctrl+Z, newest first, down to the loaded
    // text; Ctrl+Y then brings every step back.
    void oneStepPerRunOfTyping_data()
    {
        QTest::addColumn<QStringList>("actions"); // type:…, paste:…, wait:ms, home (the caret to the line's start)
        QTest::addColumn<QStringList>("undone");
        // A pause of exactly kUndoPauseMs ends a run, as the row "typed after a pause" expects.
        // The 100 ms wait in the first row does not.
        const QString pause = QStringLiteral("wait:%1").arg(look::CellTextBox::kUndoPauseMs);
        QTest::newRow("typed on at once")
            << QStringList{"type:abc", "wait:100", "type:def"} << QStringList{QStringLiteral("朝の会")};
        QTest::newRow("typed after a pause")
            << QStringList{"type:abc", pause, "type:def"} << QStringList{QStringLiteral("朝の会abc"), QStringLiteral("朝の会")};
        QTest::newRow("typed a second after a paste")
            << QStringList{"paste:晴れ", "wait:1000", "type:abc"} << QStringList{QStringLiteral("朝の会晴れ"), QStringLiteral("朝の会")};
        QTest::newRow("typed at once after a paste")
            << QStringList{"paste:晴れ", "type:abc"} << QStringList{QStringLiteral("朝の会晴れ"), QStringLiteral("朝の会")};
        QTest::newRow("pasted right after typing")
            << QStringList{"type:abc", "paste:晴れ"} << QStringList{QStringLiteral("朝の会abc"), QStringLiteral("朝の会")};
        QTest::newRow("typed elsewhere at once")
            << QStringList{"type:abc", "home", "type:x"} << QStringList{QStringLiteral("朝の会abc"), QStringLiteral("朝の会")};
        QTest::newRow("a new line ends a run")
            << QStringList{"type:ab\ncd"} << QStringList{QStringLiteral("朝の会ab\n"), QStringLiteral("朝の会")};
    }
    void oneStepPerRunOfTyping()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, undone);
        for (const QString& action : actions) {
            // section takes everything after the first colon. For "home" it is empty and goes
            // unused.
            const QString what = action.section(u':', 1);
            if (action.startsWith(QLatin1String("type:"))) {
                for (const QChar ch : what) {
                    // A line break is sent as a Return key rather than as typed text, so the box
                    // sees the key that ends a run. "type:ab\ncd" therefore undoes to "朝の会ab\n"
                    // first.
                    if (ch == u'\n')
                        QTest::keyClick(m_box, Qt::Key_Return);
                    else
                        QTest::keyClicks(m_box, QString(ch));
                }
            } else if (action.startsWith(QLatin1String("paste:"))) {
                QApplication::clipboard()->setText(what);
                QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
            } else if (action.startsWith(QLatin1String("wait:"))) {
                // Only the fake clock moves; no real time passes.
                fakeNow += what.toLongLong();
            } else {
                QTest::keyClick(m_box, Qt::Key_Home);
            }
        }
        // The final text is kept so that redoing every step can be checked against it.
        const QString typed = m_box->toPlainText();
        for (const QString& text : undone) {
            QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(m_box->toPlainText(), text);
        }
        // Ctrl+Y is pressed as many times as Ctrl+Z was, so every undone step must come back.
        for (qsizetype i = 0; i < undone.size(); ++i)
            QTest::keyClick(m_box, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m_box->toPlainText(), typed);
    }

    // A refused paste changes nothing, the history included: what was typed before it is still
    // taken back and brought again.
    void refusedPasteKeepsTheHistory()
    {
        QTest::keyClicks(m_box, QStringLiteral("xyz"));
        // The box must refuse this paste: the check expects one message and the text as it was
        // before.
        QApplication::clipboard()->setText(QString(look::CellTextBox::maxChars(), QChar(u'あ')));
        QTest::keyClick(m_box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_told.size(), 1);
        QCOMPARE(m_box->toPlainText(), QStringLiteral("朝の会xyz"));
        // Undo still being available shows that the refused paste did not wipe the history of
        // "xyz".
        QVERIFY(m_box->document()->isUndoAvailable());

        QTest::keyClick(m_box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_box->toPlainText(), QStringLiteral("朝の会"));
        QTest::keyClick(m_box, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m_box->toPlainText(), QStringLiteral("朝の会xyz"));
    }

private:
    // The window owns both boxes. m_box and m_other are left dangling after cleanup until init
    // sets them again.
    std::unique_ptr<QWidget> m_window;
    QPlainTextEdit* m_box = nullptr;
    QPlainTextEdit* m_other = nullptr;
    // The texts handed to the error presenter, cleared at the end of each init.
    QStringList m_told;
};

// QTEST_MAIN creates the QApplication that the clipboard, focus and qApp in initTestCase need.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
