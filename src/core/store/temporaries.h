#pragma once

// The temporary files a save cut short leaves beside the workbook (".data.xls.XXXXXX", also of
// a kept year's data-YYYY.xls, and of the copies in backup/): swept away when the program takes
// the folder's lock, since nobody else can be saving then.

#include <QString>

namespace corvelle::store {

// The names of the temporary files a save makes beside `fileName` (".data.xls.XXXXXX").
bool isTemporaryOf(const QString& entry, const QString& fileName);
// Removes them from `folder`, and beside the target of each workbook there that is a link to
// another folder; gives how many. Only while nobody can be saving.
int removeTemporaries(const QString& folder);

} // namespace corvelle::store
