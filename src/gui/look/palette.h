#pragma once

// Every colour of the windows, named once. The windows' layouts give them as RGB; the names say
// what each is used for, so that two windows meaning the same colour use the same entry.

#include <QColor>

namespace corvelle::palette {

// Window backgrounds under the photograph.
inline const QColor kCream{0xF5, 0xE8, 0xC7};    // day and month windows
inline const QColor kSilver{0xE0, 0xE0, 0xE0};   // week window
inline const QColor kSplashBlue{0xA2, 0xD7, 0xE1}; // the start-up frame

// Button faces.
inline const QColor kMint{0x50, 0xFC, 0xD1};      // 週日程 in the day and month windows
inline const QColor kSky{0x9C, 0xD8, 0xFC};       // 月日程 in the day window, 日記 elsewhere
inline const QColor kPaleBlue{0xC4, 0xE8, 0xFD};  // 統計
inline const QColor kPeach{0xFD, 0xE6, 0xC1};     // 終了 and the year button; 印刷 and 時数
inline const QColor kLightGreen{0x80, 0xFF, 0x80}; // 月日程 in the week window

// Text and shapes.
inline const QColor kPink{0xFF, 0xC0, 0xC0};      // headings and period numbers
inline const QColor kNavy{0x00, 0x00, 0x80};      // headings on pink, subjects
inline const QColor kOchre{0xA9, 0x72, 0x0C};     // weekday headers
inline const QColor kTeal{0x00, 0x80, 0x80};      // Saturdays, in headers and calendars
inline const QColor kOrange{0xFF, 0x80, 0x00};    // Sunday and holidays in the week window
inline const QColor kRed{0xFF, 0x00, 0x00};       // Sunday and holidays in the month window; the product name
inline const QColor kDarkTeal{0x00, 0x40, 0x40};  // the week window's dates
inline const QColor kDarkGreen{0x00, 0x40, 0x00}; // the month window's day numbers
inline const QColor kSalmon{0xFF, 0x80, 0x80};    // maker and version on the start-up frame
inline const QColor kClosedDay{0x80, 0x40, 0xC0}; // the school's days off (休業日) in calendars
// Names of holidays and of the school calendar's days in small type: a dark orange that keeps
// 4.5:1 against the light backgrounds (the photograph's sky, cream, silver).
inline const QColor kDayNameText{0xA8, 0x43, 0x00};
inline const QColor kFilled{0xFF, 0xF3, 0xB0};    // boxes a fill wrote, until they are stored

} // namespace corvelle::palette
