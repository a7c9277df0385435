/*
 * Converts lengths between twips and pixels; results that can be fractional are rounded to the
 * nearest integer.
 */
#include "platform/ui/Twips.h"

#include <cmath>

namespace vemo::platform {

int twipsToPixels(int twips) { return static_cast<int>(std::lround(twips / double(kTwipsPerPixel))); }

QRect twipsRect(int left, int top, int width, int height)
{
    // Each number is rounded by itself: left 7 and width 7 both give 0, though their sum, 14,
    // would give 1.
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QSize twipsSize(int width, int height) { return QSize(twipsToPixels(width), twipsToPixels(height)); }

int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

int scaledTwipsToPixels(double twips, double scale)
{
    return static_cast<int>(std::lround(twips * scale / kTwipsPerPixel));
}

int pixelsToScaledTwips(double pixels, double scale)
{
    // scale must not be zero; 30 pixels at scale 2 give 225 twips.
    return static_cast<int>(std::lround(pixels * kTwipsPerPixel / scale));
}

}  // namespace vemo::platform
