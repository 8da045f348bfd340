#pragma once

// What the lesson-hour commands (--tally, --tally-pdf) count: the diary of --data-dir (or of the
// usual folder), with --school-year that year's (data.xls when it holds that year, else
// data-YYYY.xls beside it, nothing switched), read once and never written; its subjects, its
// plan and the school and grade to count for (--school and --grade, else the year's class kept
// in the diary, else the last choice, said on standard error).

#include "cli/command.h"
#include "core/diary/diary.h"
#include "core/plan/timetable.h"
#include "core/store/diarybook.h"
#include "core/tally/lessons.h"
#include "core/tally/standard.h"

#include <functional>
#include <optional>
#include <variant>

namespace corvelle::cli {

struct TallyInput {
    store::DiaryStore store;
    diary::SchoolYear year = diary::SchoolYear::legacy();
    QList<diary::DaySubjects> days;
    std::optional<plan::YearPlan> plan; // none when its sheets do not read (said on standard error)
    tally::SchoolType school = tally::SchoolType::Elementary;
    int grade = 1;
    tally::AliasTable aliases;
};

// The options --school and --grade, for a command's own list (--help lists them once).
QList<QCommandLineOption> schoolAndGradeOptions();

// Reads the input, or says why not and gives the exit status (1: the diary, 2: the command line).
// `beforeReading`, when given, runs once the diary is found and before it is read (the check of
// an output file); a status it gives other than 0 ends the command with it.
std::variant<TallyInput, int> readTallyInput(const Invocation& invocation,
                                             const std::function<int(const store::DiaryStore&)>& beforeReading = {});

} // namespace corvelle::cli
