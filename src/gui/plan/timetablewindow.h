#pragma once

// The 時間割 window: the year's base timetable and its named patterns (「短縮日課」, 「B週」…) as a
// grid of Monday to Saturday × periods 1 to 7, the subject names of the alias table offered as
// the teacher types, stored in the year's workbook (the sheet 「時間割」) in one access and one
// save; and 「年度末まで埋める」, which fills the diary's empty subject cells from a date to the
// year's end. Modal; 保存して閉じる stores what it shows, キャンセル (Escape, the close box)
// asks whether to store changes not stored yet.

#include "core/diary/diary.h"
#include "core/plan/fill.h"
#include "core/plan/timetable.h"
#include "gui/look/questions.h"
#include "gui/plan/planwindows.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace corvelle::planwin {

class TimetableWindow : public QDialog {
    Q_OBJECT
public:
    explicit TimetableWindow(diary::Diary diary, QWidget* parent = nullptr);

    // Reads the plan from the workbook. False when it could not be read (the teacher was told);
    // then the window must not be shown, lest empty boxes replace the timetable.
    bool load();
    // Stores the timetables as the boxes show them, with the calendar as it was read. False
    // when the store failed (the teacher was told; the boxes keep their texts).
    bool save();

    // The box of `weekday` (1 = Monday .. 6 = Saturday) and `period` (1..7) of the shown timetable.
    QLineEdit* cell(int weekday, int period) const;
    QComboBox* patternBox() const { return m_patternBox; }
    QDateEdit* fillFrom() const { return m_fillFrom; }
    QPushButton* fillButton() const { return m_fillButton; }
    // 日課の指定: which days run which pattern, a row each (開始日, 終了日, 日課).
    QTableWidget* choicesTable() const { return m_choices; }
    enum ChoiceColumn { ChoiceFirst, ChoiceLast, ChoicePattern };
    // 追加: a row for the Monday to Saturday of `date`'s diary week (diary::monday_of: a
    // Sunday's is the week it begins; kept inside the year), running the shown pattern (the
    // first when the base is shown). False when there is no pattern yet (the teacher was told).
    bool addChoice(QDate date);
    void deleteSelectedChoices();
    // The timetables as the window shows them (the days' rows as last stored while a row does
    // not read).
    plan::Timetables timetables();

    // The pattern buttons' work: a new pattern, a copy of the base timetable (shown), the shown pattern renamed, the
    // shown pattern deleted (with the days that chose it). The base timetable keeps its place and
    // name. False for a name that is empty, taken or one of the sheet's headings (日課の指定, 時限…;
    // the teacher was told).
    bool addPattern(const QString& name);
    bool renamePattern(const QString& name);
    void deletePattern();

    // 年度末まで埋める: asks, stores the timetables, then fills the diary's empty subject cells of
    // the school days from `from` to the year's last day in one save, and tells how many days
    // and periods it filled. Nothing when the teacher said no or a store failed.
    std::optional<plan::FillResult> fillToYearEnd(QDate from);

    // How the window asks and tells; tests replace them so that no dialog blocks them.
    using Ask = std::function<bool(QWidget* parent, const QString& question)>;
    using AskName = std::function<std::optional<QString>(QWidget* parent, const QString& label, const QString& name)>;
    using Tell = std::function<void(QWidget* parent, const QString& text)>;
    void setDialogs(Ask ask, AskName askName, Tell tell);
    // What キャンセル asks when something changed (look::askLeaveChanged unless replaced).
    using AskLeave = std::function<look::LeaveChoice(QWidget* parent)>;
    void setLeaveQuestion(AskLeave ask) { m_askLeave = std::move(ask); }

protected:
    void done(int result) override;
    // Escape, キャンセル and the close box: leaves without storing, after asking when the
    // timetables differ from those read or last stored.
    void reject() override;

private:
    void showPattern(int index);
    void keepShown();
    std::optional<QString> checkedName(const QString& name, const QString& current);
    void refillPatternBox(int select);
    void addChoiceRow(const plan::PatternChoice& choice);
    void refillChoiceBoxes();
    // The rows of 日課の指定; nothing when a row does not read or lies outside the year (told
    // when `tell`).
    std::optional<QList<plan::PatternChoice>> choicesShown(bool tell);
    bool changed();

    diary::Diary m_diary;
    plan::YearPlan m_plan;
    plan::Timetables m_stored; // as read or last stored
    bool m_loaded = false;
    int m_shown = 0; // 0 the base, i > 0 patterns[i - 1]
    QComboBox* m_patternBox = nullptr;
    QDateEdit* m_fillFrom = nullptr;
    QPushButton* m_fillButton = nullptr;
    QTableWidget* m_choices = nullptr;
    QDate m_opened; // the date the window was opened for: today, or the year's first day
    std::array<std::array<QLineEdit*, plan::kPeriods>, plan::kWeekdays> m_cells{};
    Ask m_ask;
    AskName m_askName;
    Tell m_tell;
    AskLeave m_askLeave;
};

// Opens the 時間割 window on `diary`'s year, modal, after reading its plan.
void editTimetable(QWidget* parent, const diary::Diary& diary);

} // namespace corvelle::planwin
