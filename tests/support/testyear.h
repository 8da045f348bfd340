#pragma once

// The school year the tests run in. Tests that hold for any year take their dates from here,
// and CTest runs them once per year of CORVELLE_TEST_YEARS: 2002 (it starts on a Monday), 2023
// (a leap year that starts on a Saturday) and 2029 (it starts on a Sunday).

#include "core/diary/diary.h"
#include "core/diary/schoolyear.h"
#include "core/store/diarybook.h"

#include <QDate>
#include <QtGlobal>

namespace corvelle::test {

// CORVELLE_TEST_YEAR, or 2002 when it is not set.
inline diary::SchoolYear testYear()
{
    bool ok = false;
    const int year = qEnvironmentVariableIntValue("CORVELLE_TEST_YEAR", &ok);
    return diary::SchoolYear::starting(ok ? year : diary::SchoolYear::kLegacyStartYear);
}

// Day d of month m of the test year: April to December in its first calendar year, January to
// March in the next.
inline QDate inYear(int month, int day)
{
    const int start = testYear().startYear();
    return QDate(month >= 4 ? start : start + 1, month, day);
}

// The worksheet row of a date of the test year.
inline int rowOf(QDate date) { return int(testYear().origin().daysTo(date)) + 1; }

inline diary::Diary diaryOf(const store::DiaryStore& store) { return diary::Diary(store, testYear()); }

} // namespace corvelle::test
