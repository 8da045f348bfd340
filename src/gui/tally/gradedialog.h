#pragma once

// The class of the year (its school and grade, whose standard hours the 時数 tables show) is
// kept in the year's workbook (core/tally/settings.h). The first 時数, 印刷 or 提出 of a year whose
// workbook holds none asks for it once, offering the teacher's last choice, and writes it there.

#include "core/diary/diary.h"
#include "core/tally/settings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;

namespace corvelle::tally {

// A small dialog: 学校 and 学年, OK and キャンセル.
class GradeDialog : public QDialog {
    Q_OBJECT
public:
    GradeDialog(const diary::SchoolYear& year, GradeChoice proposed, QWidget* parent = nullptr);

    GradeChoice choice() const;
    QComboBox* schoolBox() const { return m_schoolBox; }
    QComboBox* gradeBox() const { return m_gradeBox; }

private:
    void fillGrades(int grade);

    QComboBox* m_schoolBox = nullptr;
    QComboBox* m_gradeBox = nullptr;
};

// Asks the class of `year`, proposing `proposed`; nothing when the teacher cancels. Tests replace it.
using GradeQuestion = std::function<std::optional<GradeChoice>(QWidget* parent, const diary::SchoolYear& year, GradeChoice proposed)>;
void setGradeQuestion(GradeQuestion question); // empty: GradeDialog

// The year's class: the workbook's; when it has none, asked (see above), written into the workbook
// and kept as the next proposal. Nothing when the teacher cancels, or the workbook cannot be read
// (the teacher is told). A class that cannot be written is told and used this once.
std::optional<GradeChoice> yearGradeOrAsk(QWidget* parent, const diary::Diary& diary);

} // namespace corvelle::tally
