#pragma once

// A new school year's first file starts with the timetables of the year before.

#include "core/diary/schoolyear.h"

#include <QString>

namespace corvelle::shell {

// diary::switchYear, and when the switch made the target year's file (the folder had none), the
// timetables (its 時間割 sheet: patterns, not days) of the year before, kept in the folder as
// data-<year>.xls, are copied into it. Copying is a courtesy: when it fails the switch stands
// and the timetable stays empty. Throws store::StoreError as diary::switchYear does.
void switchYearWithTimetables(const QString& folder, const diary::SchoolYear& current, int target);

} // namespace corvelle::shell
