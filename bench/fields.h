#pragma once

// The sixteen fields of a diary day, numbered 0..15 for the benchmarks that fill whole diaries:
// the seven subjects, the seven lesson contents, the impressions, the schedule.

#include "core/diary/schoolyear.h"

namespace corvelle::bench {

inline constexpr int kFieldsOfADay = 16;

inline int fieldColumn(int field)
{
    namespace column = diary::column;
    if (field < column::kPeriods)
        return column::period_subject(field + 1);
    if (field < 2 * column::kPeriods)
        return column::period_content(field - column::kPeriods + 1);
    return field == 2 * column::kPeriods ? column::kImpressions : column::kSchedule;
}

} // namespace corvelle::bench
