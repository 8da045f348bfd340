// The week plan and the month as PDF files, read back with pdftotext -layout (text) and
// pdftoppm (pictures): every field's text is there, in the order of days and periods, the title
// repeats on every page, no page is blank. Never compared as bytes: a PDF holds its creation time.

#include "core/diary/diary.h"
#include "core/diary/yearfiles.h"
#include "core/diary/weekfields.h"
#include "core/plan/planstore.h"
#include "core/print/paper.h"
#include "core/print/piecetable.h"
#include "core/print/plans.h"
#include "gui/print/preview.h"
#include "gui/print/submit.h"
#include "gui/tally/gradedialog.h"
#include "core/print/render.h"
#include "gui/look/problems.h"
#include "support/settingsapart.h"

#include <QDir>
#include <QImage>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRawFont>
#include <QProcess>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <sys/stat.h>

using namespace corvelle;

namespace {

struct Sample {
    explicit Sample(int startYear)
        : store(dir.path()), year(diary::SchoolYear::starting(startYear)), diary(store, year)
    {
        diary::createDiaryIfMissing(store, year);
    }
    QTemporaryDir dir;
    store::DiaryStore store;
    diary::SchoolYear year;
    diary::Diary diary;

    QString weekPdf(QDate anyDay, const print::PaperChoice& paper = {}, const print::WeekOptions& options = {})
    {
        auto plan = std::make_shared<print::WeekPlan>(print::readWeekPlan(diary, anyDay));
        const QString path = dir.filePath(QStringLiteral("week.pdf"));
        print::writePdf([plan, options](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet, options); }, path, paper,
                        print::weekTitle(*plan));
        return path;
    }
};

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page.
QStringList pagesOf(const QString& pdf)
{
    QStringList pages = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Where a text lies in the page below the title: its line, and its column within the line.
QPoint where(const QString& page, const QString& text)
{
    const QStringList lines = page.split(QLatin1Char('\n'));
    for (int line = 0; line < lines.size(); ++line) {
        if (lines[line].contains(QStringLiteral("週案")))
            continue;
        const int column = static_cast<int>(lines[line].indexOf(text));
        if (column >= 0)
            return QPoint(column, line);
    }
    return QPoint(-1, -1);
}

// The number of pages of a PDF file, as pdfinfo counts them.
int pageCount(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// The height of the smallest word on the pages (pdftotext's boxes: about its type's size), in points.
double smallestWord(const QString& pdf)
{
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">"));
    double smallest = 1000;
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes))
        smallest = std::min(smallest, m.captured(2).toDouble() - m.captured(1).toDouble());
    return smallest;
}

// A week as full as ordinary weeks get: Monday to Saturday, a line of schedule and a 行事 each
// day, every period a subject and a content of `lines` lines (of up to eleven characters), and
// めあて, 反省 and 所見・連絡 of three lines each.
void writeOrdinaryWeek(Sample& sample, QDate monday, int lines = 3)
{
    static const QStringList subjects{QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("理科"),
                                      QStringLiteral("社会"), QStringLiteral("外国語"), QStringLiteral("体育"),
                                      QStringLiteral("音楽"), QStringLiteral("図工"), QStringLiteral("道徳"),
                                      QStringLiteral("総合"), QStringLiteral("家庭"), QStringLiteral("学活")};
    static const QStringList phrases{QStringLiteral("物語文を音読する"), QStringLiteral("漢字ドリル⑤（p.24）"),
                                     QStringLiteral("気持ちをノートに"), QStringLiteral("小数×整数の筆算"),
                                     QStringLiteral("めあてを確かめる"), QStringLiteral("ふりかえりを書く"),
                                     QStringLiteral("班で話し合う"), QStringLiteral("実験の準備と片付け"),
                                     QStringLiteral("作品を見せ合う"), QStringLiteral("Unit 3 道案内")};
    static const QStringList events{QStringLiteral("全校朝会"), QStringLiteral("委員会活動"), QStringLiteral("避難訓練"),
                                    QStringLiteral("クラブ活動"), QStringLiteral("児童集会"), QStringLiteral("学校公開日")};
    plan::YearPlan yearPlan;
    for (int d = 0; d < 6; ++d) {
        const QDate date = monday.addDays(d);
        diary::DayEntry day;
        day.schedule = QStringLiteral("放課後 学年会");
        for (int p = 0; p < 7; ++p) {
            const auto at = static_cast<std::size_t>(p);
            day.subjects[at] = subjects[(d * 7 + p) % subjects.size()];
            QStringList content;
            for (int line = 0; line < lines; ++line)
                content << phrases[(d * 7 + p + line) % phrases.size()];
            day.contents[at] = content.join(QLatin1Char('\n'));
        }
        sample.diary.writeDay(date, day);
        yearPlan.calendar.entries.append({date, date, plan::EntryKind::Event, events[d], 0, 0});
    }
    plan::storePlan(sample.store, yearPlan);
    diary::writeWeekNotes(sample.diary, monday,
                          {QStringLiteral("友だちの話を最後まで聞く。\n自分の考えを理由をつけて話す。\n時間を守って行動する。"),
                           QStringLiteral("話し合いで全員が発言できた。\n算数の筆算でつまずく子が四人いた。\n掃除の時間に声をかけ合えた。"),
                           QStringLiteral("水曜 学校公開の準備（5校時）。\n木曜 保護者会 15:30 から。\n金曜 水筒を持たせる。")});
}

const QStringList kSubjects{QStringLiteral("国語"), QStringLiteral("算数"), QStringLiteral("理科"), QStringLiteral("社会"),
                            QStringLiteral("体育"), QStringLiteral("音楽"), QStringLiteral("図工")};

} // namespace

class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        test::keepSettingsApart();
        look::setErrorPresenter([this](QWidget*, const QString&, const QString& text) { m_reported << text; });
        // The year's class, asked at the first print of a year: the last choice.
        tally::setGradeQuestion([](QWidget*, const diary::SchoolYear&, tally::GradeChoice proposed) { return std::optional(proposed); });
    }

    // A week with a holiday (昭和の日 on Wednesday 2026-04-29): each day's schedule and periods
    // in their columns and rows, Japanese and characters outside the BMP, the weekly counts.
    void aWeekInItsOrder()
    {
        Sample sample(2026);
        const QDate monday(2026, 4, 27);
        for (int d = 0; d < 6; ++d) {
            if (d == 3)
                continue; // Thursday stays empty
            diary::DayEntry day;
            day.schedule = QStringLiteral("予定%1 𠮷野家 😀").arg(d + 1);
            for (int p = 0; p < 7; ++p) {
                day.subjects[static_cast<std::size_t>(p)] = p == 6 ? QStringLiteral("  ") : kSubjects[(d + p) % 5] + (p == 0 ? QStringLiteral(" ") : QString());
                day.contents[static_cast<std::size_t>(p)] = QStringLiteral("内容%1-%2").arg(d + 1).arg(p + 1);
            }
            sample.diary.writeDay(monday.addDays(d), day);
        }
        const QStringList pages = pagesOf(sample.weekPdf(monday));
        QCOMPARE(pages.size(), 1);
        const QString& page = pages.first();
        QVERIFY2(page.contains(QStringLiteral("2026年度")) && page.contains(QStringLiteral("週案")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("昭和の日")));
        // Characters outside the BMP, each drawn in a font that has it (the fonts the PDF
        // embeds), are in the PDF's text too.
        const QString fonts = run(QStringLiteral("pdffonts"), {sample.dir.filePath(QStringLiteral("week.pdf"))});
        QVERIFY2(fonts.contains(QStringLiteral("IPAmjMincho")) && fonts.contains(QStringLiteral("Symbola")), qPrintable(fonts));
        QVERIFY2(page.contains(QStringLiteral("予定1 𠮷野家 😀")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("予定6 𠮷野家 😀")));
        QVERIFY(!page.contains(QStringLiteral("（日）"))); // an empty Sunday is left out

        // Monday to Saturday left to right on one line.
        int lastColumn = -1;
        for (int d = 0; d < 6; ++d) {
            const QPoint at = where(page, diary::dayCaption(monday.addDays(d)));
            QVERIFY2(at.y() >= 0, qPrintable(diary::dayCaption(monday.addDays(d))));
            QCOMPARE(at.y(), where(page, diary::dayCaption(monday)).y());
            QVERIFY(at.x() > lastColumn);
            lastColumn = at.x();
        }
        // Periods top to bottom in each day's column, days left to right in each period's row.
        for (int d = 0; d < 6; ++d) {
            if (d == 3) {
                QVERIFY(!page.contains(QStringLiteral("内容4-")));
                continue;
            }
            int lastLine = where(page, QStringLiteral("予定%1").arg(d + 1)).y();
            QVERIFY(lastLine > where(page, diary::dayCaption(monday)).y());
            for (int p = 0; p < 7; ++p) {
                const QPoint at = where(page, QStringLiteral("内容%1-%2").arg(d + 1).arg(p + 1));
                QVERIFY2(at.y() > lastLine, qPrintable(QStringLiteral("内容%1-%2").arg(d + 1).arg(p + 1)));
                lastLine = at.y();
                if (d > 0 && d != 4) {
                    const QPoint before = where(page, QStringLiteral("内容%1-%2").arg(d).arg(p + 1));
                    QCOMPARE(at.y(), before.y());
                    QVERIFY(at.x() > before.x());
                }
            }
        }
        // Five days of six periods (the seventh is blanks only): 30 periods, subjects trimmed;
        // 図工 is counted as 図画工作, as the tally counts it.
        const QList<print::SubjectCount> counts = print::subjectCounts(print::readWeekPlan(sample.diary, monday));
        QCOMPARE(counts.size(), 5);
        QCOMPARE(counts.first(), (print::SubjectCount{QStringLiteral("国語"), 14}));
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("合計\\s+30\\s+30\\s"))), qPrintable(page));
        for (const print::SubjectCount& c : counts)
            QVERIFY2(page.contains(QRegularExpression(c.subject + QStringLiteral("\\s+%1\\s+%1\\s").arg(c.halves / 2))),
                     qPrintable(c.subject));
    }

    // The running totals at the year's edges: in the first week (from Wednesday 1 April), a week
    // with holidays, and the last week, whose days after 31 March are rows after the year. Each
    // school day of those weeks holds 国語, 「国・算」 and 算 (1.5 periods of each); the totals
    // run to the end of the week and not beyond, against the standard of 小学校 1年.
    void totalsAtTheYearsEdges_data()
    {
        QTest::addColumn<QDate>("anyDay");
        QTest::addColumn<int>("weekHalves");  // 国語 this week
        QTest::addColumn<int>("totalHalves"); // 国語 to the end of the week
        QTest::newRow("the first week") << QDate(2026, 4, 2) << 12 << 12;
        QTest::newRow("a week with holidays") << QDate(2026, 5, 5) << 9 << 21;
        QTest::newRow("the last week") << QDate(2027, 3, 31) << 9 << 30;
    }
    void totalsAtTheYearsEdges()
    {
        QFETCH(QDate, anyDay);
        QFETCH(int, weekHalves);
        QFETCH(int, totalHalves);
        Sample sample(2026);
        // Wednesday 1 April .. Saturday 4 April; 7, 8, 9 May (3..6 May are holidays); 29..31 March.
        QList<QDate> taught;
        for (int d = 0; d < 4; ++d)
            taught << QDate(2026, 4, 1).addDays(d);
        taught << QDate(2026, 5, 7) << QDate(2026, 5, 8) << QDate(2026, 5, 9);
        taught << QDate(2027, 3, 29) << QDate(2027, 3, 30) << QDate(2027, 3, 31);
        for (const QDate date : taught) {
            diary::DayEntry day;
            day.subjects = {QStringLiteral("国語"), QStringLiteral("国・算"), QStringLiteral("算")};
            sample.diary.writeDay(date, day);
        }
        const print::WeekPlan plan = print::readWeekPlan(sample.diary, anyDay);
        const auto row = [&plan](const QString& subject) {
            for (const print::HoursRow& r : plan.hours)
                if (r.subject == subject)
                    return r;
            return print::HoursRow{};
        };
        QCOMPARE(row(QStringLiteral("国語")).week, weekHalves);
        QCOMPARE(row(QStringLiteral("国語")).total, totalHalves);
        QCOMPARE(row(QStringLiteral("算数")).week, weekHalves);
        QCOMPARE(row(QStringLiteral("国語")).standard, (tally::Hours{306, 306}));
        QCOMPARE(row(QStringLiteral("国語")).remaining, 612 - totalHalves);
        QVERIFY(row(QStringLiteral("特別の教科 道徳")).standard.has_value()); // a subject of the standard with no lesson yet
        QVERIFY(plan.hours.last().isTotal);
        QCOMPARE(plan.hours.last().week, 2 * weekHalves);
        QCOMPARE(plan.hours.last().total, 2 * totalHalves);

        const QString page = pagesOf(sample.weekPdf(anyDay)).join(QString());
        const QString expected = QStringLiteral("国語\\s+%1\\s+%2\\s+306\\s+%3\\s")
                                     .arg(tally::halvesText(weekHalves), tally::halvesText(totalHalves),
                                          tally::halvesText(612 - totalHalves));
        QVERIFY2(page.contains(QRegularExpression(expected)), qPrintable(expected + QLatin1Char('\n') + page));
    }

    // The week as it is handed in: めあて, 反省 and 所見・連絡, the school calendar's 行事, 休業日 and
    // 短縮 days by name, the 日課 pattern its school days run, the boxes for the stamp (with its
    // date line) and the comment, which the teacher may leave off.
    void theWeekAsItIsHandedIn()
    {
        Sample sample(2026);
        const QDate monday(2026, 6, 15);
        diary::writeWeekNotes(sample.diary, monday,
                              {QStringLiteral("友だちの話を最後まで聞く"), QStringLiteral("発表の声が大きくなった"),
                               QStringLiteral("水曜は保護者会")});
        plan::YearPlan yearPlan;
        yearPlan.calendar.entries = {
            {QDate(2026, 6, 17), QDate(2026, 6, 17), plan::EntryKind::Event, QStringLiteral("プール開き"), 0, 0},
            {QDate(2026, 6, 19), QDate(2026, 6, 19), plan::EntryKind::Closed, QStringLiteral("開校記念日"), 0, 0},
            {QDate(2026, 6, 18), QDate(2026, 6, 18), plan::EntryKind::Short, QStringLiteral("個人面談"), 0, 4},
        };
        plan::Timetable mornings;
        mornings.name = QStringLiteral("午前日課");
        mornings.setSubject(1, 1, QStringLiteral("国語"));
        yearPlan.timetables.patterns = {mornings};
        yearPlan.timetables.choices = {{QDate(2026, 6, 15), QDate(2026, 6, 20), QStringLiteral("午前日課")}};
        plan::storePlan(sample.store, yearPlan);
        diary::DayEntry day;
        day.subjects[0] = QStringLiteral("国語");
        sample.diary.writeDay(monday, day);

        QString page = pagesOf(sample.weekPdf(monday)).join(QString());
        for (const char* text : {"めあて", "友だちの話を最後まで聞く", "反省", "発表の声が大きくなった", "所見・連絡",
                                 "水曜は保護者会", "プール開き", "開校記念日", "個人面談", "検印", "コメント", "時数（小学校 1年"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
        // Each school day of the week runs the pattern: all but the 開校記念日.
        QCOMPARE(page.count(QStringLiteral("午前日課")), 5);
        QVERIFY(page.contains(QRegularExpression(QStringLiteral("年\\s+月\\s+日"))));

        page = pagesOf(sample.weekPdf(monday, {}, print::WeekOptions{false})).join(QString());
        QVERIFY(!page.contains(QStringLiteral("検印")) && !page.contains(QStringLiteral("コメント")));
        QVERIFY(page.contains(QStringLiteral("友だちの話を最後まで聞く")));

        const auto month = std::make_shared<print::MonthPlan>(print::readMonthPlan(sample.diary, QDate(2026, 6, 1)));
        const QString monthPdf = sample.dir.filePath(QStringLiteral("month.pdf"));
        print::writePdf([month](const print::Sheet& sheet) { return print::monthDocument(*month, sheet); }, monthPdf, {}, print::monthTitle(*month));
        const QString monthPage = pagesOf(monthPdf).join(QString());
        for (const char* text : {"プール開き", "開校記念日", "個人面談"})
            QVERIFY2(monthPage.contains(QString::fromUtf8(text)), text);
    }

    // A short week or month fills the page: its rows grow until the ink reaches near the foot,
    // on each of the three papers.
    void aShortDocumentFillsThePage_data()
    {
        QTest::addColumn<print::Paper>("paper");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("month");
        QTest::newRow("week A4") << print::Paper::A4 << false << false;
        QTest::newRow("week B4") << print::Paper::JisB4 << false << false;
        QTest::newRow("week A3") << print::Paper::A3 << false << false;
        QTest::newRow("week A4 portrait") << print::Paper::A4 << true << false;
        QTest::newRow("week B4 portrait") << print::Paper::JisB4 << true << false;
        QTest::newRow("month A4") << print::Paper::A4 << false << true;
        QTest::newRow("month A3") << print::Paper::A3 << false << true;
        QTest::newRow("month A4 portrait") << print::Paper::A4 << true << true;
    }
    void aShortDocumentFillsThePage()
    {
        QFETCH(print::Paper, paper);
        QFETCH(bool, portrait);
        QFETCH(bool, month);
        Sample sample(2026);
        const print::PaperChoice choice{paper, portrait ? QPageLayout::Portrait : QPageLayout::Landscape};
        QString pdf;
        if (month) {
            const auto plan = std::make_shared<print::MonthPlan>(print::readMonthPlan(sample.diary, QDate(2026, 6, 1)));
            pdf = sample.dir.filePath(QStringLiteral("month.pdf"));
            print::writePdf([plan](const print::Sheet& sheet) { return print::monthDocument(*plan, sheet); }, pdf, choice, QString());
        } else {
            pdf = sample.weekPdf(QDate(2026, 6, 15), choice);
        }
        QCOMPARE(pagesOf(pdf).size(), 1);
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"), pdf,
                                         sample.dir.filePath(QStringLiteral("filled"))});
        const QStringList pictures = QDir(sample.dir.path()).entryList({QStringLiteral("filled*.pgm")}, QDir::Files);
        QCOMPARE(pictures.size(), 1);
        const QImage image(sample.dir.filePath(pictures.first()));
        int lowest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    lowest = y;
        // The margins are 10 mm of the paper's height and the page number's line is not used.
        QVERIFY2(lowest > image.height() * 0.85, qPrintable(QStringLiteral("%1 of %2").arg(lowest).arg(image.height())));
    }

    void submissionNames_data()
    {
        QTest::addColumn<QDate>("anyDay");
        QTest::addColumn<QString>("teacher");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("a week") << QDate(2026, 12, 16) << QStringLiteral("山田花子") << QStringLiteral("週案_2026_1214_山田花子.pdf");
        QTest::newRow("spaces left out") << QDate(2026, 12, 14) << QStringLiteral(" 山田　花子 ") << QStringLiteral("週案_2026_1214_山田花子.pdf");
        QTest::newRow("Sunday is the Monday after's week") << QDate(2026, 12, 13) << QStringLiteral("Sato Ken") << QStringLiteral("週案_2026_1214_SatoKen.pdf");
        QTest::newRow("the year's last week") << QDate(2027, 3, 31) << QStringLiteral("𠮷田") << QStringLiteral("週案_2026_0329_𠮷田.pdf");
        QTest::newRow("empty") << QDate(2026, 12, 14) << QStringLiteral("　 ") << QString();
        QTest::newRow("a folder up") << QDate(2026, 12, 14) << QStringLiteral("../山田") << QString();
        QTest::newRow("a path") << QDate(2026, 12, 14) << QStringLiteral("山田/花子") << QString();
        QTest::newRow("a backslash") << QDate(2026, 12, 14) << QStringLiteral("山田\\花子") << QString();
        QTest::newRow("a colon") << QDate(2026, 12, 14) << QStringLiteral("山田:花子") << QString();
        QTest::newRow("a control character") << QDate(2026, 12, 14) << QStringLiteral("山田\x01花子") << QString();
        QTest::newRow("a hidden file") << QDate(2026, 12, 14) << QStringLiteral(".山田") << QString();
        QTest::newRow("too long") << QDate(2026, 12, 14) << QString(41, QChar(0x5c71)) << QString();
    }
    void submissionNames()
    {
        QFETCH(QDate, anyDay);
        QFETCH(QString, teacher);
        QFETCH(QString, name);
        QCOMPARE(print::submissionFileName(diary::SchoolYear::starting(2026), anyDay, teacher), name);
        QCOMPARE(print::teacherNameProblem(teacher).isEmpty(), !name.isEmpty());
    }

    // 提出: the name and folder asked once and kept; the file written there; an existing file
    // replaced only when the teacher says so; a missing folder told, nothing written.
    void submittingTheWeek()
    {
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.remove(QStringLiteral("submit"));
        }
        Sample sample(2026);
        const QDate monday(2026, 12, 14);
        diary::DayEntry day;
        day.subjects[0] = QStringLiteral("国語");
        sample.diary.writeDay(monday, day);
        QTemporaryDir shared;
        QStringList asked, written;
        bool replace = false;
        QString folderAnswer = shared.path();
        QStringList names{QStringLiteral("a/b"), QStringLiteral("山田 花子")};
        print::setSubmitQuestions({
            [&](QWidget*, const QString& problem) { asked << QStringLiteral("name:") + problem; return names.takeFirst(); },
            [&](QWidget*, const QString&) { asked << QStringLiteral("folder"); return folderAnswer; },
            [&](QWidget*, const QString& path) { asked << QStringLiteral("replace:") + path; return replace; },
            [&](QWidget*, const QString& path) { written << path; },
        });
        m_reported.clear();
        const QString path = shared.filePath(QStringLiteral("週案_2026_1214_山田花子.pdf"));
        QVERIFY(print::submitWeek(nullptr, sample.diary, monday.addDays(2)));
        QCOMPARE(asked.size(), 3);
        QVERIFY(asked[0] == QStringLiteral("name:") && asked[1].startsWith(QStringLiteral("name:先生の名前に")) && asked[2] == QStringLiteral("folder"));
        QCOMPARE(written, QStringList{path});
        QVERIFY(pagesOf(path).join(QString()).contains(QStringLiteral("週案")));
        QCOMPARE(print::submitTeacherName(), QStringLiteral("山田花子"));
        QCOMPARE(print::submitFolder(), shared.path());

        // Again: nothing asked but whether to replace; "no" keeps the file as it was.
        asked.clear();
        QFile::resize(path, 10);
        QVERIFY(!print::submitWeek(nullptr, sample.diary, monday));
        QCOMPARE(asked, QStringList{QStringLiteral("replace:") + path});
        QCOMPARE(QFileInfo(path).size(), 10);
        replace = true;
        QVERIFY(print::submitWeek(nullptr, sample.diary, monday));
        QVERIFY(QFileInfo(path).size() > 1000);

        // The folder gone: told, another asked; cancelled, nothing written and nothing kept else.
        const QString gone = shared.filePath(QStringLiteral("gone"));
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.setValue(QStringLiteral("submit/folder"), gone);
        }
        asked.clear();
        written.clear();
        folderAnswer.clear();
        QVERIFY(!print::submitWeek(nullptr, sample.diary, monday));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY2(m_reported.first().contains(QStringLiteral("見つかりません")) && m_reported.first().contains(QStringLiteral("日記に保存してあります")),
                 qPrintable(m_reported.first()));
        QCOMPARE(asked, QStringList{QStringLiteral("folder")});
        QVERIFY(written.isEmpty() && !QFileInfo::exists(gone));
        QCOMPARE(print::submitFolder(), gone);
        print::setSubmitQuestions({});
    }

    // 提出 on a Sunday, preparing the coming week: the file is named after the Monday of the week
    // shown (Sunday 13 to Saturday 19), and last week's hand-in stays, even for a teacher who
    // would say yes to replacing.
    void aSundaysHandInIsTheWeekItBegins()
    {
        QTemporaryDir shared;
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.setValue(QStringLiteral("submit/teacher"), QStringLiteral("山田花子"));
            settings.setValue(QStringLiteral("submit/folder"), shared.path());
        }
        Sample sample(2026);
        const QDate sunday(2026, 12, 13);
        diary::DayEntry day;
        day.subjects[0] = QStringLiteral("国語");
        sample.diary.writeDay(sunday.addDays(1), day);
        const QString lastWeeks = shared.filePath(QStringLiteral("週案_2026_1207_山田花子.pdf"));
        {
            QFile file(lastWeeks);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("last week's hand-in");
        }
        QStringList asked, written;
        print::setSubmitQuestions({
            [&](QWidget*, const QString&) { asked << QStringLiteral("name"); return QString(); },
            [&](QWidget*, const QString&) { asked << QStringLiteral("folder"); return QString(); },
            [&](QWidget*, const QString& path) { asked << QStringLiteral("replace:") + path; return true; },
            [&](QWidget*, const QString& path) { written << path; },
        });
        const QString thisWeeks = shared.filePath(QStringLiteral("週案_2026_1214_山田花子.pdf"));
        QVERIFY(print::submitWeek(nullptr, sample.diary, sunday));
        print::setSubmitQuestions({});
        QCOMPARE(asked, QStringList());
        QCOMPARE(written, QStringList{thisWeeks});
        const QString text = pagesOf(thisWeeks).join(QString());
        QVERIFY2(text.contains(QStringLiteral("12月14日")) && text.contains(QStringLiteral("国語")), qPrintable(text));
        QFile kept(lastWeeks);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("last week's hand-in"));
        QCOMPARE(print::weekPdfName(sunday), QStringLiteral("週案_2026-12-14.pdf"));
    }

    // The PDF of the preview: named without spaces, in the diary's folder unless another was
    // chosen last (and is still there).
    void pdfNamesAndFolders()
    {
        QCOMPARE(print::weekPdfName(QDate(2026, 12, 17)), QStringLiteral("週案_2026-12-14.pdf"));
        QCOMPARE(print::monthPdfName(QDate(2027, 1, 1)), QStringLiteral("月_2027-01.pdf"));
        QTemporaryDir diaryFolder, chosen;
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.remove(QStringLiteral("print/pdfFolder"));
        }
        const print::PdfTarget target{QStringLiteral("月_2027-01.pdf"), diaryFolder.path()};
        QCOMPARE(print::suggestedPdfPath(target), diaryFolder.filePath(QStringLiteral("月_2027-01.pdf")));
        print::rememberPdfFolder(chosen.filePath(QStringLiteral("x.pdf")));
        QCOMPARE(print::suggestedPdfPath(target), chosen.filePath(QStringLiteral("月_2027-01.pdf")));
        chosen.remove();
        QCOMPARE(print::suggestedPdfPath(target), diaryFolder.filePath(QStringLiteral("月_2027-01.pdf")));

        // A folder that cannot be opened (no xdg-open here) is told.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", diaryFolder.path().toLocal8Bit());
        m_reported.clear();
        QWidget parent;
        print::openFolder(&parent, diaryFolder.path());
        QTRY_COMPARE(m_reported.size(), 1);
        qputenv("PATH", path);
        QVERIFY(m_reported.first().contains(QStringLiteral("開けませんでした")));
    }

    void sundayIsShownWhenItHoldsAnything()
    {
        print::WeekPlan plan;
        plan.sunday = QDate(2026, 4, 26);
        plan.kept.fill(true);
        QCOMPARE(plan.shownDays().first(), 1);
        plan.days[0].subjects[0] = QStringLiteral("英語");
        QCOMPARE(plan.shownDays().first(), 0);
        // A Sunday before the year is never shown.
        plan.kept[0] = false;
        QCOMPARE(plan.shownDays().first(), 1);
    }

    // An empty period keeps a row tall enough to write a subject and a line in by hand (at 72
    // dots per inch a dot is a point); the 予定 row too. (On paper the rows grow to fill the page.)
    void emptyRowsKeepTheirHeight()
    {
        print::WeekPlan plan;
        plan.sunday = QDate(2026, 4, 26);
        plan.kept.fill(true);
        const std::unique_ptr<QTextDocument> document = print::weekDocument(plan, print::Sheet{72, {}});
        QList<double> tops;
        for (const QString& label : {QStringLiteral("予定"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                     QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}) {
            const QTextBlock block = document->find(label, tops.isEmpty() ? 0 : document->find(QStringLiteral("予定")).position(),
                                                    QTextDocument::FindWholeWords).block();
            QVERIFY2(block.isValid(), qPrintable(label));
            tops << document->documentLayout()->blockBoundingRect(block).top();
        }
        tops << document->documentLayout()->blockBoundingRect(document->find(QStringLiteral("めあて")).block()).top();
        for (int i = 1; i < tops.size(); ++i)
            QVERIFY2(tops[i] - tops[i - 1] >= 24, qPrintable(QStringLiteral("row %1: %2").arg(i).arg(tops[i] - tops[i - 1])));
    }

    // A text far longer than a page: it wraps, goes on over the next pages with the title and the
    // days repeated, and not one character is lost. No page is blank.
    void aLongWeekGoesOnToTheNextPages()
    {
        Sample sample(2026);
        const QDate wednesday(2026, 6, 10);
        diary::DayEntry day;
        // Six lessons of about thirty lines each, and a seventh of about as many.
        constexpr int kWords = 600;
        for (int i = 1; i <= kWords; ++i)
            day.contents[static_cast<std::size_t>((i - 1) / 100)] += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
        QString cranes;
        for (int i = 0; i < 30; ++i)
            cranes += QStringLiteral("鶴は千年、亀は万年。");
        day.schedule = QStringLiteral("長い予定");
        day.contents[6] = cranes;
        day.subjects[2] = QStringLiteral("国語");
        sample.diary.writeDay(wednesday, day);
        sunday(sample, wednesday);

        const QString pdf = sample.weekPdf(wednesday);
        const QStringList pages = pagesOf(pdf);
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        // The pages of the table repeat its title and days; the week's texts and hours below the
        // table may follow on a page of their own, the last, which names the week at its foot.
        QString all;
        bool tableEnded = false;
        for (const QString& page : pages) {
            all += page;
            QVERIFY(page.contains(QStringLiteral("2026年度")));
            QVERIFY(page.contains(QStringLiteral("週案")));
            const bool holdsTable = page.contains(QStringLiteral("w0")) || page.contains(QStringLiteral("鶴は千年"));
            QVERIFY(!(tableEnded && holdsTable)); // the table's pages come first
            QCOMPARE(page.contains(diary::dayCaption(wednesday)), holdsTable);
            tableEnded = tableEnded || !holdsTable;
        }
        QVERIFY(pages.last().contains(QStringLiteral("めあて")) || pages.last().contains(QStringLiteral("コメント")));
        // Each line is on exactly one page: no word is lost at a page break, and none is printed
        // twice (once cut at the foot of a page and again at the head of the next).
        for (int i = 1; i <= kWords; ++i) {
            const QString word = QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY2(all.count(word) == 1, qPrintable(QStringLiteral("%1 × %2").arg(word).arg(all.count(word))));
        }
        QCOMPARE(all.count(QStringLiteral("鶴")), 30);
        QCOMPARE(all.count(QStringLiteral("亀")), 30);
        QVERIFY(!all.contains(QStringLiteral("続きは日記に")));
        QCOMPARE(all.count(QStringLiteral("長い予定")), 1);
        QCOMPARE(all.count(QStringLiteral("日曜の行事")), 1);
        // Sunday holds something, so it is shown, first.
        QVERIFY(all.contains(QStringLiteral("日曜の行事")));
        QVERIFY(where(pages.first(), diary::dayCaption(wednesday.addDays(-3))).x()
                < where(pages.first(), diary::dayCaption(wednesday.addDays(-2))).x());

        // Every page has ink.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"), pdf,
                                         sample.dir.filePath(QStringLiteral("page"))});
        const QStringList pictures = QDir(sample.dir.path()).entryList({QStringLiteral("page*.pgm")}, QDir::Files, QDir::Name);
        QCOMPARE(pictures.size(), pages.size());
        for (const QString& name : pictures) {
            const QImage image(sample.dir.filePath(name));
            QVERIFY(!image.isNull());
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
            QVERIFY2(dark > 100, qPrintable(name));
        }
    }

    // A week of ordinary length is one sheet of A4 with its 検印 and コメント boxes: its spacing,
    // then its type, is made smaller, but no type below 6.5 points.
    void anOrdinaryWeekIsOneSheet()
    {
        Sample sample(2026);
        const QDate monday(2026, 6, 15);
        writeOrdinaryWeek(sample, monday);
        const QString pdf = sample.weekPdf(monday);
        QCOMPARE(pageCount(pdf), 1);
        const QString page = pagesOf(pdf).join(QString());
        for (const char* text : {"検印", "コメント", "時数", "全校朝会", "学校公開日", "金曜 水筒を持たせる。",
                                 "掃除の時間に声をかけ合えた。", "放課後 学年会"})
            QVERIFY2(page.contains(QString::fromUtf8(text)), text);
        QVERIFY2(smallestWord(pdf) >= 6.0, qPrintable(QString::number(smallestWord(pdf))));
    }

    // A week longer than a sheet runs on, at its own setting, and the 検印 and コメント boxes (with
    // what comes below the table) go on the page of the table's last rows, never on one alone.
    void aLongerWeekKeepsItsBoxesWithTheTable_data()
    {
        QTest::addColumn<int>("lines");
        for (const int lines : {5, 6, 7, 8, 10, 13})
            QTest::addRow("%d lines a period", lines) << lines;
    }
    void aLongerWeekKeepsItsBoxesWithTheTable()
    {
        QFETCH(int, lines);
        Sample sample(2026);
        const QDate monday(2026, 6, 15);
        writeOrdinaryWeek(sample, monday, lines);
        const QStringList pages = pagesOf(sample.weekPdf(monday));
        QVERIFY2(pages.size() >= 2, qPrintable(QString::number(pages.size())));
        QCOMPARE(pages.filter(QStringLiteral("コメント")).size(), 1);
        const QString boxes = pages.filter(QStringLiteral("コメント")).first();
        QVERIFY2(boxes.contains(QStringLiteral("検印")) && boxes.contains(QStringLiteral("めあて")), qPrintable(boxes));
        // The table's rows: the periods' contents, with the title and the days above them.
        QVERIFY2(boxes.contains(QRegularExpression(QStringLiteral("物語文を音読する|漢字ドリル|小数×整数の筆算|班で話し合う"))),
                 qPrintable(boxes));
        QVERIFY(boxes.contains(QStringLiteral("6月15日（月）")));
        // Nothing is lost or printed twice: the last period of Saturday ends the table once.
        QCOMPARE(pages.join(QString()).count(QStringLiteral("金曜 水筒を持たせる。")), 1);
        QVERIFY(smallestWord(sample.weekPdf(monday)) >= 6.5);
    }

    // Where the part below the table (めあて…, 時数, the reader's boxes) runs onto a page of its own
    // (it goes with the table's last rows unless it is too long to), that page still names the
    // week: at its foot, beside the page number.
    void everyPageNamesItsWeek_data()
    {
        QTest::addColumn<int>("sentences");
        QTest::addColumn<int>("notes"); // lines of 所見・連絡
        QTest::newRow("texts too long to go with the table") << 16 << 24;
        QTest::newRow("texts longer than a page") << 14 << 60;
    }
    void everyPageNamesItsWeek()
    {
        QFETCH(int, sentences);
        QFETCH(int, notes);
        Sample sample(2026);
        const QDate monday(2026, 6, 8);
        QStringList notesLines;
        for (int i = 1; i <= notes; ++i)
            notesLines << QStringLiteral("連絡の%1行目。").arg(i);
        diary::writeWeekNotes(sample.diary, monday, {QString(), QString(), notesLines.join(QLatin1Char('\n'))});
        QString lesson;
        for (int i = 1; i <= sentences; ++i)
            lesson += QStringLiteral("指導内容の行その%1。").arg(i);
        for (int d = 0; d < 5; ++d) {
            diary::DayEntry day;
            for (std::size_t p = 0; p < 6; ++p) {
                day.subjects[p] = QStringLiteral("国語");
                day.contents[p] = lesson;
            }
            sample.diary.writeDay(monday.addDays(d), day);
        }
        const QString pdf = sample.weekPdf(monday);
        const QStringList pages = pagesOf(pdf);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // The fixture's point: the last page holds none of the table's rows.
        QVERIFY(!pages.last().contains(QStringLiteral("指導内容")));
        for (const QString& page : pages)
            QVERIFY2(page.contains(QStringLiteral("週案")) && page.contains(QStringLiteral("6月8日（月）")), qPrintable(page));
        // The reader's boxes are whole on one page: no page after theirs holds only their room.
        QVERIFY2(pages.last().contains(QStringLiteral("コメント")), qPrintable(pages.last()));
        // The foot's lines are in small type on the page, not drawn far too large and cut away.
        const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        static const QRegularExpression word(QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)<"));
        int words = 0;
        for (const QRegularExpressionMatch& m : word.globalMatch(boxes)) {
            ++words;
            const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
            QVERIFY2(height < 20, qPrintable(QStringLiteral("「%1」 %2 pt high").arg(m.captured(3)).arg(height)));
        }
        QVERIFY(words > 100);
    }

    // Every line of a cell is printed, however long, up to what a cell of the diary holds: a
    // lesson of thousands of lines and a 所見・連絡 of 32,767 characters run on over as many pages
    // as they need, each line once and in order, the last one too.
    void everyLineOfALongCellIsPrinted()
    {
        Sample sample(2026);
        const QDate tuesday(2026, 6, 9);
        diary::DayEntry day;
        constexpr int kLines = 3000;
        for (int i = 1; i <= kLines; ++i)
            day.contents[1] += QStringLiteral("行%1\n").arg(i);
        day.contents[1].chop(1);
        day.subjects[1] = QStringLiteral("算数");
        day.schedule = QStringLiteral("遠足");
        sample.diary.writeDay(tuesday, day);
        QString notes;
        for (int i = 1; notes.size() < diary::kMaxFieldChars; ++i)
            notes += QStringLiteral("連絡その%1、保護者会の持ち物と時間を確かめる。\n").arg(i);
        notes.truncate(diary::kMaxFieldChars);
        const QString lastLine = notes.mid(notes.lastIndexOf(QLatin1Char('\n')) + 1);
        QVERIFY(lastLine.size() > 4);
        diary::writeWeekNotes(sample.diary, tuesday, {QString(), QString(), notes});

        const QStringList pages = pagesOf(sample.weekPdf(tuesday));
        const QString all = pages.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(lastLine), qPrintable(lastLine));
        QVERIFY(!all.contains(QStringLiteral("続きは日記に")));
        QCOMPARE(all.count(QStringLiteral("遠足")), 1);
        // The lesson's lines, in order across the pages, none lost and none twice; the notes' too.
        for (const QString& word : {QStringLiteral("行"), QStringLiteral("連絡その")}) {
            const QRegularExpression numbered(word + QStringLiteral("(\\d+)"));
            int expected = 1;
            for (const QRegularExpressionMatch& m : numbered.globalMatch(all)) {
                QCOMPARE(m.captured(1).toInt(), expected);
                ++expected;
            }
            QVERIFY2(expected > 900, qPrintable(word));
            if (word == QStringLiteral("行"))
                QCOMPARE(expected, kLines + 1);
        }
        QVERIFY2(pages.size() > 20, qPrintable(QString::number(pages.size())));
        for (const QString& page : pages)
            QVERIFY2(page.contains(QStringLiteral("週案")), qPrintable(page));
        // The diary keeps what it had.
        QCOMPARE(sample.diary.readDay(tuesday).contents[1], day.contents[1]);
    }

    // A cell is printed in pieces of at most kPieceLines lines (each a table row of its own),
    // counted as the texts wrap; the parts of a text, one after the other, are the text.
    void cellPieces_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<QList<QStringList>>("pieces");
        const auto lines = [](int from, int to) {
            QStringList out;
            for (int i = from; i <= to; ++i)
                out << QStringLiteral("行%1").arg(i);
            return out.join(QLatin1Char('\n'));
        };
        const auto line = [](int n) { return QStringLiteral("行%1").arg(n); };
        const int most = print::kPieceLines;
        using Pieces = QList<QStringList>;
        QTest::newRow("short") << QStringList{"国語", "漢字"} << 10 << Pieces{{"国語", "漢字"}};
        QTest::newRow("just fits") << QStringList{lines(1, most)} << 10 << Pieces{{lines(1, most)}};
        QTest::newRow("one line more") << QStringList{lines(1, most + 1)} << 10
                                       << Pieces{{lines(1, most) + "\n"}, {line(most + 1)}};
        QTest::newRow("three pieces") << QStringList{lines(1, 2 * most + 1)} << 10
                                      << Pieces{{lines(1, most) + "\n"}, {lines(most + 1, 2 * most) + "\n"}, {line(2 * most + 1)}};
        QTest::newRow("CR LF and CR") << QStringList{lines(1, most + 2).replace("\n", "\r\n")} << 10
                                      << Pieces{{lines(1, most).replace("\n", "\r\n") + "\r\n"},
                                                {lines(most + 1, most + 2).replace("\n", "\r\n")}};
        QTest::newRow("a lone CR") << QStringList{lines(1, most + 1).replace("\n", "\r")} << 10
                                   << Pieces{{lines(1, most).replace("\n", "\r") + "\r"}, {line(most + 1)}};
        // Wrapped lines count: 10 full-width characters a line, 20 half-width.
        QTest::newRow("wrapped") << QStringList{QString(10 * (most + 3), QChar(0x3042))} << 10
                                 << Pieces{{QString(10 * most, QChar(0x3042))}, {QString(30, QChar(0x3042))}};
        QTest::newRow("half width") << QStringList{QString(20 * most, 'a')} << 10 << Pieces{{QString(20 * most, 'a')}};
        // A piece that ends inside a line ends at a space rather than in a word; a line without
        // one breaks where it wraps.
        QTest::newRow("a word kept whole") << QStringList{QString(20 * most - 6, 'x') + " abcdefgh"} << 10
                                           << Pieces{{QString(20 * most - 6, 'x') + " "}, {"abcdefgh"}};
        // A character outside the BMP takes one place and is never parted; a mark stays with
        // the character it marks.
        const QString kichi = QStringLiteral("𠮷");
        QTest::newRow("outside the BMP") << QStringList{kichi.repeated(10 * most + 1)} << 10
                                         << Pieces{{kichi.repeated(10 * most)}, {kichi}};
        const QString marked = QStringLiteral("か\u3099");
        QTest::newRow("a mark") << QStringList{marked.repeated(10 * most + 1)} << 10
                                << Pieces{{marked.repeated(10 * most)}, {marked}};
        QTest::newRow("no space in the line") << QStringList{QString(20 * most + 3, 'x')} << 10
                                              << Pieces{{QString(20 * most, 'x')}, {"xxx"}};
        QTest::newRow("half-width katakana") << QStringList{QString(20 * most + 1, QChar(0xFF76))} << 10
                                             << Pieces{{QString(20 * most, QChar(0xFF76))}, {QString(1, QChar(0xFF76))}};
        // The subject takes a line; the content the rest.
        QTest::newRow("over two texts") << QStringList{"算数", lines(1, most), "あと"} << 10
                                        << Pieces{{"算数", lines(1, most - 1) + "\n", ""}, {"", line(most), "あと"}};
        QTest::newRow("a text at a piece's start") << QStringList{lines(1, most), "算数"} << 10
                                                   << Pieces{{lines(1, most), ""}, {"", "算数"}};
        QTest::newRow("empty texts") << QStringList{QString(), "漢字", QString()} << 10 << Pieces{{QString(), "漢字", QString()}};
        QTest::newRow("nothing") << QStringList{QString(), QString()} << 10 << Pieces{{QString(), QString()}};
        QTest::newRow("a break at the end") << QStringList{lines(1, most) + "\n"} << 10 << Pieces{{lines(1, most) + "\n"}};
    }

    void cellPieces()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, perLine);
        QFETCH(QList<QStringList>, pieces);
        const QList<QStringList> printed = print::cellPieces(texts, perLine);
        QCOMPARE(printed, pieces);
        for (qsizetype t = 0; t < texts.size(); ++t) {
            QString joined;
            for (const QStringList& piece : printed)
                joined += piece[t];
            QCOMPARE(joined, texts[t]);
        }
    }

    // The first week of 2025 starts on a Tuesday: Monday 31 March is shown blank, Sunday 30
    // March not at all, and nothing of the rows before the year is printed.
    void daysOutsideTheYear()
    {
        Sample sample(2025);
        for (int d = 0; d < 5; ++d) {
            diary::DayEntry day;
            day.schedule = QStringLiteral("四月の予定%1").arg(d + 1);
            day.subjects[0] = QStringLiteral("学活");
            sample.diary.writeDay(QDate(2025, 4, 1).addDays(d), day);
        }
        const QString page = pagesOf(sample.weekPdf(QDate(2025, 4, 3))).join(QString());
        QVERIFY(page.contains(QStringLiteral("3月31日（月）")));
        QVERIFY(!page.contains(QStringLiteral("3月30日")));
        for (int d = 0; d < 5; ++d)
            QVERIFY(page.contains(QStringLiteral("四月の予定%1").arg(d + 1)));
        // Monday's column is blank: Tuesday's schedule is the first text after the row's label.
        const QString scheduleLine = page.split(QLatin1Char('\n')).value(where(page, QStringLiteral("四月の予定1")).y());
        QVERIFY2(scheduleLine.trimmed().startsWith(QStringLiteral("予定")), qPrintable(page));
        QVERIFY(scheduleLine.trimmed().mid(2).trimmed().startsWith(QStringLiteral("四月の予定1")));
        QVERIFY(where(page, QStringLiteral("四月の予定1")).x() > where(page, QStringLiteral("3月31日（月）")).x() + 4);
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("特別活動\\s+5\\s+5\\s"))), qPrintable(page)); // 学活, as the tally counts it
    }

    // The month: the calendar grid with each day's schedule and holidays.
    void aMonth()
    {
        Sample sample(2026);
        diary::MonthEntry month = sample.diary.readMonth(QDate(2026, 9, 1));
        for (int n = 1; n <= 30; ++n)
            month.schedules[n - 1] = QStringLiteral("九月%1の予定").arg(n);
        month.schedules[14] = QStringLiteral("運動会 🏃");
        sample.diary.writeMonth(month);
        auto plan = std::make_shared<print::MonthPlan>(print::readMonthPlan(sample.diary, QDate(2026, 9, 1)));
        const QString pdf = sample.dir.filePath(QStringLiteral("month.pdf"));
        print::writePdf([plan](const print::Sheet& sheet) { return print::monthDocument(*plan, sheet); }, pdf, {}, print::monthTitle(*plan));
        const QString page = pagesOf(pdf).join(QString());
        QVERIFY(page.contains(QStringLiteral("2026年度")));
        QVERIFY(page.contains(QStringLiteral("2026年9月")));
        for (const char* name : {"敬老の日", "国民の休日", "秋分の日"})
            QVERIFY2(page.contains(QString::fromUtf8(name)), name);
        for (int n = 1; n <= 30; ++n)
            QVERIFY(n == 15 || page.contains(QStringLiteral("九月%1の予定").arg(n)));
        QVERIFY(page.contains(QStringLiteral("運動会")));
        QVERIFY(run(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("Symbola")));
        QVERIFY(page.contains(QStringLiteral("運動会 🏃")));
        // Sunday the 6th left of Monday the 7th on one line; the 13th a line below.
        QCOMPARE(where(page, QStringLiteral("九月6の予定")).y(), where(page, QStringLiteral("九月7の予定")).y());
        QVERIFY(where(page, QStringLiteral("九月6の予定")).x() < where(page, QStringLiteral("九月7の予定")).x());
        QVERIFY(where(page, QStringLiteral("九月13の予定")).y() > where(page, QStringLiteral("九月6の予定")).y());
    }

    // Every character outside the BMP is in the PDF's text, however many a font draws (more
    // than one section of its map), in the file written and in the one the preview saves; the
    // file stays sound for other readers.
    void charactersOutsideTheBmp()
    {
        Sample sample(2026);
        const QDate monday(2026, 4, 13);
        QRawFont mj = QRawFont::fromFont(QFont(QStringLiteral("IPAmjMincho")));
        QString many;
        for (char32_t c = 0x20000; c < 0x2A6DF && many.size() < 2 * 150; ++c) {
            if (mj.supportsCharacter(c))
                many += QString::fromUcs4(&c, 1);
        }
        QCOMPARE(many.size(), 2 * 150);
        diary::DayEntry day;
        day.schedule = many;
        day.subjects[0] = QStringLiteral("国語");
        day.contents[0] = QStringLiteral("𩸽を読む 😀");
        sample.diary.writeDay(monday, day);

        const QString written = sample.weekPdf(monday);
        const QString text = pagesOf(written).join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(text.contains(many), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("𩸽を読む😀")));
        run(QStringLiteral("qpdf"), {QStringLiteral("--check"), written});

        // Saved as PDF from the preview.
        const QString saved = sample.dir.filePath(QStringLiteral("saved.pdf"));
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(saved);
            dialog->findChild<QPrintPreviewWidget*>()->print();
            dialog->reject();
        });
        QVERIFY(print::previewWeek(nullptr, sample.diary, monday));
        QVERIFY(pagesOf(saved).join(QString()).contains(QStringLiteral("𩸽を読む 😀")));
        run(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved});
    }

    // What is not a PDF as Qt writes it comes back as it was.
    void otherFilesAreLeftAsTheyAre()
    {
        Sample sample(2026);
        diary::DayEntry day;
        day.schedule = QStringLiteral("𠮷");
        sample.diary.writeDay(QDate(2026, 4, 13), day);
        QFile file(sample.weekPdf(QDate(2026, 4, 13)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray updated = file.readAll();
        QVERIFY(updated.contains("/Prev"));

        QTextDocument document(QStringLiteral("𠮷"));
        document.setDefaultFont(QFont(QStringLiteral("IPAmjMincho")));
        document.pageCount();
        const QList<print::DrawnCharacter> drawn = print::charactersOutsideBmp(document);
        QVERIFY(!drawn.isEmpty());
        for (const QByteArray& other : {QByteArray(), QByteArray("%PDF-1.4\nnot really"), updated.left(updated.size() / 2),
                                        updated /* an update already */})
            QCOMPARE(print::mapCharactersOutsideBmp(other, drawn), other);
    }

    // Qt's own PDF writer, without the repair, still leaves characters outside the BMP out of
    // the file's text. The day this fails, Qt maps them itself: delete src/core/print/pdf/ and its
    // calls (core/print/render.cpp, the preview), and this test.
    void qtStillLeavesCharactersOutsideTheBmpOut()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("qt-only.pdf"));
        {
            QPdfWriter writer(path);
            QTextDocument document(QStringLiteral("国語 𠮷野家"));
            document.setDefaultFont(QFont(QStringLiteral("IPAmjMincho"), 24));
            QPainter painter(&writer);
            document.drawContents(&painter);
        }
        const QString text = pagesOf(path).join(QString());
        QVERIFY2(text.contains(QStringLiteral("国語")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("𠮷")),
                 "Qt now maps glyphs outside the BMP to text itself: the PDF text repair (src/core/print/pdf/) can be deleted");
    }

    void thePapers_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("size");
        QTest::newRow("A4 landscape") << int(print::Paper::A4) << true << "842 x 595";
        QTest::newRow("JIS B4 landscape") << int(print::Paper::JisB4) << true << "1032 x 729";
        QTest::newRow("A3 landscape") << int(print::Paper::A3) << true << "1191 x 842";
        QTest::newRow("A4 portrait") << int(print::Paper::A4) << false << "595 x 842";
    }
    void thePapers()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(QString, size);
        const print::PaperChoice choice{static_cast<print::Paper>(paper), landscape ? QPageLayout::Landscape : QPageLayout::Portrait};
        Sample sample(2026);
        const QString info = run(QStringLiteral("pdfinfo"), {sample.weekPdf(QDate(2026, 4, 6), choice)});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
        QVERIFY(m.hasMatch());
        QCOMPARE(QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble())), size);
        // The choice is remembered.
        print::rememberPaper(choice);
        QCOMPARE(print::rememberedPaper(), choice);
        QCOMPARE(print::choiceOf(print::pageLayout(choice)), std::optional(choice));
    }

    void aPdfThatCannotBeWritten()
    {
        Sample sample(2026);
        auto plan = std::make_shared<print::WeekPlan>(print::readWeekPlan(sample.diary, QDate(2026, 4, 6)));
        const print::DocumentMaker make = [plan](const print::Sheet& sheet) { return print::weekDocument(*plan, sheet); };
        for (const QString& path : {sample.dir.filePath(QStringLiteral("no/such/folder/week.pdf")), sample.dir.path()}) {
            try {
                print::writePdf(make, path, {}, QStringLiteral("週案"));
                QFAIL(qPrintable(path));
            } catch (const print::PrintError& error) {
                QVERIFY2(error.message().contains(QStringLiteral("PDF ファイル")), qPrintable(error.message()));
            }
        }
    }

    // The preview paints the plan, with nothing to close before it; a diary that cannot be read
    // is told and shows no preview.
    void thePreview()
    {
        Sample sample(2026);
        tally::storeYearGrade(sample.store, {tally::SchoolType::Elementary, 4}); // the year's class, shown
        m_reported.clear();
        int pages = 0;
        QString suggested, told, title;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const auto close = qScopeGuard([dialog] { dialog->reject(); }); // also when a check fails
            title = dialog->windowTitle();
            auto* widget = dialog->findChild<QPrintPreviewWidget*>();
            pages = widget ? widget->pageCount() : 0;
            QVERIFY(dialog->findChild<QComboBox*>(QStringLiteral("paperChoice")));
            // 検印・コメント欄 off, remembered, and left off the PDF saved from the preview.
            auto* stamps = dialog->findChild<QCheckBox*>(QStringLiteral("stampBoxes"));
            QVERIFY(stamps && stamps->isChecked());
            stamps->setChecked(false);
            QVERIFY(!print::rememberedWeekOptions().stampBoxes);
            auto* save = dialog->findChild<QAction*>(QStringLiteral("savePdf"));
            QVERIFY(save);
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                const auto closeBox = qScopeGuard([box] { if (box) box->accept(); });
                QVERIFY(box && box->objectName() == QStringLiteral("pdfWritten"));
                told = box->text();
                QVERIFY(box->findChild<QPushButton*>(QStringLiteral("openFolder")));
            });
            save->trigger();
        });
        print::rememberWeekOptions({true});
        const QString saved = sample.dir.filePath(QStringLiteral("saved.pdf"));
        print::setPdfPathChooser([&](QWidget*, const QString& path) { suggested = path; return saved; });
        QVERIFY(print::previewWeek(nullptr, sample.diary, QDate(2026, 4, 6)));
        print::setPdfPathChooser({});
        QCOMPARE(pages, 1);
        QVERIFY2(title.contains(QStringLiteral("時数：小学校 4年")), qPrintable(title));
        QVERIFY2(suggested.endsWith(QStringLiteral("/週案_2026-04-06.pdf")), qPrintable(suggested));
        QVERIFY2(told.contains(saved), qPrintable(told));
        const QString savedText = pagesOf(saved).join(QString());
        QVERIFY(savedText.contains(QStringLiteral("時数")) && !savedText.contains(QStringLiteral("検印")));
        QVERIFY2(QString(savedText).remove(QRegularExpression(QStringLiteral("\\s"))).contains(QStringLiteral("小学校4年")), qPrintable(savedText));
        print::rememberWeekOptions({true});
        // Nothing to close first, printer or not (without one, the preview says so in a line:
        // tst_previewwindow).
        QVERIFY2(m_reported.isEmpty(), qPrintable(m_reported.join(QLatin1Char('\n'))));

        m_reported.clear();
        QFile damaged(sample.store.path());
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a workbook");
        damaged.close();
        QVERIFY(!print::previewMonth(nullptr, sample.diary, QDate(2026, 5, 1)));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY(m_reported.first().contains(QStringLiteral("印刷する内容を日記から読めませんでした")));
    }

    // 提出 into a shared folder where the name the hand-in takes is a link (to the teacher's
    // data.xls, or to a file outside), a FIFO, or that is the diary's own backup/: told before
    // anything is asked, nothing written anywhere, the diary as it was.
    void submittingNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told");
        QTest::newRow("a link to data.xls") << "link to data.xls" << "シンボリックリンク";
        QTest::newRow("a link to a file outside") << "link outside" << "シンボリックリンク";
        QTest::newRow("a FIFO") << "FIFO" << "ふつうのファイルではありません";
        QTest::newRow("the diary's backup folder") << "backup" << "日記（data.xls）そのものか";
    }
    void submittingNeverWritesThroughALink()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        Sample sample(2026);
        const QDate monday(2026, 12, 14);
        QTemporaryDir shared;
        QString folder = shared.path();
        if (what == QStringLiteral("backup")) {
            folder = sample.dir.filePath(QStringLiteral("backup"));
            QVERIFY(QDir().mkpath(folder));
        }
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.setValue(QStringLiteral("submit/teacher"), QStringLiteral("山田花子"));
            settings.setValue(QStringLiteral("submit/folder"), folder);
        }
        const QString path = QDir(folder).filePath(print::submissionFileName(sample.year, monday, QStringLiteral("山田花子")));
        const QString outside = shared.filePath(QStringLiteral("notes.txt"));
        QFile notes(outside);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the teacher's notes");
        notes.close();
        if (what == QStringLiteral("link to data.xls"))
            QVERIFY(QFile::link(sample.store.path(), path));
        else if (what == QStringLiteral("link outside"))
            QVERIFY(QFile::link(outside, path));
        else if (what == QStringLiteral("FIFO"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const auto bytesOf = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The year's class, asked at the first 提出 of a year, is stored before: only the PDF is in question.
        QVERIFY(tally::yearGradeOrAsk(nullptr, sample.diary));
        const QByteArray diaryBefore = bytesOf(sample.store.path());
        const QFileInfo before(path);

        QStringList asked;
        print::setSubmitQuestions({
            [&](QWidget*, const QString&) { asked << QStringLiteral("name"); return QString(); },
            [&](QWidget*, const QString&) { asked << QStringLiteral("folder"); return QString(); },
            [&](QWidget*, const QString&) { asked << QStringLiteral("replace"); return true; },
            [&](QWidget*, const QString&) { asked << QStringLiteral("written"); },
        });
        m_reported.clear();
        QVERIFY(!print::submitWeek(nullptr, sample.diary, monday));
        print::setSubmitQuestions({});
        QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char(','))));
        QCOMPARE(m_reported.size(), 1);
        QVERIFY2(m_reported.first().contains(told) && m_reported.first().contains(QStringLiteral("日記に保存してあります")),
                 qPrintable(m_reported.first()));
        QCOMPARE(bytesOf(sample.store.path()), diaryBefore);
        QCOMPARE(bytesOf(outside), QByteArray("the teacher's notes"));
        QCOMPARE(QFileInfo(path).isSymLink(), before.isSymLink());
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), before.exists() || before.isSymLink());
        {
            QSettings settings(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
            settings.remove(QStringLiteral("submit"));
        }
    }

private:
    static void sunday(Sample& sample, QDate anyDay)
    {
        diary::DayEntry day;
        day.schedule = QStringLiteral("日曜の行事");
        sample.diary.writeDay(diary::sunday_of(anyDay), day);
    }
    QStringList m_reported;
};

QTEST_MAIN(PrintingTest)
#include "tst_printing.moc"
