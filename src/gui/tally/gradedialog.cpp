/*
 * Finds the year's class. yearGradeOrAsk first reads it from the workbook. Only when the workbook
 * has none does it ask, through the GradeQuestion given to setGradeQuestion or else through
 * GradeDialog, proposing the class kept in settings. A new answer is kept in settings and then
 * stored in the workbook. GradeDialog fills its grade box from the school box's choice, and
 * choice() reads both boxes back.
 */
#include "gui/tally/gradedialog.h"

#include "core/diary/failure.h"
#include "gui/look/problems.h"
#include "gui/look/units.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvelle::tally {

namespace {

// A function-local static that stays empty until setGradeQuestion gives it a function.
GradeQuestion& question()
{
    static GradeQuestion held;
    return held;
}

// Modal; any result other than Accepted, the window's close button included, gives no class.
std::optional<GradeChoice> askWithDialog(QWidget* parent, const diary::SchoolYear& year, GradeChoice proposed)
{
    GradeDialog dialog(year, proposed, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

} // namespace

GradeDialog::GradeDialog(const diary::SchoolYear& year, GradeChoice proposed, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GradeDialog"));
    setWindowTitle(QStringLiteral("学級 — %1").arg(year.caption()));
    setFont(look::gothic(10.5));
    auto* layout = new QVBoxLayout(this);
    // Lines broken by hand where a phrase ends, as in the program's other questions.
    auto* text = new QLabel(QStringLiteral("%1の学級の学校と学年を選んでください。\n"
                                           "時数の表は、この学年の標準授業時数と比べます。\n"
                                           "日記に書いておくので、次からは聞きません（時数の画面で変えられます）。")
                                .arg(year.caption()),
                            this);
    layout->addWidget(text);

    auto* boxes = new QGridLayout;
    m_schoolBox = new QComboBox(this);
    m_schoolBox->setObjectName(QStringLiteral("SchoolBox"));
    m_schoolBox->addItem(schoolTypeName(SchoolType::Elementary));
    m_schoolBox->addItem(schoolTypeName(SchoolType::JuniorHigh));
    // Any school other than Elementary is shown as the second entry.
    m_schoolBox->setCurrentIndex(proposed.school == SchoolType::Elementary ? 0 : 1);
    m_gradeBox = new QComboBox(this);
    m_gradeBox->setObjectName(QStringLiteral("GradeBox"));
    boxes->addWidget(new QLabel(QStringLiteral("学校"), this), 0, 0);
    boxes->addWidget(m_schoolBox, 0, 1);
    boxes->addWidget(new QLabel(QStringLiteral("学年"), this), 0, 2);
    boxes->addWidget(m_gradeBox, 0, 3);
    boxes->setColumnStretch(4, 1);
    layout->addLayout(boxes);
    // Filled only after both boxes exist, because fillGrades reads the school box.
    fillGrades(proposed.grade);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("この学級にする"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    layout->addWidget(buttons);

    // The current grade number is read before fillGrades clears the box. The same grade stays
    // chosen when the new school has it; otherwise the new school's last grade is chosen.
    connect(m_schoolBox, &QComboBox::currentIndexChanged, this, [this] { fillGrades(m_gradeBox->currentIndex() + 1); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void GradeDialog::fillGrades(int grade)
{
    // Index 0 of the school box is Elementary and any other index is JuniorHigh, matching the
    // order the items were added in.
    const SchoolType school = m_schoolBox->currentIndex() == 0 ? SchoolType::Elementary : SchoolType::JuniorHigh;
    m_gradeBox->clear();
    for (int g = 1; g <= gradeCount(school); ++g)
        m_gradeBox->addItem(QStringLiteral("%1年").arg(g));
    // Clamped into 1..gradeCount(school), so a proposed grade of 0 selects 1年 and one above the
    // count selects the last grade.
    m_gradeBox->setCurrentIndex(std::clamp(grade, 1, gradeCount(school)) - 1);
}

// The grade is one more than the box's index: index 2 gives grade 3.
GradeChoice GradeDialog::choice() const
{
    return GradeChoice{m_schoolBox->currentIndex() == 0 ? SchoolType::Elementary : SchoolType::JuniorHigh,
                       m_gradeBox->currentIndex() + 1};
}

void setGradeQuestion(GradeQuestion held) { question() = std::move(held); }

// If the workbook cannot be read, the reason is reported and nothing is returned, without asking.
std::optional<GradeChoice> yearGradeOrAsk(QWidget* parent, const diary::Diary& diary)
{
    std::optional<GradeChoice> grade;
    if (!look::attempt(
            diary::Action::Load, [&] { grade = readYearGrade(diary.store()); },
            [parent](const QString& text) { look::reportProblem(parent, text); }))
        return std::nullopt;
    if (grade)
        return grade;
    const std::unique_ptr<QSettings> settings = openSettings();
    // With no question set, askWithDialog is wrapped as the GradeQuestion.
    const GradeQuestion ask = question() ? question() : GradeQuestion(askWithDialog);
    // The proposal is the class last kept in settings, which may come from another year.
    grade = ask(parent, diary.year(), keptGrade(*settings));
    if (!grade)
        return std::nullopt;
    // Kept in settings before the workbook is written, so the next proposal remembers this choice
    // even if writing fails.
    keepGrade(*settings, *grade);
    // A write failure is reported, but the class is still returned and used this time.
    look::attempt(
        diary::Action::Store, [&] { storeYearGrade(diary.store(), *grade); },
        [parent](const QString& text) {
            look::reportProblem(parent, QStringLiteral("選んだ学級を日記に書けませんでした。今回はこの学級で数えます。\n\n") + text);
        });
    return grade;
}

} // namespace corvelle::tally
