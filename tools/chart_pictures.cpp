// Renders the README's pictures of the lesson hours' progress and of the hand-over pack, over the
// sample class's year of 2026 filled from its plan up to 11 December (tests/support/sampleyear.h),
// with the teacher's 連絡 and two weeks' lessons written from 14 December:
//   doc/progress.png        the lesson-hour window on its tab 進み具合, on 13 December
//   doc/progress-pdf.png    the same picture as --tally-pdf prints it (A4 portrait)
//   doc/handover-1.png …    the hand-over pack of two weeks from 14 December, page by page
// Usage: QT_QPA_PLATFORM=offscreen chart_pictures doc   (needs pdftoppm)
#include "core/diary/diary.h"
#include "core/diary/weekfields.h"
#include "core/plan/planstore.h"
#include "core/print/chart.h"
#include "core/print/handover.h"
#include "core/print/paper.h"
#include "core/print/render.h"
#include "gui/look/application.h"
#include "gui/tally/progressview.h"
#include "gui/tally/tallywindow.h"
#include "support/sampleyear.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>

using namespace corvelle;

namespace {

bool toPng(const QString& pdf, const QString& prefix)
{
    return QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), pdf, prefix}) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: chart_pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QStandardPaths::setTestModeEnabled(true); // the teacher's kept choices are not touched
    tally::openSettings()->clear();
    look::installApplicationLook(app);

    QTemporaryDir dir;
    const store::DiaryStore store(dir.path());
    const QDate today(2026, 12, 13);
    test::makeSampleYear(store, QDate(2026, 12, 11));
    const diary::Diary diary(store, test::kSampleYear);
    const QStringList contents{"係活動の相談", "物語文「ごんぎつね」の読み取り", "わり算の筆算", "県の地図を読む", "水のすがた",
                               "ハードル走"};
    for (QDate d(2026, 12, 14); d <= QDate(2026, 12, 25); d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        diary::DayEntry day;
        const QStringList& periods = test::sampleWeek()[static_cast<std::size_t>(d.dayOfWeek() - 1)];
        for (int p = 0; p < periods.size(); ++p) {
            day.subjects[static_cast<std::size_t>(p)] = periods[p];
            day.contents[static_cast<std::size_t>(p)] = periods[p].isEmpty() ? QString() : contents.value(p);
        }
        day.schedule = d == QDate(2026, 12, 24) ? QStringLiteral("終業式") : QString();
        diary.writeDay(d, day);
    }
    diary::writeWeekNotes(diary, QDate(2026, 12, 10), {{}, {}, QStringLiteral("音読カードは毎日確認。Aさんは放課後の補習（火・木）。")});
    diary::writeWeekNotes(diary, QDate(2026, 12, 14),
                          {QStringLiteral("冬休みの計画を立てる"), QString(), QStringLiteral("通知表は23日に配付。保護者面談の記録は机の引き出し。")});

    tally::TallyWindow window(diary);
    if (!window.load(today))
        return 1;
    window.tabs()->setCurrentIndex(1);
    window.show();
    QApplication::processEvents();
    bool ok = window.grab().save(out.filePath(QStringLiteral("progress.png")));

    const auto progress = std::make_shared<const tally::YearProgress>(window.progressView()->progress());
    const QString chartPdf = dir.filePath(QStringLiteral("chart.pdf"));
    print::writePdf([progress](const print::Sheet& sheet) { return print::progressDocument(*progress, sheet); }, chartPdf,
                    print::PaperChoice{print::Paper::A4, QPageLayout::Portrait}, print::progressTitle(*progress));
    ok = ok && toPng(chartPdf, dir.filePath(QStringLiteral("chart")));
    QFile::remove(out.filePath(QStringLiteral("progress-pdf.png")));
    ok = ok && QFile::rename(dir.filePath(QStringLiteral("chart-1.png")), out.filePath(QStringLiteral("progress-pdf.png")));

    print::HoursChoice choice;
    choice.grade = {tally::SchoolType::Elementary, 4};
    const auto handover = std::make_shared<const print::Handover>(print::readHandover(diary, QDate(2026, 12, 14), 2, choice));
    const QString packPdf = dir.filePath(QStringLiteral("pack.pdf"));
    print::writePdfOfDocuments(print::handoverDocuments(handover), packPdf, print::pageLayout(print::PaperChoice{}),
                               print::handoverTitle(*handover), {});
    ok = ok && toPng(packPdf, dir.filePath(QStringLiteral("pack")));
    for (const QString& page : QDir(dir.path()).entryList({QStringLiteral("pack-*.png")})) {
        const QString target = out.filePath(QStringLiteral("handover-") + page.mid(5).remove(QRegularExpression(QStringLiteral("^0+"))));
        QFile::remove(target);
        ok = ok && QFile::rename(dir.filePath(page), target);
    }
    return ok ? 0 : 1;
}
