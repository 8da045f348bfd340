#pragma once

// 提出: the week plan handed in as a PDF file, to a folder the teacher chose once (a school's
// shared folder, usually), named 週案_<年度>_<MMDD>_<teacher's name>.pdf with the Monday of the
// week. The folder and the teacher's name are asked the first time and kept in the program's
// settings. A file of that name is replaced only after asking; a folder that is missing or not
// writable is told, and the diary (stored before) and any earlier file stay as they were.
// The Monday is diary::monday_of's: on a Sunday, that of the week the Sunday begins.

#include "core/diary/diary.h"

#include <QDate>
#include <QString>

#include <functional>

class QWidget;

namespace corvelle::print {

// Why a teacher's name cannot be part of the file's name (Japanese, for the teacher), or empty
// when it can. Spaces do not count: they are left out of the name.
QString teacherNameProblem(const QString& name);
// "週案_2026_1214_山田花子.pdf"; empty when the name has a problem.
QString submissionFileName(const diary::SchoolYear& year, QDate anyDay, const QString& teacherName);

// What 提出 asks the teacher; tests replace it. Each returns empty (or false) when the teacher
// cancels.
struct SubmitQuestions {
    std::function<QString(QWidget* parent, const QString& problem)> teacherName; // `problem`: why the last was refused
    std::function<QString(QWidget* parent, const QString& current)> folder;
    std::function<bool(QWidget* parent, const QString& path)> replace;
    // Told after writing: where the file is (with a button that opens the folder).
    std::function<void(QWidget* parent, const QString& path)> written;
};
void setSubmitQuestions(SubmitQuestions questions); // empty members: the standard dialogs

// The kept folder and name (empty when none is kept yet).
QString submitFolder();
QString submitTeacherName();

// Writes the week's PDF for the week that holds `anyDay`. The caller stores the week first.
// True when the file was written; problems are told through look::reportProblem.
bool submitWeek(QWidget* parent, const diary::Diary& diary, QDate anyDay);

} // namespace corvelle::print
