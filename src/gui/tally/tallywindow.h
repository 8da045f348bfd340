#pragma once

// The lesson-hour window (時数): the lessons of each subject month by month, counted from the
// diary, against the standard hours of the grade the teacher picks.
//
// For the shell:
//   auto* tally = new tally::TallyWindow(diary);
//   // store the shown window first (the window shows what is stored), then:
//   if (tally->load()) tally->show();
//   connect(tally, &TallyWindow::closeRequested, …);  // 閉じる: the window has hidden itself
// After a switch of school year, setDiary() then load().
//
// load() reads the diary, then the year's plan (for 見込み and 授業日数) and the year's class, and
// never writes them. The school type and the grade shown are the year's class kept in the
// workbook, else the last choice; a choice in the window is written into the workbook as the
// year's class and kept in the settings as the last choice, beside the alias table
// (core/tally/settings.h). The shell asks for the year's class first (gradedialog.h).

#include "core/diary/diary.h"
#include "core/plan/timetable.h"
#include "gui/look/application.h"
#include "core/tally/lessons.h"
#include "core/tally/settings.h"
#include "core/tally/standard.h"
#include "core/tally/table.h"

#include <QDate>
#include <QSettings>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace corvelle::tally {

class ProgressView;

// Asks where to save the CSV or PDF file; empty when the teacher cancels. Tests replace it.
using SavePathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;

class TallyWindow : public look::PictureWindow {
    Q_OBJECT
public:
    static constexpr look::ClientArea kClientArea{15000, 8400};

    explicit TallyWindow(diary::Diary diary, QWidget* parent = nullptr);
    ~TallyWindow() override;

    void setDiary(diary::Diary diary);
    // Reads the diary and shows the counts, days up to `today` done and the later ones planned.
    // False: the read failed, the teacher was told, and the window keeps what it showed.
    bool load(QDate today = QDate::currentDate());

    const TallyTable& table() const { return m_table; }
    SchoolType schoolType() const { return m_school; }
    int grade() const { return m_grade; }
    void setGrade(SchoolType school, int grade); // kept in the settings; redraws
    const AliasTable& aliases() const { return m_aliases; }
    void setAliases(const AliasTable& aliases); // kept in the settings; counts again (no read)

    // Writes the shown table as CSV; false (and the teacher told) when it could not be written.
    bool exportCsv(const QString& path);
    void setSavePathAsker(SavePathAsker asker) { m_askSavePath = std::move(asker); }

    QTableWidget* grid() const { return m_grid; }
    QLabel* doneLine() const { return m_doneLine; }
    QLabel* standardNote() const { return m_standardNote; }
    QLabel* closedDaysNote() const { return m_closedDaysNote; }
    QComboBox* schoolBox() const { return m_schoolBox; }
    QComboBox* gradeBox() const { return m_gradeBox; }
    // The tabs: 表 (the table) and 進み具合 (the picture, week by week).
    QTabWidget* tabs() const { return m_tabs; }
    ProgressView* progressView() const { return m_progressView; }
    QPushButton* chartPdfButton() const { return m_chartPdfButton; }
    // Writes the picture as a PDF on A4 portrait, as --tally-pdf does; false (and the teacher
    // told) when it could not be written.
    bool exportChartPdf(const QString& path);

signals:
    void closeRequested();

private:
    void recount();
    void showTable();
    void fillGradeBox();
    void showGrade(SchoolType school, int grade);
    void editAliases();
    void saveCsv();
    void saveChartPdf();
    void printChart();

    diary::Diary m_diary;
    QList<diary::DaySubjects> m_days; // as last read
    plan::YearPlan m_plan;            // as last read: 見込み and 授業日数 when it holds anything
    QDate m_today;
    bool m_loaded = false;
    SchoolType m_school = SchoolType::Elementary;
    int m_grade = 1;
    AliasTable m_aliases;
    TallyTable m_table;
    SavePathAsker m_askSavePath;

    QComboBox* m_schoolBox = nullptr;
    QComboBox* m_gradeBox = nullptr;
    QPushButton* m_aliasButton = nullptr;
    QPushButton* m_csvButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QLabel* m_doneLine = nullptr;
    QLabel* m_standardNote = nullptr;
    QLabel* m_closedDaysNote = nullptr;
    QTableWidget* m_grid = nullptr;
    QTabWidget* m_tabs = nullptr;
    ProgressView* m_progressView = nullptr;
    QPushButton* m_chartPdfButton = nullptr;
    QPushButton* m_chartPrintButton = nullptr;
};

} // namespace corvelle::tally
