#pragma once
// The texts of the splash window: the program information and the usage tip.
#include <QString>

namespace vemo::app {

inline constexpr int kTipCount = 5;

// The tip drawn for a random r in [0, 1): the integer part of 4 × r + 0.5, computed exactly
// (0 and 4 come half as often as 1, 2 and 3). Values outside [0, 1) are clamped.
int tipIndex(double r);
// Tip i of the table (0..4).
QString tip(int index);
// The tip label: "★T i p s★", a line break and the tip.
QString tipsText(int index);
// The information label: "* vemo *", an empty line, "System Ver2.00" and the maker's notice.
QString appInfoText();

}  // namespace vemo::app
