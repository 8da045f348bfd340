// The 週案 view over a 2026 diary on disk with a timetable and a calendar: what a store writes,
// that a visit writes nothing, the fills and their undo, and the days that take no input.

#include "core/diary/diary.h"
#include "core/diary/journal.h"
#include "core/diary/weekfields.h"
#include "core/diary/yearfiles.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "gui/look/textbox.h"
#include "core/plan/planstore.h"
#include "support/controls.h"
#include "support/input.h"
#include "gui/week/weekwindow.h"
#include "gui/weekplan/weekplanwindow.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cmath>
#include <memory>

using namespace corvelle;
using weekplan::WeekPlanWindow;

namespace {

// Tests the week-plan window against a real diary file, using a fresh temporary directory for each
// test. In that directory, init creates a diary for the school year starting in 2026. It also
// stores a plan with a Monday-to-Friday timetable and one closed Friday. Each test then opens the
// window on a date, drives its boxes and buttons, and checks what the diary, the week notes or the
// recovery journal hold afterwards. stateOf snapshots the file so a test can prove nothing was
// rewritten. Error messages are captured rather than shown, and cleanup fails any test that leaves
// one uncleared.
const QDate kMonday(2026, 6, 15);       // an ordinary week
const QDate kHolidayMonday(2026, 9, 21); // 敬老の日, 国民の休日, 秋分の日, then three school days

// The contrast of two colours as WCAG counts it, 1 to 21.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel in 0..1 is linearised with the sRGB curve, cut off at
    // 0.04045, and then weighted 0.2126, 0.7152 and 0.0722 for red, green and blue. White gives
    // 1.0 and black gives 0.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter luminance always goes on top, so the order of a and b does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Equality needs the bytes, the nanosecond modification time and the inode to match. A rewrite
// with identical bytes still counts as a change, and so does a replacement by a new file, which
// gets a new inode.
struct FileState {
    QByteArray bytes;
    timespec mtime{};
    ino_t inode = 0;
    friend bool operator==(const FileState& a, const FileState& b)
    {
        return a.bytes == b.bytes && a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec
            && a.inode == b.inode;
    }
};

// A file that cannot be opened leaves the bytes empty, and a failed stat leaves mtime and inode
// zero. Two snapshots of a missing file therefore compare equal. st_mtim is the POSIX nanosecond
// timestamp field.
FileState stateOf(const QString& path)
{
    FileState state;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        state.mtime = st.st_mtim;
        state.inode = st.st_ino;
    }
    return state;
}

// Monday to Friday: periods 1 to 5 named by weekday and period (「月1」), Saturday empty.
plan::YearPlan samplePlan()
{
    plan::YearPlan p;
    for (int d = 1; d <= 5; ++d)
        for (int period = 1; period <= 5; ++period)
            p.timetables.base.setSubject(d, period, QStringLiteral("%1%2").arg(plan::weekdayName(d)).arg(period));
    // 2026-06-19 is the Friday of kMonday's week. That is why day 4 is not open in
    // fillFromTheTimetable and the fill there counts 4 × 5 − 1.
    p.calendar.entries.append({QDate(2026, 6, 19), QDate(2026, 6, 19), plan::EntryKind::Closed, QStringLiteral("開校記念日"), 0, 0});
    return p;
}

} // namespace

class WeekPlanTest : public QObject {
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the window first, then the diary, then the store,
    // and last the temporary directory with the file on disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<store::DiaryStore> m_store;
    std::unique_ptr<diary::Diary> m_diary;
    std::unique_ptr<WeekPlanWindow> m_window;
    // Collects every text passed to the error presenter. cleanup requires it to be empty, so a
    // test that expects messages must clear it itself.
    QStringList m_messages;

    // The diary file that stateOf snapshots.
    QString path() const { return m_store->path(); }

    // Opens the window on `date` and shows it.
    void open(QDate date)
    {
        // The new window is constructed before the assignment releases any earlier one, which
        // matters for tests that call open twice.
        m_window = std::make_unique<WeekPlanWindow>(*m_diary);
        // A QVERIFY failure here returns only from this helper. The failure is still recorded for
        // the calling test.
        QVERIFY(m_window->load(date));
        m_window->show();
        // Waiting for exposure lets focus changes, clicks and grabs act on a mapped window.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Writes straight through the diary, bypassing any window. period is 1-based, so period 3
    // lands in slot 2. The first test uses this while a window is open, to play the part of
    // another window.
    void seed(QDate date, int period, const QString& subject, const QString& content)
    {
        diary::DayEntry day = m_diary->readDay(date);
        day.subjects[std::size_t(period - 1)] = subject;
        day.contents[std::size_t(period - 1)] = content;
        m_diary->writeDay(date, day);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<store::DiaryStore>(m_dir->path());
        diary::createDiaryIfMissing(*m_store, diary::SchoolYear::starting(2026));
        plan::storePlan(*m_store, samplePlan());
        m_diary = std::make_unique<diary::Diary>(*m_store, diary::SchoolYear::starting(2026));
        m_messages.clear();
        // The presenter records the message text instead of showing a dialog, so the tests never
        // block.
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    }

    void cleanup()
    {
        // The window goes before the presenter is cleared, so a message raised while the window is
        // torn down is still captured and checked.
        m_window.reset();
        look::setErrorPresenter({});
        QCOMPARE(m_messages, QStringList());
    }

    void typedTextsAreStoredAndReadBack()
    {
        seed(kMonday.addDays(1), 3, QStringLiteral("理科"), QStringLiteral("前からの内容"));
        // The window is opened on Wednesday, yet the title and day 0 show the Monday: loading a
        // date shows the whole week that contains it. Days are 0-based and periods 1-based, so
        // subjectBox(1, 3) is Tuesday's period 3, stored as subjects[2].
        open(kMonday.addDays(2));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("週案 — 2026年度 6月15日～6月20日"));
        QCOMPARE(m_window->dayLabel(0)->text(), QStringLiteral("6月15日（月）"));
        QCOMPARE(m_window->subjectBox(1, 3)->toPlainText(), QStringLiteral("理科"));
        QCOMPARE(m_window->contentBox(1, 3)->toPlainText(), QStringLiteral("前からの内容"));

        test::retype(m_window->subjectBox(1, 2), QStringLiteral("算数"));
        test::retype(m_window->contentBox(1, 2), QStringLiteral("わり算\nの筆算"));
        // Saturday's period 7 is stored as contents[6]. Saturday takes input even though the
        // timetable gives it no subjects.
        test::retype(m_window->contentBox(5, 7), QStringLiteral("土曜の内容"));
        test::retype(m_window->aimsBox(), QStringLiteral("最後まで聞く"));
        test::retype(m_window->notesBox(), QStringLiteral("プール開き"));
        QVERIFY(m_window->storeShown());

        const diary::DayEntry tuesday = m_diary->readDay(kMonday.addDays(1));
        QCOMPARE(tuesday.subjects[1], QStringLiteral("算数"));
        QCOMPARE(tuesday.contents[1], QStringLiteral("わり算\nの筆算"));
        QCOMPARE(tuesday.subjects[2], QStringLiteral("理科"));
        QCOMPARE(m_diary->readDay(kMonday.addDays(5)).contents[6], QStringLiteral("土曜の内容"));
        // WeekNotes holds aims, reflection and notes in that order, matching the three boxes typed
        // above.
        QCOMPARE(diary::readWeekNotes(*m_diary, kMonday),
                 (diary::WeekNotes{QStringLiteral("最後まで聞く"), QString(), QStringLiteral("プール開き")}));

        // Another window changes a cell meanwhile; the view writes only what was typed in it.
        seed(kMonday.addDays(1), 3, QStringLiteral("別の窓の理科"), QStringLiteral("前からの内容"));
        test::retype(m_window->reflectionBox(), QStringLiteral("よく聞けた"));
        QVERIFY(m_window->storeShown());
        // The Tuesday subject seeded meanwhile survives the second store, because the window had
        // not retyped that cell.
        QCOMPARE(m_diary->readDay(kMonday.addDays(1)).subjects[2], QStringLiteral("別の窓の理科"));
        QCOMPARE(diary::readWeekNotes(*m_diary, kMonday).reflection, QStringLiteral("よく聞けた"));
    }

    void aVisitWithoutTypingWritesNothing()
    {
        seed(kMonday, 1, QStringLiteral("国語"), QStringLiteral("音読"));
        diary::writeWeekNotes(*m_diary, kMonday, {QStringLiteral("めあて"), QStringLiteral("反省"), QString()});
        const FileState before = stateOf(path());
        open(kMonday);
        QVERIFY(m_window->storeShown());
        // Moving forward and back and then reloading must not write either. The comparison
        // includes the modification time and inode, so even a byte-identical rewrite would fail
        // it.
        QVERIFY(m_window->showWeek(1));
        QVERIFY(m_window->showWeek(-1));
        QVERIFY(m_window->reloadShown());
        QVERIFY(m_window->storeShown());
        QVERIFY(stateOf(path()) == before);
    }

    void weeksMoveWithTheArrows()
    {
        open(kMonday);
        test::retype(m_window->contentBox(0, 1), QStringLiteral("月曜一時間目"));
        QTest::mouseClick(m_window->nextButton(), Qt::LeftButton);
        // The next arrow moves the date by exactly 7 days. The title spans Monday to Saturday, the
        // kDays shown days.
        QCOMPARE(m_window->date(), kMonday.addDays(7));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("週案 — 2026年度 6月22日～6月27日"));
        QCOMPARE(m_window->contentBox(0, 1)->toPlainText(), QString());
        QTest::mouseClick(m_window->previousButton(), Qt::LeftButton);
        QCOMPARE(m_window->contentBox(0, 1)->toPlainText(), QStringLiteral("月曜一時間目"));
        // Leaving the week stored the typed text, as the direct diary read shows.
        QCOMPARE(m_diary->readDay(kMonday).contents[0], QStringLiteral("月曜一時間目"));
        // The first week of the year has no week before it.
        open(QDate(2026, 4, 1));
        // The week of 2026-04-01 is the year's first, so both the arrow and showWeek(-1) refuse to
        // go back.
        QVERIFY(!m_window->previousButton()->isEnabled());
        QVERIFY(!m_window->showWeek(-1));
    }

    // 時間割から fills only the empty subject boxes of the week's school days; 元に戻す takes the
    // whole fill back.
    void fillFromTheTimetable()
    {
        // Tuesday period 1 gets a subject only and period 2 gets content only. The fill looks at
        // subject boxes alone, so period 2 still receives 火2 while its content stays.
        seed(kMonday.addDays(1), 1, QStringLiteral("学活"), QString());
        seed(kMonday.addDays(1), 2, QString(), QStringLiteral("内容だけ"));
        open(kMonday);
        const FileState before = stateOf(path());
        QVERIFY(!m_window->undoButton()->isEnabled());
        QTest::mouseClick(m_window->fillButton(), Qt::LeftButton);
        QVERIFY(stateOf(path()) == before); // nothing is stored before the teacher leaves the week

        QCOMPARE(m_window->subjectBox(0, 1)->toPlainText(), QStringLiteral("月1"));
        QCOMPARE(m_window->subjectBox(0, 5)->toPlainText(), QStringLiteral("月5"));
        // Period 6 is beyond the five timetabled periods.
        QCOMPARE(m_window->subjectBox(0, 6)->toPlainText(), QString());   // the timetable has none
        QCOMPARE(m_window->subjectBox(1, 1)->toPlainText(), QStringLiteral("学活")); // typed: kept
        QCOMPARE(m_window->subjectBox(1, 2)->toPlainText(), QStringLiteral("火2"));
        QCOMPARE(m_window->contentBox(1, 2)->toPlainText(), QStringLiteral("内容だけ"));
        QCOMPARE(m_window->subjectBox(4, 1)->toPlainText(), QString());   // 開校記念日: 休業日
        QVERIFY(!m_window->isOpenDay(4));
        QVERIFY(m_window->isFilled(m_window->subjectBox(0, 1)));
        QVERIFY(!m_window->isFilled(m_window->subjectBox(1, 1)));
        QCOMPARE(m_window->subjectBox(0, 1)->palette().color(QPalette::Base), WeekPlanWindow::kFilledTint);
        // A box the fill did not touch keeps the ordinary base colour that a plain content box
        // has.
        QCOMPARE(m_window->subjectBox(1, 1)->palette().color(QPalette::Base),
                 m_window->contentBox(0, 1)->palette().color(QPalette::Base));
        QVERIFY(m_window->undoButton()->isEnabled());

        QTest::mouseClick(m_window->undoButton(), Qt::LeftButton);
        QCOMPARE(m_window->subjectBox(0, 1)->toPlainText(), QString());
        QCOMPARE(m_window->subjectBox(1, 2)->toPlainText(), QString());
        QCOMPARE(m_window->subjectBox(1, 1)->toPlainText(), QStringLiteral("学活"));
        QVERIFY(!m_window->isFilled(m_window->subjectBox(0, 1)));
        QVERIFY(!m_window->undoButton()->isEnabled());
        QVERIFY(m_window->storeShown());
        QVERIFY(stateOf(path()) == before); // filled and undone: nothing to write

        // 4 open weekdays (Friday is closed) × 5 periods = 20, minus Tuesday's typed period 1,
        // gives 19 filled boxes.
        QCOMPARE(m_window->fillFromTimetable(), std::optional<int>(4 * 5 - 1));
        QVERIFY(m_window->storeShown());
        // Once stored, the filled values do reach the diary: Thursday's period 5 is 木5.
        QCOMPARE(m_diary->readDay(kMonday.addDays(3)).subjects[4], QStringLiteral("木5"));
        QCOMPARE(m_diary->readDay(kMonday.addDays(1)).subjects[0], QStringLiteral("学活"));
    }

    // A press of 前週をコピー that copies nothing says why: the year's first week has none before
    // it, another week had an empty week before it.
    void aCopyOfNothingSaysWhy()
    {
        // The week of 2026-03-30 contains the first day of the year, so there is no week before
        // it.
        open(QDate(2026, 3, 30));
        // The button is found by its object name. Each press that copies nothing reports through
        // the presenter, and the messages are cleared below so cleanup passes.
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("CopyPreviousWeek")), Qt::LeftButton);
        open(kMonday);
        QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("CopyPreviousWeek")), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 2);
        QVERIFY(m_messages[0].contains(QStringLiteral("年度の最初の週")));
        QVERIFY(m_messages[1].contains(QStringLiteral("前の週から写す欄はありませんでした")));
        m_messages.clear();
    }

    // 前週をコピー copies the week before's subjects and contents into empty boxes only.
    void copyTheWeekBefore()
    {
        seed(kMonday.addDays(-7), 1, QStringLiteral("国語"), QStringLiteral("音読"));
        seed(kMonday.addDays(-6), 2, QStringLiteral("算数"), QStringLiteral("かけ算"));
        seed(kMonday, 1, QStringLiteral("体育"), QString());
        open(kMonday);
        // The count is 3: Monday period 1 gets only the content 音読, because the typed subject 体育
        // is kept, and Tuesday period 2 gets both subject 算数 and content かけ算.
        QCOMPARE(m_window->copyPreviousWeek(), std::optional<int>(3));
        QCOMPARE(m_window->subjectBox(0, 1)->toPlainText(), QStringLiteral("体育"));
        QCOMPARE(m_window->contentBox(0, 1)->toPlainText(), QStringLiteral("音読"));
        QCOMPARE(m_window->subjectBox(1, 2)->toPlainText(), QStringLiteral("算数"));
        QCOMPARE(m_window->contentBox(1, 2)->toPlainText(), QStringLiteral("かけ算"));
        QVERIFY(m_window->isFilled(m_window->contentBox(0, 1)));
        QVERIFY(!m_window->isFilled(m_window->subjectBox(0, 1)));
        // A fill after the copy, and the teacher's typing, are undone step by step.
        QVERIFY(m_window->fillFromTimetable() > 0);
        QCOMPARE(m_window->subjectBox(0, 2)->toPlainText(), QStringLiteral("月2"));
        test::typeAtEnd(m_window->contentBox(1, 2), QStringLiteral("の練習"));
        // The first undo takes back only the later step, the timetable fill. The second undo takes
        // back the copy.
        QVERIFY(m_window->undoFill());
        QCOMPARE(m_window->subjectBox(0, 2)->toPlainText(), QString());
        QCOMPARE(m_window->subjectBox(1, 2)->toPlainText(), QStringLiteral("算数"));
        QVERIFY(m_window->undoFill());
        QCOMPARE(m_window->contentBox(0, 1)->toPlainText(), QString());
        QCOMPARE(m_window->subjectBox(1, 2)->toPlainText(), QString());
        QCOMPARE(m_window->contentBox(1, 2)->toPlainText(), QStringLiteral("かけ算の練習")); // typed since: kept
        QVERIFY(!m_window->undoFill());
    }

    // National holidays and days outside the year are shown and take no input; fills and stores
    // pass them by.
    void closedDaysAreReadOnly_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QList<bool>>("open");
        QTest::addColumn<QString>("note");
        // In the holiday week Monday to Wednesday are closed and Thursday to Saturday are open.
        // The week of 2027-03-29 runs past the end of the year after Wednesday.
        QTest::newRow("holidays") << kHolidayMonday << QList<bool>{false, false, false, true, true, true}
                                  << QStringLiteral("敬老の日");
        QTest::newRow("after the year") << QDate(2027, 3, 29) << QList<bool>{true, true, true, false, false, false}
                                        << QString();
    }
    void closedDaysAreReadOnly()
    {
        QFETCH(QDate, date);
        QFETCH(QList<bool>, open);
        QFETCH(QString, note);
        // this-> is needed because the fetched local named open hides the member function.
        this->open(date);
        for (int day = 0; day < WeekPlanWindow::kDays; ++day) {
            QCOMPARE(m_window->isOpenDay(day), open[day]);
            QCOMPARE(m_window->subjectBox(day, 1)->isReadOnly(), !open[day]);
            QCOMPARE(m_window->contentBox(day, 7)->isReadOnly(), !open[day]);
        }
        if (!note.isEmpty())
            QCOMPARE(m_window->dayNote(0)->text(), note);
        else
            QCOMPARE(m_window->dayNote(5)->text(), QStringLiteral("年度外"));
        const int closed = int(std::count(open.cbegin(), open.cend(), false));
        // Only Monday to Friday count, because Saturday has no timetable subjects. The holiday row
        // expects 2 × 5 = 10 and the other 3 × 5 = 15.
        const int openWeekdays = int(std::count(open.cbegin(), open.cbegin() + 5, true));
        // The first closed day: day 0 in the holiday row and day 3 in the other.
        const int shut = int(open.indexOf(false));
        test::typeText(m_window->subjectBox(shut, 1), QStringLiteral("入らない"));
        QCOMPARE(m_window->subjectBox(shut, 1)->toPlainText(), QString());
        QCOMPARE(m_window->fillFromTimetable(), std::optional<int>(openWeekdays * 5));
        for (int day = 0; day < WeekPlanWindow::kDays; ++day)
            QCOMPARE(m_window->subjectBox(day, 1)->toPlainText().isEmpty(), !open[day] || day == 5);
        QVERIFY(closed > 0);
        QVERIFY(m_window->storeShown());
        for (int day = 0; day < WeekPlanWindow::kDays; ++day)
            if (m_diary->year().contains(date.addDays(day)))
                QCOMPARE(m_diary->readDay(date.addDays(day)).subjects[0].isEmpty(), !open[day] || day == 5);
    }

    // Typed and not yet stored, a text is in the recovery journal, the week's fields too (dated by
    // the week's Monday); stored, it is no longer.
    // The names under the dates are at least 9 points and keep 4.5:1 against every pixel of
    // the window under them.
    void dayNamesAreLegible()
    {
        // Days 0 to 2 of this week are the three holidays, each with a name under its date.
        open(kHolidayMonday);
        for (int day = 0; day < 3; ++day) {
            QLabel* note = m_window->dayNote(day);
            QVERIFY(!note->text().isEmpty());
            QVERIFY2(QFontInfo(note->font()).pixelSize() >= 12, qPrintable(note->text())); // 9 pt at 96 dpi
            const QColor ink = note->palette().color(QPalette::WindowText);
            // Hiding the label makes the grab capture what the window draws beneath it, not the
            // glyphs. Each of those pixels is then checked against the label's ink.
            note->hide();
            const QImage under = m_window->grab(note->geometry()).toImage();
            note->show();
            // Starts at 21, the highest contrast possible.
            double worst = 21;
            for (int y = 0; y < under.height(); ++y)
                for (int x = 0; x < under.width(); ++x)
                    worst = std::min(worst, contrast(ink, under.pixelColor(x, y)));
            QVERIFY2(worst >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(note->text()).arg(worst)));
        }
    }

    // Tab and Shift+Tab into a box put the caret at the end of its text, so typing goes on
    // after it; a click puts it where clicked.
    void tabPutsTheCaretAtTheEnd_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void tabPutsTheCaretAtTheEnd()
    {
        QFETCH(bool, back);
        seed(kMonday, 1, QStringLiteral("国語"), QStringLiteral("音読"));
        seed(kMonday, 2, QStringLiteral("算数"), QString());
        open(kMonday);
        // Tab from period 1's subject and Shift+Tab from period 2's subject both land in period
        // 1's content box. That shows the focus order runs from subject to content within a
        // period.
        QPlainTextEdit* from = back ? m_window->subjectBox(0, 2) : m_window->subjectBox(0, 1);
        QPlainTextEdit* to = m_window->contentBox(0, 1);
        from->setFocus();
        QTRY_VERIFY(from->hasFocus());
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(to->hasFocus());
        // Position 2 is the end of 音読, which is two characters, so the typing below appends.
        QCOMPARE(to->textCursor().position(), 2);
        test::typeText(to, QStringLiteral("と感想"));
        QCOMPARE(to->toPlainText(), QStringLiteral("音読と感想"));
    }

    void typingIsJournaled()
    {
        // The reflection already holds text, so the journal entry must carry it as the previous
        // value.
        diary::writeWeekNotes(*m_diary, kMonday, {{}, QStringLiteral("前の反省"), {}});
        auto journal = std::make_shared<diary::Journal>(diary::Journal::pathFor(*m_store));
        m_diary->setJournal(journal);
        open(kMonday.addDays(3));
        // The boxes the load filled settle first: from then on only typing notes anything.
        QTest::qWait(2 * look::CellTextBox::kSettleMs);
        test::retype(m_window->aimsBox(), QStringLiteral("最後まで聞く"));
        test::retype(m_window->reflectionBox(), QStringLiteral("よく聞けた"));
        m_window->notesBox()->setFocus(); // the focus leaves the reflection
        const QList<diary::JournalEntry> weekFields{
            {kMonday, diary::weekfield::kAims, QStringLiteral("最後まで聞く"), QString()},
            {kMonday, diary::weekfield::kReflection, QStringLiteral("よく聞けた"), QStringLiteral("前の反省")}};
        // Each entry holds a date, a field, the new text and the previous text. Week fields are
        // dated by kMonday even though the window was opened on Thursday. Exactly two entries show
        // that the load itself noted nothing.
        QTRY_COMPARE(journal->unsaved(), weekFields);

        test::retype(m_window->contentBox(2, 4), QStringLiteral("日記に残す"));
        QTRY_COMPARE(journal->unsaved().size(), 3);
        // A day cell is dated by its own day, Wednesday here, and named by its period column.
        QCOMPARE(journal->unsaved().last(),
                 (diary::JournalEntry{kMonday.addDays(2), diary::column::period_content(4), QStringLiteral("日記に残す"), QString()}));
        QVERIFY(m_window->storeShown());
        // Storing empties the list of unsaved entries.
        QCOMPARE(journal->unsaved(), QList<diary::JournalEntry>());
        m_window.reset();
        // The window is destroyed before the journal is finished.
        journal->finish();
    }

    // The week window's 週案 button asks for the view.
    void theWeekWindowOpensIt()
    {
        week::WeekWindow form(*m_diary);
        QVERIFY(form.load(kMonday));
        QSignalSpy asked(&form, &look::DiaryWindow::windowRequested);
        QCOMPARE(corvelle::test::button(&form, "Command5")->text(), QStringLiteral("週案"));
        // The click only emits windowRequested, once, with the week-plan id. The week window does
        // not open the view itself.
        QTest::mouseClick(corvelle::test::button(&form, "Command5"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].value<WindowId>(), WindowId::WeekPlan);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application look is installed before any window exists, so palettes and fonts, including
    // the filled tint and the day-name colours, match the real program.
    look::installApplicationLook(app);
    WeekPlanTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_weekplan.moc"
