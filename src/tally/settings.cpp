#include "tally/settings.h"

#include <algorithm>

namespace corvelle::tally {

namespace {

const QString kSchoolKey = QStringLiteral("tally/school");
const QString kGradeKey = QStringLiteral("tally/grade");

} // namespace

std::unique_ptr<QSettings> openSettings()
{
    return std::make_unique<QSettings>(QStringLiteral("Corvelle"), QStringLiteral("Corvelle"));
}

GradeChoice keptGrade(const QSettings& settings)
{
    GradeChoice choice;
    choice.school = schoolTypeOfName(settings.value(kSchoolKey).toString()).value_or(SchoolType::Elementary);
    choice.grade = std::clamp(settings.value(kGradeKey, 1).toInt(), 1, gradeCount(choice.school));
    return choice;
}

void keepGrade(QSettings& settings, GradeChoice choice)
{
    settings.setValue(kSchoolKey, schoolTypeName(choice.school));
    settings.setValue(kGradeKey, choice.grade);
}

} // namespace corvelle::tally
