#pragma once

// The one rule by which the program takes two spellings of a text as the same text: Unicode's
// compatibility form (NFKC). Full-width and half-width letters, digits and katakana become one
// (ＡＢＣ and ABC, ｶﾞ and ガ, ３ and 3), and so do the squared and circled forms (㍻ is 平成,
// ① is 1). The lesson tally counts a subject under this form, and the search finds a text
// under it.

#include <QString>

namespace corvelle::diary {

// NFKC of `text`.
QString compatibilityForm(const QString& text);

} // namespace corvelle::diary
