/*
 * Shows a year's lesson hours in two tabs, a table and the progress picture. load reads the days'
 * subjects and the timetable and calendar sheets in one access. recount turns them, together with
 * the alias table and the shown school and grade, into m_table and the picture's progress.
 * showTable then fills the grid and the notes from m_table. Choosing a school, grade or alias
 * table stores the choice and calls recount. setDiary clears the days and m_loaded, so load must
 * run again before the counts show the new diary. The CSV export writes m_table; the chart's PDF
 * and print take the progress view's data.
 */
#include "gui/tally/tallywindow.h"

#include "core/diary/failure.h"
#include "core/plan/sheets.h"
#include "gui/look/layout.h"
#include "gui/look/palette.h"
#include "gui/look/problems.h"
#include "gui/look/units.h"
#include "gui/look/widgets.h"
#include "core/store/diarybook.h"
#include "core/store/outputfile.h"
#include "gui/tally/aliasdialog.h"
#include "gui/tally/progressview.h"
#include "core/print/chart.h"
#include "core/print/paper.h"
#include "core/print/render.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QSettings>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace corvelle::tally {

namespace {

// The window's layout in twips, from the top-left corner of the client area: the choices and
// buttons along the top, two lines of notes, and the table down to the bottom margin.
constexpr int kMargin = 180;
// The client area's width less the margin on both sides.
constexpr int kWideWidth = TallyWindow::kClientArea.width - 2 * kMargin;
constexpr int kGridTop = 1410;
// From kGridTop down to the bottom margin; showTable shortens it when the closed-days note is
// shown.
constexpr int kGridHeight = TallyWindow::kClientArea.height - kGridTop - kMargin;
// 休業日 with subjects typed in: a note under the table, which then ends above it.
constexpr int kClosedDaysHeight = 600;
// When the note is shown, showTable takes kClosedDaysHeight plus this gap, 660 twips, off the
// tabs' height.
constexpr int kClosedDaysGap = 60;

// Each entry is a widget's object name with its left, top, width and height in twips.
// ClosedDaysNote sits at the bottom inside TallyTabs' full area, and the tabs shrink above it only
// while it is visible.
look::Layout windowLayout()
{
    return {
        {"TitleLabel", kMargin, 150, 1800, 420},
        {"SchoolLabel", 2250, 240, 600, 300},
        {"SchoolBox", 2850, 180, 1350, 390},
        {"GradeLabel", 4440, 240, 600, 300},
        {"GradeBox", 5040, 180, 1050, 390},
        {"AliasButton", 9420, 120, 1650, 480},
        {"CsvButton", 11220, 120, 1650, 480},
        {"CloseButton", 13020, 120, 1800, 480},
        {"DoneLine", kMargin, 690, kWideWidth, 300},
        {"StandardNote", kMargin, 1020, kWideWidth, 300},
        {"ClosedDaysNote", kMargin, TallyWindow::kClientArea.height - kMargin - kClosedDaysHeight, kWideWidth,
         kClosedDaysHeight},
        {"TallyTabs", kMargin, kGridTop, kWideWidth, kGridHeight}, // the table, and the picture
    };
}

// Cell backgrounds and text colours; showTable decides which one each cell gets.
const QColor kDoneShade(0xFF, 0xFF, 0xFF);
const QColor kPartlyShade(0xFF, 0xF2, 0xC0);
const QColor kPlannedShade(0xE2, 0xEA, 0xF4);
const QColor kTotalShade(0xF0, 0xF0, 0xE0);
const QColor kShortColor(0xC0, 0x00, 0x00);
const QColor kOutsideColor(0x70, 0x70, 0x70);
const QColor kClosedDaysColor(0xA0, 0x00, 0x00);

// Names too long for the subject column, and what the column shows instead (the whole name is
// the cell's tooltip).
const QList<std::pair<QString, QString>> kShortNames = {
    {QStringLiteral("総合的な学習の時間"), QStringLiteral("総合")},
    {QStringLiteral("特別の教科 道徳"), QStringLiteral("道徳")},
};

// Takes the font by value, so the caller's font stays as it is.
QFont boldOf(QFont font)
{
    font.setBold(true);
    return font;
}

// The subject's name as it fits `room`: whole, else its short form, else in smaller type (down
// to four fifths), else cut with "…"; whenever it is not shown whole, the tooltip says it.
void fitSubjectName(QTableWidgetItem* item, const QString& name, const QFont& font, int room)
{
    // The whole name is tried first; the tooltip is set only once the name does not fit.
    item->setText(name);
    if (QFontMetrics(font).horizontalAdvance(name) <= room)
        return;
    item->setToolTip(name);
    // A short form is used only for a name listed in kShortNames, and only if the short form fits.
    for (const auto& [full, shortName] : kShortNames) {
        if (name == full && QFontMetrics(font).horizontalAdvance(shortName) <= room) {
            item->setText(shortName);
            return;
        }
    }
    QFont smaller = font;
    // Four fifths of the point size, for example 9.75 pt becomes 7.8 pt.
    smaller.setPointSizeF(font.pointSizeF() * 0.8);
    if (QFontMetrics(smaller).horizontalAdvance(name) <= room) {
        item->setFont(smaller);
        return;
    }
    // Still measured in the original font, because the smaller one did not help.
    item->setText(QFontMetrics(font).elidedText(name, Qt::ElideRight, room));
}

// Chooses the caption and the file filter by the suggestion's ending: saveChartPdf suggests
// ".pdf", saveCsv ".csv". Cancelling gives an empty string.
QString defaultSavePath(QWidget* parent, const QString& suggested)
{
    if (suggested.endsWith(QStringLiteral(".pdf")))
        return QFileDialog::getSaveFileName(parent, QStringLiteral("時数の進み具合を PDF で保存"), suggested,
                                            QStringLiteral("PDF ファイル (*.pdf)"));
    return QFileDialog::getSaveFileName(parent, QStringLiteral("授業時数をCSVで保存"), suggested,
                                        QStringLiteral("CSV ファイル (*.csv)"));
}

} // namespace

TallyWindow::TallyWindow(diary::Diary diary, QWidget* parent)
    : look::PictureWindow(palette::kSilver, kClientArea, true, parent),
      m_diary(std::move(diary)), m_askSavePath(defaultSavePath)
{
    setObjectName(QStringLiteral("TallyWindow"));
    setWindowTitle(QStringLiteral("授業時数 — %1").arg(m_diary.year().caption()));

    {
        // In a block of its own, so the QSettings is released once the kept class and the alias
        // table are read.
        const std::unique_ptr<QSettings> settings = openSettings();
        const GradeChoice kept = keptGrade(*settings);
        m_school = kept.school;
        m_grade = kept.grade;
        // The alias table comes from the program's settings, not from the workbook.
        m_aliases = AliasTable::load(*settings);
    }

    const QFont labelFont = look::gothic(10.5, true);
    const QColor& labelColor = palette::kDarkTeal;
    // One-line captions stand in the middle of their places: set at the top, the IPA fonts' ink
    // rises a pixel above the place and is cut off.
    constexpr Qt::Alignment oneLine = Qt::AlignLeft | Qt::AlignVCenter;
    look::makeLabel(this, "TitleLabel", QStringLiteral("授業時数"), look::gothic(16, true), palette::kOchre, oneLine);
    look::makeLabel(this, "SchoolLabel", QStringLiteral("学校"), labelFont, labelColor, oneLine);
    m_schoolBox = new QComboBox(this);
    m_schoolBox->setObjectName(QStringLiteral("SchoolBox"));
    m_schoolBox->addItem(schoolTypeName(SchoolType::Elementary));
    m_schoolBox->addItem(schoolTypeName(SchoolType::JuniorHigh));
    look::makeLabel(this, "GradeLabel", QStringLiteral("学年"), labelFont, labelColor, oneLine);
    m_gradeBox = new QComboBox(this);
    m_gradeBox->setObjectName(QStringLiteral("GradeBox"));

    m_aliasButton = look::makeButton(this, "AliasButton", QStringLiteral("略称…"), QColor(0xFF, 0xE0, 0xA0));
    m_csvButton = look::makeButton(this, "CsvButton", QStringLiteral("CSV保存"), palette::kLightGreen);
    m_closeButton = look::makeButton(this, "CloseButton", QStringLiteral("閉じる"), palette::kSky);

    m_doneLine = look::makeLabel(this, "DoneLine", {}, labelFont, labelColor, oneLine);
    m_standardNote = look::makeLabel(this, "StandardNote", {}, look::gothic(9.75), labelColor, oneLine);
    m_closedDaysNote = look::makeLabel(this, "ClosedDaysNote", {}, look::gothic(9.75), kClosedDaysColor);
    m_closedDaysNote->setWordWrap(true);
    m_closedDaysNote->hide();

    // Two tabs: the table, and the picture of the year week by week.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TallyTabs"));
    const QStringList captions = columnCaptions();
    // Created without a parent; addTab makes the tab widget its owner.
    m_grid = new QTableWidget(0, static_cast<int>(captions.size()));
    m_grid->setObjectName(QStringLiteral("TallyGrid"));
    m_tabs->addTab(m_grid, QStringLiteral("表"));
    auto* chartPage = new QWidget;
    auto* chartLayout = new QVBoxLayout(chartPage);
    chartLayout->setContentsMargins(0, 4, 0, 0);
    chartLayout->setSpacing(4);
    auto* chartButtons = new QHBoxLayout;
    chartButtons->addStretch();
    m_chartPrintButton = look::makeButton(chartPage, "ChartPrintButton", QStringLiteral("印刷…"), palette::kPeach);
    m_chartPdfButton = look::makeButton(chartPage, "ChartPdfButton", QStringLiteral("PDF保存"), palette::kLightGreen);
    for (QPushButton* button : {m_chartPrintButton, m_chartPdfButton}) {
        button->setFixedSize(110, 28);
        chartButtons->addWidget(button);
    }
    chartLayout->addLayout(chartButtons);
    m_progressView = new ProgressView;
    chartLayout->addWidget(m_progressView, 1);
    m_tabs->addTab(chartPage, QStringLiteral("進み具合"));
    connect(m_chartPdfButton, &QPushButton::clicked, this, &TallyWindow::saveChartPdf);
    connect(m_chartPrintButton, &QPushButton::clicked, this, &TallyWindow::printChart);
    m_grid->setHorizontalHeaderLabels(captions);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFont(look::gothic(9.75));
    m_grid->horizontalHeader()->setFont(look::gothic(9.75, true));
    m_grid->setColumnWidth(0, 150);
    // Column 0 holds the subject, columns 1..kMonths the months, and the rest the totals;
    // showTable sets these widths again when the number of columns changes.
    for (int column = 1; column < captions.size(); ++column)
        m_grid->setColumnWidth(column, column <= kMonths ? 52 : 62);
    m_grid->verticalHeader()->setDefaultSectionSize(24);

    // Runs after every named widget exists, so each entry of windowLayout finds its widget.
    look::placeControls(this, windowLayout());

    // Set before the activated signals are connected; in any case activated comes only from the
    // user's choice, so these settings do not store anything.
    m_schoolBox->setCurrentIndex(m_school == SchoolType::Elementary ? 0 : 1);
    fillGradeBox();

    connect(m_schoolBox, &QComboBox::activated, this, [this](int index) {
        const SchoolType school = index == 0 ? SchoolType::Elementary : SchoolType::JuniorHigh;
        // The grade carries over where the new school has it; otherwise the school's last grade is
        // used.
        setGrade(school, std::min(m_grade, gradeCount(school)));
    });
    // The box's index 0 is grade 1.
    connect(m_gradeBox, &QComboBox::activated, this, [this](int index) { setGrade(m_school, index + 1); });
    connect(m_aliasButton, &QPushButton::clicked, this, &TallyWindow::editAliases);
    connect(m_csvButton, &QPushButton::clicked, this, &TallyWindow::saveCsv);
    // Hides the window rather than closing it and tells the owner through closeRequested.
    connect(m_closeButton, &QPushButton::clicked, this, [this] {
        hide();
        emit closeRequested();
    });
}

TallyWindow::~TallyWindow() = default;

// Only the days and the loaded flag are reset; the shown table stays until load and recount run.
void TallyWindow::setDiary(diary::Diary diary)
{
    m_diary = std::move(diary);
    setWindowTitle(QStringLiteral("授業時数 — %1").arg(m_diary.year().caption()));
    m_days.clear();
    m_loaded = false;
}

// On a read failure the reason is reported, false is returned, and the window keeps what it showed
// before.
bool TallyWindow::load(QDate today)
{
    QList<diary::DaySubjects> days;
    std::optional<store::SheetRows> timetableRows;
    std::optional<store::SheetRows> calendarRows;
    std::optional<GradeChoice> yearGrade;
    // One access: the days' subjects and the year's plan beside them.
    const bool read = look::attempt(
        diary::Action::Load,
        [&] {
            store::DiaryBook book = store::open_diary_book(m_diary.store());
            days = diary::readYearSubjects(book, m_diary.layout());
            timetableRows = book.read_sheet(plan::kTimetableSheet);
            calendarRows = book.read_sheet(plan::kCalendarSheet);
            book.close_diary_book();
            // Works on the rows already read, so it runs after the book is closed.
            yearGrade = yearGradeOf(timetableRows);
        },
        [this](const QString& text) { look::reportProblem(this, text); });
    if (!read)
        return false;
    plan::YearPlan yearPlan;
    // A sheet that cannot be parsed clears the whole plan. The days are still counted, but without
    // an outlook or a count of school days.
    try {
        if (timetableRows)
            yearPlan.timetables = plan::timetablesFromRows(*timetableRows);
        if (calendarRows)
            yearPlan.calendar = plan::calendarFromRows(*calendarRows);
    } catch (const plan::TableError& error) {
        yearPlan = {};
        look::reportProblem(this, QStringLiteral("時間割か行事予定のシートを読めないので、見込みと授業日数は出しません。\n")
                                      + error.message());
    }
    m_plan = std::move(yearPlan);
    m_days = std::move(days);
    // The workbook's class is only shown, through showGrade rather than setGrade, so loading
    // writes nothing back.
    if (yearGrade)
        showGrade(yearGrade->school, yearGrade->grade);
    m_today = today;
    m_loaded = true;
    recount();
    return true;
}

// Expects m_grade to lie within 1..gradeCount(m_school); setGrade and the constructor's school
// handler keep it there.
void TallyWindow::fillGradeBox()
{
    m_gradeBox->clear();
    for (int grade = 1; grade <= gradeCount(m_school); ++grade)
        m_gradeBox->addItem(QStringLiteral("%1年").arg(grade));
    m_gradeBox->setCurrentIndex(m_grade - 1);
}

// Updates the members and both boxes, but neither stores nor recounts. The grade box is refilled
// only when the school or the number of grades differs.
void TallyWindow::showGrade(SchoolType school, int grade)
{
    const bool schoolChanged = school != m_school;
    m_school = school;
    m_grade = grade;
    m_schoolBox->setCurrentIndex(school == SchoolType::Elementary ? 0 : 1);
    if (schoolChanged || m_gradeBox->count() != gradeCount(school))
        fillGradeBox();
    m_gradeBox->setCurrentIndex(grade - 1);
}

// A grade outside the school's range is ignored. Otherwise the class is kept in settings and in
// the workbook; a workbook failure is reported, and the table is still counted with the new class.
void TallyWindow::setGrade(SchoolType school, int grade)
{
    if (grade < 1 || grade > gradeCount(school))
        return;
    showGrade(school, grade);
    const std::unique_ptr<QSettings> settings = openSettings();
    keepGrade(*settings, {school, grade});
    // The class is the year's: the workbook keeps it for the printed week and the next time.
    look::attempt(
        diary::Action::Store, [&] { storeYearGrade(m_diary.store(), {school, grade}); },
        [this](const QString& text) {
            look::reportProblem(this, QStringLiteral("選んだ学級を日記に書けませんでした。この画面の表はその学級で数えています。\n\n") + text);
        });
    recount();
}

// Saved to settings before the recount, so the next window opens with the same table.
void TallyWindow::setAliases(const AliasTable& aliases)
{
    m_aliases = aliases;
    const std::unique_ptr<QSettings> settings = openSettings();
    m_aliases.save(*settings);
    recount();
}

// m_today stays invalid until load, and then the current date is used.
void TallyWindow::recount()
{
    const diary::SchoolYear& year = m_diary.year();
    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    const LessonCount count = countLessons(year, m_days, m_aliases, today);
    const StandardChoice standard = standardFor(m_school, m_grade, year.startYear());
    // The outlook columns are made only when the timetables or the calendar were read.
    m_table = hasPlan(m_plan) ? makeTable(count, standard, makeOutlook(year, m_days, m_plan, m_aliases, today))
                              : makeTable(count, standard);
    m_table.heading = tallyHeading(count, m_school, m_grade, today);
    // The picture is made from the same days, plan, aliases, class and date as the table, so the
    // two tabs agree.
    m_progressView->setProgress(makeProgress(year, m_days, m_plan, m_aliases, m_school, m_grade, today));
    showTable();
}

void TallyWindow::showTable()
{
    const LessonCount& count = m_table.count;
    m_doneLine->setText(doneLineCaption(count) + QStringLiteral("（色の付いた月は予定を含みます）"));
    // With a standard, the note names the school, the grade and the standard's source; without
    // one, it gives the reason there is none.
    if (m_table.standard.standard)
        m_standardNote->setText(QStringLiteral("標準：%1 %2年、%3").arg(schoolTypeName(m_school)).arg(m_grade).arg(m_table.standard.standard->source));
    else
        m_standardNote->setText(m_table.standard.reason);

    QStringList captions = columnCaptions(m_table.looksAhead);
    // The columns are rebuilt only when their number changes, which happens when looksAhead
    // switches. The difference captions then break onto two lines.
    if (m_grid->columnCount() != captions.size()) {
        // Looking ahead, four more columns share the window's width: narrower months, and the
        // differences' captions on two lines.
        captions.replaceInStrings(QStringLiteral("の過不足"), QStringLiteral("の\n過不足"));
        m_grid->setColumnCount(static_cast<int>(captions.size()));
        m_grid->setHorizontalHeaderLabels(captions);
        const bool narrow = m_table.looksAhead;
        m_grid->setColumnWidth(0, narrow ? 118 : 150);
        for (int column = 1; column < captions.size(); ++column)
            m_grid->setColumnWidth(column, column <= kMonths ? (narrow ? 40 : 52) : (narrow ? 52 : 62));
    }
    // 休業日 that hold typed subjects, below the table, so that the teacher can clear them.
    const bool closedDays = !m_table.closedDays.isEmpty();
    m_closedDaysNote->setVisible(closedDays);
    // The tabs lose kClosedDaysHeight plus kClosedDaysGap while the note is visible, and take back
    // the full height when it is hidden.
    m_tabs->setGeometry(look::twipsRect(kMargin, kGridTop, kWideWidth,
                                        kGridHeight - (closedDays ? kClosedDaysHeight + kClosedDaysGap : 0)));
    if (closedDays) {
        m_closedDaysNote->setText(QStringLiteral("休業日に教科が入っています（実施にも見込みにも数えません。日記から消してください）：")
                                  + closedDaysSummary(m_table.closedDays));
        QStringList lines;
        for (const ClosedDay& day : m_table.closedDays)
            lines << closedDayText(day);
        m_closedDaysNote->setToolTip(lines.join(QLatin1Char('\n')));
    }

    // Every row's items are created again below; the row count follows m_table.rows.
    m_grid->setRowCount(static_cast<int>(m_table.rows.size()));
    // Header items exist for every column because setHorizontalHeaderLabels made them.
    for (int slot = 0; slot < kMonths; ++slot) {
        QTableWidgetItem* header = m_grid->horizontalHeaderItem(1 + slot);
        const MonthState state = count.monthState(slot);
        header->setToolTip(state == MonthState::Done     ? QStringLiteral("実施")
                           : state == MonthState::Partly ? QStringLiteral("途中まで実施、残りは予定")
                                                         : QStringLiteral("予定"));
    }
    // The subject column's text, inside the margin the view leaves either side.
    const int subjectRoom =
        m_grid->columnWidth(0) - 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    for (int r = 0; r < m_table.rows.size(); ++r) {
        const TallyRow& row = m_table.rows[r];
        const QStringList texts = rowTexts(row, m_table.looksAhead);
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            // Totals are bold, and fitSubjectName measures with the same font the cell shows.
            const QFont font = row.isTotal ? boldOf(m_grid->font()) : m_grid->font();
            if (row.isTotal)
                item->setFont(font);
            if (column == 0)
                fitSubjectName(item, texts[column], font, subjectRoom);
            item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
            // The base shade is white, or the total shade for total and school-day rows. A month
            // column then takes the partly or planned shade, and a done month keeps the base.
            QColor shade = row.isTotal || row.isSchoolDays ? kTotalShade : kDoneShade;
            if (column >= 1 && column <= kMonths) {
                const MonthState state = count.monthState(column - 1);
                if (state == MonthState::Partly)
                    shade = kPartlyShade;
                else if (state == MonthState::Planned)
                    shade = kPlannedShade;
            }
            item->setBackground(shade);
            // A difference below the standard: 過不足, and looking ahead 実施の過不足 and 見込みの過不足.
            const std::optional<int> difference = column == kMonths + 3   ? row.difference
                                                  : column == kMonths + 5 ? row.doneDifference
                                                  : column == kMonths + 7 ? row.forecastDifference
                                                                          : std::nullopt;
            if (difference && *difference < 0)
                item->setForeground(kShortColor);
            // Set after the red colour, so a subject outside the standard is grey even when it
            // falls short.
            if (row.outsideStandard) {
                // Counted, but towards no subject of the standard: greyed, and said so.
                item->setForeground(kOutsideColor);
                item->setToolTip(QStringLiteral("「%1」は標準時数の表にない教科です。「略称…」で標準の教科の略称にすると、その教科に数えます。")
                                     .arg(row.subject));
            }
            // Set last, so this tooltip replaces any earlier one on the row, including the
            // subject's full name.
            if (row.isSchoolEvent)
                item->setToolTip(QStringLiteral("行事予定の時限数で行事に充てた時限と、「学校行事」「行事」と書いた時限です。"
                                                "教科の時数にも合計にも入れません。"));
            m_grid->setItem(r, column, item);
        }
    }
}

// The alias table changes only when the dialog is accepted.
void TallyWindow::editAliases()
{
    AliasDialog dialog(m_aliases, this);
    if (dialog.exec() == QDialog::Accepted)
        setAliases(dialog.aliases());
}

void TallyWindow::saveCsv()
{
    // Suggested in the diary's folder, named by start year, school and grade: "時数-2026-<school
    // name>3年.csv".
    const QString suggested = QDir(m_diary.store().folder())
                                  .filePath(QStringLiteral("時数-%1-%2%3年.csv")
                                                .arg(m_diary.year().startYear())
                                                .arg(schoolTypeName(m_school))
                                                .arg(m_grade));
    const QString path = m_askSavePath(this, suggested);
    // Cancelling the save dialog gives an empty path, and nothing is written.
    if (!path.isEmpty())
        exportCsv(path);
}

// Writes m_table as CSV through store::writeOutputFile, passing the diary's folder. A failure is
// reported and gives false.
bool TallyWindow::exportCsv(const QString& path)
{
    try {
        store::writeOutputFile(path, toCsv(m_table), m_diary.store().folder());
        return true;
    } catch (const store::OutputFileError& error) {
        look::reportProblem(this, QStringLiteral("授業時数のCSVファイル「%1」を保存できませんでした。\n%2")
                                      .arg(QDir::toNativeSeparators(path), error.message()));
        return false;
    }
}

void TallyWindow::saveChartPdf()
{
    const QString suggested = QDir(m_diary.store().folder())
                                  .filePath(QStringLiteral("時数の進み具合-%1-%2%3年.pdf")
                                                .arg(m_diary.year().startYear())
                                                .arg(schoolTypeName(m_school))
                                                .arg(m_grade));
    const QString path = m_askSavePath(this, suggested);
    if (!path.isEmpty())
        exportChartPdf(path);
}

bool TallyWindow::exportChartPdf(const QString& path)
{
    // A copy of the view's progress is owned by the maker lambda, so the pages do not depend on
    // the view.
    const auto progress = std::make_shared<const YearProgress>(m_progressView->progress());
    try {
        // Always A4 portrait, whatever paper the week prints use.
        print::writePdf([progress](const print::Sheet& sheet) { return print::progressDocument(*progress, sheet); }, path,
                        print::PaperChoice{print::Paper::A4, QPageLayout::Portrait}, print::progressTitle(*progress),
                        m_diary.store().folder());
        return true;
    } catch (const print::PrintError& error) {
        look::reportProblem(this, error.message());
        return false;
    }
}

void TallyWindow::printChart()
{
    QPrinter printer(QPrinter::HighResolution);
    // The page layout is set before the dialog opens, so it starts on A4 portrait; cancelling
    // prints nothing.
    printer.setPageLayout(print::pageLayout(print::PaperChoice{print::Paper::A4, QPageLayout::Portrait}));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto progress = std::make_shared<const YearProgress>(m_progressView->progress());
    // A false result from renderPages is reported, and the message suggests the PDF as another
    // way.
    if (!print::renderPages([progress](const print::Sheet& sheet) { return print::progressDocument(*progress, sheet); }, printer))
        look::reportProblem(this, QStringLiteral("時数の進み具合を印刷できませんでした。プリンターの設定を確かめてください。"
                                                 "「PDF保存」で PDF にすることもできます。"));
}

} // namespace corvelle::tally
