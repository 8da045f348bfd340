#include "app/newyear.h"

#include "core/diary/yearfiles.h"
#include "core/plan/planstore.h"
#include "core/plan/sheets.h"
#include "core/store/diarybook.h"

namespace corvelle::shell {

void switchYearWithTimetables(const QString& folder, const diary::SchoolYear& current, int target)
{
    const store::DiaryStore inUse(folder);
    const bool makesYear = !store::DiaryStore(folder, diary::yearFileName(target)).exists()
                           && !(inUse.exists() && current.startYear() == target);
    diary::switchYear(folder, current, target);
    if (!makesYear)
        return;
    // The year before is kept beside data.xls under its year's name, having just been parked
    // there when it was the year in use.
    const store::DiaryStore previous(folder, diary::yearFileName(target - 1));
    if (!previous.exists())
        return;
    try {
        plan::carryTimetablesOver(previous, inUse);
    } catch (const store::StoreError&) {
    } catch (const plan::TableError&) {
    }
}

} // namespace corvelle::shell
