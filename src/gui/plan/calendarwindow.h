#pragma once

// The 行事予定 window: the school calendar's entries (休業日, 行事, 曜日変更, 短縮, 授業日) as a
// table of 開始日, 終了日, 種別, 内容, 曜日 and 時限数, with rows added and deleted, CSV import
// and export and an iCalendar export, stored in the year's workbook (the sheet 「行事予定」) in
// one access and one save. Modal; 保存して閉じる stores what it shows, キャンセル (Escape, the
// close box) asks whether to store changes not stored yet.

#include "core/diary/diary.h"
#include "core/plan/timetable.h"
#include "gui/look/questions.h"
#include "gui/plan/planwindows.h"

#include <QDialog>

#include <functional>
#include <optional>

class QTableWidget;

namespace corvelle::planwin {

class CalendarWindow : public QDialog {
    Q_OBJECT
public:
    enum Column { First, Last, Kind, Text, Weekday, Periods, kColumns };

    explicit CalendarWindow(diary::Diary diary, QWidget* parent = nullptr);

    // Reads the plan from the workbook. False when it could not be read (the teacher was told).
    bool load();
    // Stores the entries as the table shows them, with the timetables as they were read. False
    // when a row does not read (the teacher told which) or the store failed.
    bool save();

    QTableWidget* table() const { return m_table; }
    // A new row (dated on `date`, a 行事) among the rows in date order, selected.
    void addRow(QDate date);
    void deleteSelectedRows();
    // The entries as the table shows them; nothing when a row does not read (the teacher told).
    std::optional<plan::SchoolCalendar> entries();
    // The table shows `calendar`.
    void show(const plan::SchoolCalendar& calendar);

    // The file buttons' work; each false when it failed (the teacher told). An import refuses a
    // file with an entry outside the diary's year; the exports write the entries by date.
    bool importCsv(const QString& path);
    bool exportCsv(const QString& path);
    bool exportIcs(const QString& path);

    // How the window picks files and tells; tests replace them so that no dialog blocks them.
    // `save` says whether the file is to be written. The window's own opens in the diary's folder.
    using PickFile = std::function<QString(QWidget* parent, const QString& filter, bool save)>;
    using Tell = std::function<void(QWidget* parent, const QString& text)>;
    void setDialogs(PickFile pickFile, Tell tell);
    // What キャンセル asks when something changed (look::askLeaveChanged unless replaced).
    using AskLeave = std::function<look::LeaveChoice(QWidget* parent)>;
    void setLeaveQuestion(AskLeave ask) { m_askLeave = std::move(ask); }

protected:
    void done(int result) override;
    // Escape, キャンセル and the close box: leaves without storing, after asking when the table
    // differs from what was read or last stored.
    void reject() override;

private:
    void setRow(int row, const plan::CalendarEntry& entry);
    bool writeFile(const QString& path, const QByteArray& bytes);
    // The table's texts, row by row, as shown.
    QList<QStringList> shownTexts() const;

    diary::Diary m_diary;
    plan::YearPlan m_plan;
    bool m_loaded = false;
    QList<QStringList> m_storedTexts; // the table as read or last stored
    QTableWidget* m_table = nullptr;
    PickFile m_pickFile;
    Tell m_tell;
    AskLeave m_askLeave;
};

// Opens the 行事予定 window on `diary`'s year, modal, after reading its plan.
void editCalendar(QWidget* parent, const diary::Diary& diary);

} // namespace corvelle::planwin
