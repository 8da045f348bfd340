// A paste longer than a cell holds is refused at once, with a message, and the box keeps its text.

#include "look/widgets.h"
#include "look/problems.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

using namespace corvelle;

// Each row builds a fresh text box from makeTextBox, selects the last characters, pastes the
// clipboard and checks either the box's text or the one message collected in m_told.
class TestTextBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The presenter is set once for the whole run, so every error the box reports lands in
        // m_told instead of a dialog.
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_told << text; });
    }

    void paste_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("selected"); // characters selected at the end of the box
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("accepted");

        const QString before = QStringLiteral("今日は");
        QTest::newRow("short") << before << 0 << QStringLiteral("晴れ") << true;
        // The box already holds 3 characters, so 32767 - 3 pasted gives exactly 32767, the limit
        // the accepted branch checks.
        QTest::newRow("fills the cell exactly") << before << 0 << QString(32767 - 3, QChar(u'あ')) << true;
        // 3 + 32765 = 32768, one over the limit, so the paste is refused.
        QTest::newRow("one too many") << before << 0 << QString(32767 - 2, QChar(u'あ')) << false;
        // All 3 characters are selected and replaced, so a full 32767-character paste still fits.
        QTest::newRow("replaces the selection") << before << 3 << QString(32767, QChar(u'あ')) << true;
        // The clipboard holds 16382 + 2 + 16381 = 32765 characters, plus 3 makes 32768, but CR LF
        // counts as one line end, leaving 32767 in the box.
        QTest::newRow("CR LF is one line end") << before << 0 << QString(16382, QChar(u'あ')) + QStringLiteral("\r\n") + QString(16381, QChar(u'い'))
                                               << true;
        QTest::newRow("a megabyte") << before << 0 << QString(1024 * 1024, QChar(u'x')) << false;
    }

    void paste()
    {
        QFETCH(QString, before);
        QFETCH(int, selected);
        QFETCH(QString, pasted);
        QFETCH(bool, accepted);

        QWidget window;
        QPlainTextEdit* box = look::makeTextBox(&window, "Text1");
        box->setGeometry(0, 0, 200, 100);
        box->setPlainText(before);
        QTextCursor cursor = box->textCursor();
        cursor.movePosition(QTextCursor::End);
        // From the end, KeepAnchor moves left by selected characters and selects them; with 0
        // nothing is selected.
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, selected);
        box->setTextCursor(cursor);
        QApplication::clipboard()->setText(pasted);
        // Cleared after the setup so only messages from the paste itself are counted.
        m_told.clear();

        box->paste();

        if (accepted) {
            QVERIFY(m_told.isEmpty());
            // The selected tail is dropped and the paste appended; the next line turns each CR LF
            // into LF, as the box stores it.
            QString expected = before.left(before.size() - selected) + pasted;
            expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QCOMPARE(box->toPlainText(), expected);
            QVERIFY(box->toPlainText().size() <= 32767);
        } else {
            QCOMPARE(box->toPlainText(), before);
            // A refusal gives exactly one message, which names the limit and says the text was
            // kept as before the paste.
            QCOMPARE(m_told.size(), 1);
            QVERIFY(m_told[0].contains(QStringLiteral("32767")));
            QVERIFY(m_told[0].contains(QStringLiteral("貼り付ける前のまま")));
        }
    }

private:
    QStringList m_told;
};

QTEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
