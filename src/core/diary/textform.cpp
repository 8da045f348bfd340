/*
 * Maps a text to its NFKC compatibility form through QString::normalized.
 */
#include "core/diary/textform.h"

namespace corvelle::diary {

QString compatibilityForm(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

} // namespace corvelle::diary
