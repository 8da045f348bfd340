// A new school year's first file starts with the timetables of the year before; a year that
// already has its file is taken as it is.

#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "app/newyear.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace corvelle;
using diary::SchoolYear;

namespace {

plan::Timetables timetables(const QString& first)
{
    plan::Timetables t;
    t.base.setSubject(1, 1, first);
    t.base.setSubject(5, 6, QStringLiteral("図画工作"));
    plan::Timetable shortDays;
    shortDays.name = QStringLiteral("短縮日課");
    shortDays.setSubject(2, 1, QStringLiteral("算数"));
    t.patterns.append(shortDays);
    t.choices.append({QDate(2025, 6, 2), QDate(2025, 6, 7), QStringLiteral("短縮日課")});
    return t;
}

void makeYear(const store::DiaryStore& store, int year, const plan::Timetables& t)
{
    diary::createDiaryIfMissing(store, SchoolYear::starting(year));
    plan::YearPlan p;
    p.timetables = t;
    plan::storePlan(store, p);
}

struct Switch {
    const char* what;
    int target;
    bool targetFileExists; // data-<target>.xls is kept in the folder already
    bool carried;
};

void PrintTo(const Switch& s, std::ostream* out) { *out << s.what; }

class NewYear : public testing::TestWithParam<Switch> {};

TEST_P(NewYear, StartsWithTheTimetablesOfTheYearBefore)
{
    const Switch& s = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const store::DiaryStore inUse(dir.path());
    const plan::Timetables before = timetables(QStringLiteral("国語"));
    makeYear(inUse, 2025, before);
    if (s.targetFileExists)
        makeYear(store::DiaryStore(dir.path(), diary::yearFileName(s.target)), s.target, {});

    shell::switchYearWithTimetables(dir.path(), SchoolYear::starting(2025), s.target);

    ASSERT_EQ(diary::readYear(inUse).startYear(), s.target);
    const plan::Timetables now = plan::loadPlan(inUse).timetables;
    if (s.carried) {
        plan::Timetables expected = before;
        expected.choices.clear(); // days of the year before are no days of this one
        EXPECT_EQ(now, expected);
    } else {
        EXPECT_EQ(now, plan::Timetables{});
    }
    // The year before keeps its own, days and all.
    EXPECT_EQ(plan::loadPlan(store::DiaryStore(dir.path(), diary::yearFileName(2025))).timetables, before);
}

INSTANTIATE_TEST_SUITE_P(Switches, NewYear,
                         testing::Values(Switch{"the next year, made", 2026, false, true},
                                         Switch{"the next year, kept already", 2026, true, false},
                                         Switch{"a year with no year before it kept", 2027, false, false}),
                         [](const testing::TestParamInfo<Switch>& param) { return std::to_string(param.index); });

} // namespace
