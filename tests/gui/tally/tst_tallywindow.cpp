// The lesson-hour window over an in-memory diary: one read-only access per load, the table and
// its shading of done and planned months, the kept school and grade, the aliases, the CSV file,
// and a failed read that leaves the window as it was.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "gui/look/application.h"
#include "gui/look/problems.h"
#include "core/store/diarybook.h"
#include "support/accessrecorder.h"
#include "core/plan/planstore.h"
#include "support/outputtargets.h"
#include "gui/tally/aliasdialog.h"
#include "gui/tally/gradedialog.h"
#include "gui/tally/progressview.h"
#include "gui/tally/tallywindow.h"
#include "support/controls.h"
#include "support/settingsapart.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace corvelle;
using corvelle::store::AccessEvent;

namespace {

// The school year starting in 2026 that every test's diary uses; the dates used below (8 April
// 2026, 13, 14 and 20 December 2026) all fall inside it.
const diary::SchoolYear kYear = diary::SchoolYear::starting(2026);

} // namespace

// Each test slot gets a fresh in-memory diary from init(), while error texts that would otherwise
// go to a dialog are gathered in m_messages, so a test counts and reads them instead of blocking.
class TallyWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; the presenter installed here stays for the whole run and appends
    // each error text to m_messages rather than showing it.
    void initTestCase()
    {
        // Settings go somewhere apart from the user's own, so clearing them in init() touches
        // nothing real.
        test::keepSettingsApart();
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_messages << text; });
    }

    // Runs before every test so no grade choice, message, access count or diary contents carry
    // over from the previous one.
    void init()
    {
        // Clears kept school, grade and aliases; without this, schoolAndGradeArePickedAndKept
        // would leave 中学校 3年 behind for later tests that expect the 小学校 1年 default.
        tally::openSettings()->clear();
        m_messages.clear();
        // The recorder is dropped before m_store is replaced and only made again after the two
        // writes, so every test starts with zero recorded opens, saves and writes.
        m_access.reset();
        m_store = store::DiaryStore::inMemory();
        const diary::Diary diary(m_store, kYear);
        diary::DayEntry day;
        // Seven periods, one left empty; the same day goes in once before the load date (8 April)
        // and once after it (14 December), so one copy counts as done and the other as planned;
        // 国語's 1.5 per month in the tests comes from 国 plus the shared 国・算.
        day.subjects = {QStringLiteral("国"), QStringLiteral("算"), QStringLiteral("国・算"), QStringLiteral("体"),
                        QStringLiteral("ＰＥ"), QString(), QStringLiteral("学活")};
        diary.writeDay(QDate(2026, 4, 8), day);
        diary.writeDay(QDate(2026, 12, 14), day);
        // Attached after the writes, so the setup's own access is not counted.
        m_access.emplace(m_store);
    }

    // The window's places, in pixels at 96 dpi (its layout's twips / 15).
    void layout_data()
    {
        // Each row names a child widget by object name and gives the geometry it must have.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("title") << "TitleLabel" << QRect(12, 10, 120, 28);
        QTest::newRow("school label") << "SchoolLabel" << QRect(150, 16, 40, 20);
        QTest::newRow("school") << "SchoolBox" << QRect(190, 12, 90, 26);
        QTest::newRow("grade label") << "GradeLabel" << QRect(296, 16, 40, 20);
        QTest::newRow("grade") << "GradeBox" << QRect(336, 12, 70, 26);
        QTest::newRow("略称") << "AliasButton" << QRect(628, 8, 110, 32);
        QTest::newRow("CSV保存") << "CsvButton" << QRect(748, 8, 110, 32);
        QTest::newRow("閉じる") << "CloseButton" << QRect(868, 8, 120, 32);
        QTest::newRow("done line") << "DoneLine" << QRect(12, 46, 976, 20);
        QTest::newRow("standard") << "StandardNote" << QRect(12, 68, 976, 20);
        QTest::newRow("closed days") << "ClosedDaysNote" << QRect(12, 508, 976, 40);
        QTest::newRow("table and picture") << "TallyTabs" << QRect(12, 94, 976, 454);
    }

    // One window per data row, loaded for 13 December so the layout is the one a loaded window
    // shows.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        // The window has a fixed size, which the geometries above depend on.
        QCOMPARE(window.size(), QSize(1000, 560));
        QCOMPARE(test::control(&window, name)->geometry(), geometry);
    }

    // Loading must open the diary once and neither save nor write anything: the window only reads.
    void loadReadsOnceShowsTheTableAndTheLine()
    {
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        QCOMPARE(m_access->count(AccessEvent::Op::Open), 1);
        QCOMPARE(m_access->count(AccessEvent::Op::Save), 0);
        QCOMPARE(m_access->count(AccessEvent::Op::Write), 0);

        QTableWidget* grid = window.grid();
        // Sixteen columns: subject, twelve months from April (column 1) to March (column 12), then
        // total, standard and difference, so December lands at column 9.
        QCOMPARE(grid->columnCount(), 16);
        QCOMPARE(grid->horizontalHeaderItem(9)->text(), QStringLiteral("12月"));
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("国語"));
        // 国 counts 1 and 国・算 counts half, so each of the two days gives 国語 1.5.
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("1.5"));  // April
        QCOMPARE(grid->item(0, 9)->text(), QStringLiteral("1.5"));  // December, planned
        // Total 1.5 + 1.5 = 3; the difference column is total minus standard, 3 − 306 = −303.
        QCOMPARE(grid->item(0, 13)->text(), QStringLiteral("3"));
        QCOMPARE(grid->item(0, 14)->text(), QStringLiteral("306"));  // 小学校 1年, today's table
        QCOMPARE(grid->item(0, 15)->text(), QStringLiteral("-303"));
        QCOMPARE(grid->item(grid->rowCount() - 1, 0)->text(), QStringLiteral("合計"));
        QVERIFY(window.doneLine()->text().startsWith(QStringLiteral("〜12月13日まで実施、以降は予定")));

        // Done months, the month of today and the months to come are shaded apart.
        const QColor done = grid->item(0, 1)->background().color();
        const QColor partly = grid->item(0, 9)->background().color();
        const QColor planned = grid->item(0, 10)->background().color();
        QVERIFY(done != partly && partly != planned && done != planned);
        QCOMPARE(grid->item(0, 8)->background().color(), done);     // November
        QCOMPARE(grid->item(0, 12)->background().color(), planned); // March
    }

    // The inner block destroys the first window before a second is built, so the second can only
    // know the choice from what was kept.
    void schoolAndGradeArePickedAndKept()
    {
        {
            tally::TallyWindow window(diary::Diary(m_store, kYear));
            QVERIFY(window.load(QDate(2026, 12, 13)));
            // setCurrentIndex does not emit activated, which the window listens for as a user's
            // pick, so the test emits it by hand.
            window.schoolBox()->setCurrentIndex(1);
            emit window.schoolBox()->activated(1);
            // Picking 中学校 (index 1) rebuilds the grade box with three grades.
            QCOMPARE(window.gradeBox()->count(), 3);
            window.gradeBox()->setCurrentIndex(2);
            emit window.gradeBox()->activated(2);
            QCOMPARE(window.grade(), 3);
            QCOMPARE(window.table().rows.front().standard->text(), QStringLiteral("105")); // 中学校 3年 国語
        }
        // Built without load(): school and grade come from what the first window kept, not from
        // any read.
        tally::TallyWindow again(diary::Diary(m_store, kYear));
        QCOMPARE(again.schoolType(), tally::SchoolType::JuniorHigh);
        QCOMPARE(again.grade(), 3);
        QCOMPARE(again.gradeBox()->currentText(), QStringLiteral("3年"));
    }

    void aYearBetweenTheTablesSaysWhyThereIsNoStandard()
    {
        // A year for which the window has no standard table, in its own empty store.
        const diary::SchoolYear y2015 = diary::SchoolYear::starting(2015);
        tally::TallyWindow window(diary::Diary(store::DiaryStore::inMemory(), y2015));
        QVERIFY(window.load(QDate(2015, 6, 1)));
        QVERIFY(window.standardNote()->text().contains(QStringLiteral("2015年度")));
        QVERIFY(window.standardNote()->text().contains(QStringLiteral("表示しません")));
        // The total row's standard cell stays empty rather than showing a number.
        QVERIFY(window.grid()->item(window.grid()->rowCount() - 1, 14)->text().isEmpty());
    }

    void editedAliasesCountAgainAndAreKept()
    {
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        // The dialog starts from the window's current aliases.
        tally::AliasDialog dialog(window.aliases());
        // The diary holds full-width ＰＥ while this alias key is ASCII PE; the expected total below
        // requires the two to match.
        dialog.addRow(QStringLiteral("PE"), QStringLiteral("体育"));
        window.setAliases(dialog.aliases());
        // Still one open: changing aliases recounts what the earlier load read and goes back to no
        // store.
        QCOMPARE(m_access->count(AccessEvent::Op::Open), 1); // counted again from what was read
        const auto& rows = window.table().rows;
        const auto pe = std::find_if(rows.begin(), rows.end(), [](const tally::TallyRow& r) { return r.subject == QStringLiteral("体育"); });
        QVERIFY(pe != rows.end());
        QCOMPARE(pe->total, 8); // 体 and ＰＥ, twice

        // Restoring the standard changes only the dialog's table; the settings still hold the PE
        // alias that setAliases already kept.
        dialog.restoreStandard();
        QCOMPARE(dialog.aliases(), tally::AliasTable::standard());
        const std::unique_ptr<QSettings> settings = tally::openSettings();
        QVERIFY(tally::AliasTable::load(*settings).entries().contains(QStringLiteral("PE")));
    }

    // The CSV is never written through a link, into a FIFO or over one of the diary's own files
    // (rows of the targets every writer is tried with): told, and nothing changes anywhere.
    void csvIsNeverWrittenWhereItMayNot_data()
    {
        // target names a kind of path for test::outputTarget to make; told is a phrase the single
        // error message must contain.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("told");
        QTest::newRow("a link to data.xls") << "link to data.xls" << "シンボリックリンク";
        QTest::newRow("a kept year") << "a kept year" << "日記（data.xls）そのもの";
        QTest::newRow("a FIFO") << "FIFO" << "ふつうのファイルではありません";
    }
    void csvIsNeverWrittenWhereItMayNot()
    {
        QFETCH(QString, target);
        QFETCH(QString, told);
        test::OutputFolders folders;
        // The diary folder holds a real year's file, so a target can point at or link to it.
        folders.replaceDiary([](const QString& folder) { diary::createDiaryIfMissing(store::DiaryStore(folder), kYear); });
        const QString path = test::outputTarget(target).make(folders);
        // A snapshot of everything in the output folders, compared after the export to prove
        // nothing changed.
        const QByteArray before = folders.picture();

        tally::TallyWindow window(diary::Diary(store::DiaryStore(folders.diary()), kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        // Only messages raised by the export itself are counted.
        m_messages.clear();
        QVERIFY(!window.exportCsv(path));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.front().contains(told) && m_messages.front().contains(QStringLiteral("保存できませんでした")),
                 qPrintable(m_messages.front()));
        // The refusal happens before anything is written: every file is as it was.
        QCOMPARE(folders.picture(), before);
    }

    void csvIsSavedWhereTheTeacherSays()
    {
        // The temporary folder and the file in it are removed when the test ends.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("時数.csv"));
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        QString suggested;
        // Replaces the file dialog: records the suggested name and answers with the chosen path.
        window.setSavePathAsker([&](QWidget*, const QString& s) {
            suggested = s;
            return path;
        });
        window.findChild<QPushButton*>(QStringLiteral("CsvButton"))->click();
        // With settings cleared, the default class is 小学校 1年, and it goes into the suggested name
        // with the year.
        QVERIFY(suggested.endsWith(QStringLiteral("時数-2026-小学校1年.csv")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds exactly what toCsv makes from the shown table.
        QCOMPARE(file.readAll(), tally::toCsv(window.table()));
        QVERIFY(m_messages.isEmpty());

        // A path in a folder that does not exist fails with one message and no exception.
        QVERIFY(!window.exportCsv(dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.front().contains(QStringLiteral("保存できませんでした")));
    }

    // The second tab: the picture of the same count, redrawn with the class, and its PDF.
    void theChartTabDrawsTheSameCount()
    {
        // Both tabs read the same count, so the picture's figures must agree with the table's.
        QTemporaryDir dir;
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        QCOMPARE(window.tabs()->count(), 2);
        QCOMPARE(window.tabs()->tabText(1), QStringLiteral("進み具合"));
        const tally::YearProgress& progress = window.progressView()->progress();
        const tally::TallyRow& total = *std::find_if(window.table().rows.cbegin(), window.table().rows.cend(),
                                                     [](const tally::TallyRow& row) { return row.isTotal; });
        // Without a stored plan, the forecast is just what was typed, so it equals the total row.
        QCOMPARE(progress.total.forecastTotal(), total.total); // no plan: what is typed
        QCOMPARE(progress.todayWeek, 37);                      // the week from Sunday 13 December
        // Only 8 April is done by 13 December; its six filled periods give the done total of 12.
        QCOMPARE(progress.total.doneTotal(), 2 * 6);           // 8 April's six periods (学活 apart from ＰＥ)
        // Changing the class from code reaches the picture as well.
        window.setGrade(tally::SchoolType::Elementary, 5);
        QCOMPARE(window.progressView()->progress().grade, 5);

        window.tabs()->setCurrentIndex(1);
        // The view only has its real size and paints when the window is shown, so grab() gets a
        // drawn picture.
        window.resize(1000, 560);
        window.show();
        const QImage picture = window.progressView()->grab().toImage();
        // Samples every second pixel both ways, a quarter of them, and counts those darker than
        // mid-grey.
        int dark = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                dark += qGray(picture.pixel(x, y)) < 128;
        QVERIFY2(dark > 500, qPrintable(QString::number(dark))); // lines and names, not a blank page

        const QString path = dir.filePath(QStringLiteral("進み具合.pdf"));
        QString suggested;
        window.setSavePathAsker([&](QWidget*, const QString& s) {
            suggested = s;
            return path;
        });
        // The PDF button asks for a path through the same asker, with the class now 小学校 5年 in the
        // suggestion.
        window.chartPdfButton()->click();
        QVERIFY(suggested.endsWith(QStringLiteral("時数の進み具合-2026-小学校5年.pdf")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF"));
        QVERIFY(m_messages.isEmpty());
        // One message for the failed PDF export, as for the CSV.
        QVERIFY(!window.exportChartPdf(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
        QCOMPARE(m_messages.size(), 1);
    }

    void aFailedReadKeepsWhatWasShown()
    {
        // A first load succeeds so there is something shown to keep.
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        const QString before = window.grid()->item(0, 13)->text();
        // Every later open of the store fails, so the second load cannot read.
        m_access->failWhen([](const AccessEvent& e) { return e.op == AccessEvent::Op::Open; });
        QVERIFY(!window.load(QDate(2026, 12, 20)));
        QCOMPARE(m_messages.size(), 1);
        // Total and done line still show 13 December's count, not 20 December's or an empty table.
        QCOMPARE(window.grid()->item(0, 13)->text(), before);
        QVERIFY(window.doneLine()->text().startsWith(QStringLiteral("〜12月13日")));
    }

    // No load is needed for the close button.
    void closeHidesAndTells()
    {
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        window.show();
        // The button must both hide the window and signal once, so an owner can react.
        QSignalSpy closed(&window, &tally::TallyWindow::closeRequested);
        window.findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
        QCOMPARE(closed.size(), 1);
        QVERIFY(!window.isVisible());
    }

    // The year's class kept in the workbook is what the window shows and counts with, whatever
    // was chosen last; a choice in the window goes into the workbook and the settings.
    void theYearsClassIsShownAndAChoiceIsWrittenIntoTheWorkbook()
    {
        {
            // Settings say 小学校 1年 while the workbook says 中学校 3年; the workbook must win.
            const std::unique_ptr<QSettings> settings = tally::openSettings();
            tally::keepGrade(*settings, {tally::SchoolType::Elementary, 1});
        }
        tally::storeYearGrade(m_store, {tally::SchoolType::JuniorHigh, 3});
        // Forgets storeYearGrade's own save, so the count below covers only the load.
        m_access->clear();
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        // Reading the class kept in the workbook writes nothing back.
        QCOMPARE(m_access->count(AccessEvent::Op::Save), 0);
        QCOMPARE(window.schoolType(), tally::SchoolType::JuniorHigh);
        QCOMPARE(window.grade(), 3);
        QCOMPARE(window.gradeBox()->currentText(), QStringLiteral("3年"));
        // 国語's standard for 中学校 3年.
        QCOMPARE(window.table().rows.front().standard->text(), QStringLiteral("105")); // 中学校 3年 国語
        QVERIFY(window.table().heading.contains(QStringLiteral("2026年度 中学校 3年")));

        // Index 1 is 2年; the pick goes into both the workbook and the settings.
        window.gradeBox()->setCurrentIndex(1);
        emit window.gradeBox()->activated(1);
        QCOMPARE(tally::readYearGrade(m_store), (tally::GradeChoice{tally::SchoolType::JuniorHigh, 2}));
        const std::unique_ptr<QSettings> settings = tally::openSettings();
        QCOMPARE(tally::keptGrade(*settings), (tally::GradeChoice{tally::SchoolType::JuniorHigh, 2}));
        QVERIFY(m_messages.isEmpty());
    }

    // Asked once, in the dialog, offering the last choice; kept in the workbook and the settings.
    // Cancelled: nothing written, and asked again the next time.
    void theYearsClassIsAskedOnce()
    {
        {
            // The last choice kept in settings, which the dialog must offer each time it opens.
            const std::unique_ptr<QSettings> settings = tally::openSettings();
            tally::keepGrade(*settings, {tally::SchoolType::JuniorHigh, 2});
        }
        const diary::Diary diary(m_store, kYear);
        QStringList offered;
        // Schedules, on the next pass of the event loop, an answer to the modal dialog that
        // yearGradeOrAsk is about to run; the timer fires inside that dialog's own loop, so the
        // dialog is found as the active modal widget.
        const auto answer = [&offered](bool accept) {
            QTimer::singleShot(0, [&offered, accept] {
                auto* dialog = qobject_cast<tally::GradeDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                offered << dialog->schoolBox()->currentText() + dialog->gradeBox()->currentText();
                QVERIFY(dialog->windowTitle().contains(QStringLiteral("2026年度")));
                // Switching to 小学校 gives six grades; index 4 is 5年.
                dialog->schoolBox()->setCurrentIndex(0); // 小学校: six grades
                QCOMPARE(dialog->gradeBox()->count(), 6);
                dialog->gradeBox()->setCurrentIndex(4);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                (accept ? buttons->button(QDialogButtonBox::Ok) : buttons->button(QDialogButtonBox::Cancel))->click();
            });
        };
        answer(false);
        // Cancelled: no class, and no save reaches the store.
        QCOMPARE(tally::yearGradeOrAsk(nullptr, diary), std::nullopt);
        QCOMPARE(m_access->count(AccessEvent::Op::Save), 0);

        answer(true);
        QCOMPARE(tally::yearGradeOrAsk(nullptr, diary), (tally::GradeChoice{tally::SchoolType::Elementary, 5}));
        // Both times 中学校2年 was offered, since the cancel kept nothing.
        QCOMPARE(offered, (QStringList{QStringLiteral("中学校2年"), QStringLiteral("中学校2年")}));
        // Only the accepted answer saved, once, into the workbook and the settings.
        QCOMPARE(m_access->count(AccessEvent::Op::Save), 1);
        QCOMPARE(tally::readYearGrade(m_store), (tally::GradeChoice{tally::SchoolType::Elementary, 5}));
        {
            const std::unique_ptr<QSettings> settings = tally::openSettings();
            QCOMPARE(tally::keptGrade(*settings), (tally::GradeChoice{tally::SchoolType::Elementary, 5}));
        }

        // The next time: read, not asked (a dialog would wait here for ever).
        tally::setGradeQuestion([](QWidget*, const diary::SchoolYear&, tally::GradeChoice) -> std::optional<tally::GradeChoice> {
            // Stands in for the dialog: if the class were asked for again, the run stops here
            // instead of waiting.
            qFatal("asked again");
        });
        QCOMPARE(tally::yearGradeOrAsk(nullptr, diary), (tally::GradeChoice{tally::SchoolType::Elementary, 5}));
        // Restores the default question so later code shows the dialog again.
        tally::setGradeQuestion({});
        // Reading the kept class saved nothing more.
        QCOMPARE(m_access->count(AccessEvent::Op::Save), 1);
        QVERIFY(m_messages.isEmpty());
    }

    // Looking ahead: 休業日 holding typed subjects are named below the table; every subject's
    // name fits its column, and one shown shorter (総合) has its whole name as its tooltip.
    void closedDaysAreNamedAndLongNamesFit()
    {
        // Long subject names in the base timetable, and a closed day on 14 December, the day the
        // diary already has typed subjects.
        plan::YearPlan yearPlan;
        yearPlan.timetables.base.setSubject(1, 1, QStringLiteral("総合的な学習の時間"));
        yearPlan.timetables.base.setSubject(2, 1, QStringLiteral("特別の教科 道徳"));
        yearPlan.calendar.entries.append(
            {QDate(2026, 12, 14), QDate(2026, 12, 14), plan::EntryKind::Closed, QStringLiteral("臨時休業"), 0, 0});
        plan::storePlan(m_store, yearPlan);
        // The class is kept in the workbook so the window does not ask for it.
        tally::storeYearGrade(m_store, {tally::SchoolType::Elementary, 5});
        tally::TallyWindow window(diary::Diary(m_store, kYear));
        QVERIFY(window.load(QDate(2026, 12, 13)));
        QVERIFY(window.table().looksAhead);
        QVERIFY(window.closedDaysNote()->isVisibleTo(&window));
        QVERIFY2(window.closedDaysNote()->text().contains(QStringLiteral("臨時休業（12月14日）")), qPrintable(window.closedDaysNote()->text()));
        QVERIFY(window.closedDaysNote()->toolTip().contains(QStringLiteral("12月14日（月） 臨時休業 6時限")));
        const QWidget* tabs = test::control(&window, QStringLiteral("TallyTabs")); // the table's tab, and the picture's
        // The note sits below the tabs: with height 410 from 94, the tabs' last row is 503, and
        // the note starts at 508.
        QVERIFY(window.closedDaysNote()->geometry().top() >= tabs->geometry().bottom());
        // 454 − 410 = 44 px handed to the note.
        QCOMPARE(tabs->geometry(), QRect(12, 94, 976, 410)); // 44 px less, for the note

        QTableWidget* grid = window.grid();
        // The view leaves a margin either side of a cell's text.
        const int room = grid->columnWidth(0) - 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        bool shortened = false;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem* item = grid->item(r, 0);
            // An item's own font if set, otherwise the grid's, so the measure matches what is
            // drawn.
            const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : grid->font();
            QVERIFY2(QFontMetrics(font).horizontalAdvance(item->text()) <= room, qPrintable(item->text()));
            if (item->text() == QStringLiteral("総合")) {
                shortened = true;
                QCOMPARE(item->toolTip(), QStringLiteral("総合的な学習の時間"));
            }
        }
        QVERIFY(shortened);

        // Without such a day, no note, and the table takes its room.
        plan::storePlan(m_store, {});
        QVERIFY(window.load(QDate(2026, 12, 13)));
        QVERIFY(!window.closedDaysNote()->isVisibleTo(&window));
    }

private:
    // Replaced with a fresh store in init() before each test.
    store::DiaryStore m_store = store::DiaryStore::inMemory();
    // Optional so it can be dropped before the store is replaced and made again after setup
    // writes.
    std::optional<test::AccessRecorder> m_access;
    // Error texts caught by the presenter set in initTestCase.
    QStringList m_messages;
};

int main(int argc, char** argv)
{
    // Widgets need a QApplication before any window is built.
    QApplication app(argc, argv);
    // The application's own look is installed so fonts and metrics match those the layout and
    // width checks expect.
    look::installApplicationLook(app);
    TallyWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tallywindow.moc"
