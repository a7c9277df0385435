#pragma once
// Window measurements. The layouts keep the design's numbers in twips (15 twips make one
// logical pixel; Qt scales logical pixels to the screen's DPI); every conversion between twips
// and pixels goes through these functions.
#include <QRect>
#include <QSize>

namespace vemo::platform {

inline constexpr int kTwipsPerPixel = 15;

// Rounded to the nearest pixel.
int twipsToPixels(int twips);
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);
int pixelsToTwips(int pixels);

// For a design drawn `scale` times its size (the marquee bar on a larger screen): a position in
// design twips to pixels on the screen, and a length in pixels back to design twips; rounded.
int scaledTwipsToPixels(double twips, double scale);
int pixelsToScaledTwips(double pixels, double scale);

}  // namespace vemo::platform
