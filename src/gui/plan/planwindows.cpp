#include "gui/plan/planwindows.h"

#include "core/diary/failure.h"
#include "gui/look/problems.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"

#include <QHash>
#include <QMessageBox>
#include <QPushButton>

namespace corvelle::planwin {

bool readPlan(QWidget* parent, const diary::Diary& diary, plan::YearPlan& plan)
{
    try {
        plan = plan::loadPlan(diary.store());
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Load, error));
        return false;
    } catch (const plan::TableError& error) {
        look::reportProblem(parent, QStringLiteral("日記のファイルの時間割または行事予定を読めませんでした。\n\n%1\n\n"
                                                   "表計算ソフトで data.xls のシート「時間割」「行事予定」を直してから、"
                                                   "もう一度開いてください。")
                                        .arg(error.message()));
        return false;
    }
    return true;
}

bool writePlan(QWidget* parent, const diary::Diary& diary, const plan::YearPlan& plan)
{
    try {
        plan::storePlan(diary.store(), plan);
    } catch (const store::StoreError& error) {
        look::reportProblem(parent, diary::failureText(diary::Action::Store, error));
        return false;
    }
    rememberSchoolDays(diary, plan);
    return true;
}

namespace {

// A range longer than a year is no school year's entry; it is shown for a year at most.
constexpr qint64 kLongest = 366;

QHash<QString, look::SchoolDayNotes>& notesCache()
{
    static QHash<QString, look::SchoolDayNotes> cache;
    return cache;
}

} // namespace

look::SchoolDayNotes schoolDayNotes(const plan::SchoolCalendar& calendar)
{
    look::SchoolDayNotes notes;
    for (const plan::CalendarEntry& entry : calendar.entries) {
        const bool closed = entry.kind == plan::EntryKind::Closed;
        const bool namedByKind =
            closed || entry.kind == plan::EntryKind::Event || entry.kind == plan::EntryKind::Short;
        if (entry.text.isEmpty() && !namedByKind)
            continue;
        const QString text = entry.text.isEmpty() ? plan::kindName(entry.kind) : entry.text;
        const QDate last = std::min(entry.last, entry.first.addDays(kLongest));
        for (QDate day = entry.first; day.isValid() && day <= last; day = day.addDays(1)) {
            look::SchoolDayNote& note = notes[day];
            note.closed = note.closed || closed;
            if (!note.text.split(QStringLiteral("・")).contains(text))
                note.text = note.text.isEmpty() ? text : note.text + QStringLiteral("・") + text;
        }
    }
    return notes;
}

look::SchoolDayNotes schoolDayNotes(const plan::YearPlan& plan)
{
    look::SchoolDayNotes notes = schoolDayNotes(plan.calendar);
    for (const plan::PatternChoice& choice : plan.timetables.choices) {
        const QDate last = std::min(choice.last, choice.first.addDays(kLongest));
        for (QDate day = choice.first; day.isValid() && day <= last; day = day.addDays(1)) {
            // The narrowest choice of a day wins, as when the day is planned.
            const QString& runs = plan.timetables.timetableFor(day).name;
            if (!runs.isEmpty())
                notes[day].pattern = runs;
        }
    }
    return notes;
}

const look::SchoolDayNotes& schoolDaysOf(const diary::Diary& diary)
{
    const QString key = diary.store().path();
    auto it = notesCache().find(key);
    if (it == notesCache().end()) {
        look::SchoolDayNotes notes;
        try {
            notes = schoolDayNotes(plan::loadPlan(diary.store()));
        } catch (const store::StoreError&) {
            // The windows' own loads tell the teacher of a workbook that does not read; it is
            // read again next time.
            static const look::SchoolDayNotes none;
            return none;
        } catch (const plan::TableError&) {
            // The plan windows tell of a sheet that does not read.
        }
        it = notesCache().insert(key, notes);
    }
    return *it;
}

const look::SchoolDayNotes& knownSchoolDays(const diary::Diary& diary)
{
    static const look::SchoolDayNotes none;
    const auto it = notesCache().constFind(diary.store().path());
    return it == notesCache().constEnd() ? none : *it;
}

void rememberSchoolDays(const diary::Diary& diary, const plan::YearPlan& plan)
{
    notesCache().insert(diary.store().path(), schoolDayNotes(plan));
}

void rememberSchoolDays(const diary::Diary& diary, const plan::SchoolCalendar& calendar)
{
    notesCache().insert(diary.store().path(), schoolDayNotes(calendar));
}

void forgetSchoolDays() { notesCache().clear(); }

bool askYesNo(QWidget* parent, const QString& question)
{
    return QMessageBox::question(parent, QStringLiteral("Corvelle"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

LeaveChoice askLeaveChanged(QWidget* parent, const QString& what)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Corvelle"),
                    QStringLiteral("%1の変更はまだ保存されていません。保存しますか？").arg(what), QMessageBox::NoButton,
                    parent);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    QPushButton* stay = box.addButton(QStringLiteral("戻る"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(stay);
    box.exec();
    return box.clickedButton() == save ? LeaveChoice::Save
         : box.clickedButton() == discard ? LeaveChoice::Discard
                                          : LeaveChoice::Stay;
}

void tellInfo(QWidget* parent, const QString& text) { look::tellTeacher(parent, text); }

void tellNothingFilled(QWidget* parent)
{
    tellInfo(parent, QStringLiteral("時間割から埋める欄はありませんでした。この週の授業日の教科の欄が入力済みか、"
                                    "時間割のその曜日が空いています。"));
}

void tellNothingCopied(QWidget* parent, bool firstWeekOfYear)
{
    tellInfo(parent, firstWeekOfYear ? QStringLiteral("年度の最初の週なので、写す前の週がありません。")
                                     : QStringLiteral("前の週から写す欄はありませんでした。前の週が空いているか、"
                                                      "この週の欄が入力済みです。"));
}

} // namespace corvelle::planwin
