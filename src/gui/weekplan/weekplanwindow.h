#pragma once

// The 週案 view: one week of the diary as one page, Monday to Saturday × periods 1 to 7, each
// cell the period's subject over its lesson content, laid out like the printed week, with the
// week's めあて, 反省 and 所見・連絡 at the bottom. Opened from the week window.
//
// Days the plan does not teach (national holidays, 休業日) and days outside the year are shown
// read-only and never written. 「時間割から」 and 「前週をコピー」 fill only empty boxes of the
// open days; the boxes they filled are tinted until the week is left, and 元に戻す takes back the
// last fill as one step. Nothing is stored until the week is left (戻る, ◀ ▶, closing).

#include "core/diary/diary.h"
#include "gui/look/diarywindow.h"
#include "core/plan/weekpage.h"

#include <QDate>
#include <QList>
#include <QPalette>
#include <QSet>

#include <array>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvelle::weekplan {

class WeekPlanWindow : public look::DiaryWindow {
    Q_OBJECT
public:
    static constexpr int kDays = plan::WeekPage::kDays; // Monday (0) .. Saturday (5)
    static constexpr int kPeriods = diary::column::kPeriods;
    // The background picture's width (1155 px), and with its title bar within a 1366×768
    // screen's panels.
    static constexpr look::ClientArea kClientArea{17325, 10470};
    // The tint of a box a fill wrote into.
    static const QColor kFilledTint;
    // The boxes of a day that takes no input.
    static const QColor kClosedTint;

    explicit WeekPlanWindow(diary::Diary diary, QWidget* parent = nullptr);

    // Shows the week of `date` (the diary's week, Sunday to Saturday).
    bool load(QDate date) override;
    bool storeShown() override;
    bool reloadShown() override;
    // The shown week's Monday (before a load: nothing).
    QDate date() const override { return m_page ? m_page->monday : QDate(); }
    QString windowName() const override { return QStringLiteral("週案の画面"); }

    // ◀ ▶: stores the shown week, then shows the week before or after it. False when the store
    // or the load failed (the shown week stays, with its texts).
    bool showWeek(int weeksForward);
    // 時間割から: the number of subject boxes filled; nullopt when the plan could not be read (the
    // teacher told).
    std::optional<int> fillFromTimetable();
    // 前週をコピー: the number of boxes filled; nullopt when the week before could not be read.
    std::optional<int> copyPreviousWeek();
    // 元に戻す: takes back the last fill; false when there is none.
    bool undoFill();
    bool isFilled(const QPlainTextEdit* box) const { return m_filled.contains(box); }
    bool isOpenDay(int day) const { return m_open[static_cast<std::size_t>(day)]; }

    QPlainTextEdit* subjectBox(int day, int period) const;
    QPlainTextEdit* contentBox(int day, int period) const;
    QPlainTextEdit* aimsBox() const { return m_aims; }
    QPlainTextEdit* reflectionBox() const { return m_reflection; }
    QPlainTextEdit* notesBox() const { return m_notes; }
    QLabel* dayLabel(int day) const { return m_dayLabel[static_cast<std::size_t>(day)]; }
    QLabel* dayNote(int day) const { return m_dayNote[static_cast<std::size_t>(day)]; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* fillButton() const { return m_fill; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* undoButton() const { return m_undo; }

private:
    struct FillStep {
        QList<std::pair<QPlainTextEdit*, QString>> boxes; // each box and the text the fill put in
    };

    void buildControls();
    void showPage(const plan::LoadedWeekPage& loaded);
    plan::WeekPage shownPage() const;
    void fillBoxes(const FillStep& step);
    void markFilled(QPlainTextEdit* box, bool filled);
    void clearFills();
    void updateButtons();

    diary::Diary m_diary;
    std::optional<plan::WeekPage> m_page; // as loaded or last stored
    plan::YearPlan m_plan;
    std::array<bool, kDays> m_open{};
    QList<FillStep> m_steps;
    QSet<const QPlainTextEdit*> m_filled;
    QPalette m_boxPalette;

    std::array<QPlainTextEdit*, kDays * kPeriods> m_subjects{};
    std::array<QPlainTextEdit*, kDays * kPeriods> m_contents{};
    std::array<QLabel*, kDays> m_dayLabel{};
    std::array<QLabel*, kDays> m_dayNote{};
    QPlainTextEdit* m_aims = nullptr;
    QPlainTextEdit* m_reflection = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_fill = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_undo = nullptr;
};

} // namespace corvelle::weekplan
