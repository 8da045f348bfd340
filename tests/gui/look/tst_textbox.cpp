// A paste longer than a cell holds is refused at once, with a message, and the box keeps its text.
// An offer without text (no clipboard owner, an owner offering no text, one that went away)
// changes nothing, and an offer is read once.

#include "gui/look/textbox.h"
#include "gui/look/widgets.h"
#include "gui/look/problems.h"

#include <QApplication>
#include <QMimeData>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

using namespace corvelle;

namespace {

// The protected inserts, as Qt's paste, middle button and drop call them.
class Box : public look::CellTextBox {
public:
    using look::CellTextBox::canInsertFromMimeData;
    using look::CellTextBox::insertFromMimeData;
};

// An offer whose owner answers each read differently, as a clipboard owner that changes or
// goes away during a paste.
class ChangingOffer : public QMimeData {
public:
    explicit ChangingOffer(QStringList answers) : m_answers(std::move(answers)) {}
    QStringList formats() const override { return m_reads < m_answers.size() ? QStringList{QStringLiteral("text/plain")} : QStringList{}; }
    qsizetype reads() const { return m_reads; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        if (mimeType != QLatin1String("text/plain") || m_reads >= m_answers.size())
            return {};
        return m_answers[m_reads++];
    }

private:
    QStringList m_answers;
    mutable qsizetype m_reads = 0;
};

} // namespace

class TestTextBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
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
        QTest::newRow("fills the cell exactly") << before << 0 << QString(32767 - 3, QChar(u'あ')) << true;
        QTest::newRow("one too many") << before << 0 << QString(32767 - 2, QChar(u'あ')) << false;
        QTest::newRow("replaces the selection") << before << 3 << QString(32767, QChar(u'あ')) << true;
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
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, selected);
        box->setTextCursor(cursor);
        QApplication::clipboard()->setText(pasted);
        m_told.clear();

        box->paste();

        if (accepted) {
            QVERIFY(m_told.isEmpty());
            QString expected = before.left(before.size() - selected) + pasted;
            expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QCOMPARE(box->toPlainText(), expected);
            QVERIFY(box->toPlainText().size() <= 32767);
        } else {
            QCOMPARE(box->toPlainText(), before);
            QCOMPARE(m_told.size(), 1);
            QVERIFY(m_told[0].contains(QStringLiteral("32767")));
            QVERIFY(m_told[0].contains(QStringLiteral("貼り付ける前のまま")));
        }
    }

    // Offers that hold no text leave the box as it was and tell nothing.
    void offerWithoutText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no offer") << QStringLiteral("null");
        QTest::newRow("an offer of no format") << QStringLiteral("empty");
        QTest::newRow("only a picture") << QStringLiteral("image");
        QTest::newRow("empty text") << QStringLiteral("emptyText");
        QTest::newRow("owner gone before the read") << QStringLiteral("gone");
    }

    void offerWithoutText()
    {
        QFETCH(QString, kind);
        Box box;
        box.setPlainText(QStringLiteral("今日は"));
        box.selectAll();
        QMimeData data;
        ChangingOffer gone({});
        const QMimeData* offer = &data;
        if (kind == QLatin1String("null"))
            offer = nullptr;
        else if (kind == QLatin1String("image"))
            data.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
        else if (kind == QLatin1String("emptyText"))
            data.setText(QString());
        else if (kind == QLatin1String("gone"))
            offer = &gone;
        m_told.clear();

        QVERIFY(!box.canInsertFromMimeData(offer) || kind == QLatin1String("emptyText"));
        box.insertFromMimeData(offer);

        QCOMPARE(box.toPlainText(), QStringLiteral("今日は"));
        QVERIFY(m_told.isEmpty());
    }

    // The text is read once: what is checked against the cell's size is what goes in.
    void offerReadOnce()
    {
        Box box;
        box.setPlainText(QStringLiteral("今日は"));
        box.moveCursor(QTextCursor::End);
        ChangingOffer offer({QStringLiteral("晴れ"), QString(40000, QChar(u'x'))});
        box.insertFromMimeData(&offer);
        QCOMPARE(box.toPlainText(), QStringLiteral("今日は晴れ"));
        QCOMPARE(offer.reads(), 1);
    }

private:
    QStringList m_told;
};

QTEST_MAIN(TestTextBox)
#include "tst_textbox.moc"
