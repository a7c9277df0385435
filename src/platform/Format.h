#pragma once
// Small conversions shared by every window: song number forms, twips, leading numbers.
#include <QRect>
#include <QString>

namespace vemo::platform {

// The six-digit form with leading zeros: 1000 -> "001000".
QString sixDigits(int number);
// The display form of a song number: 123456 -> "12-3456", 1000 -> "00-1000".
QString displayNumber(int number);
// The display form of a six-character number text ("123456" -> "12-3456"); shorter texts are
// split the same way (first two characters, "-", the rest).
QString displayNumberText(const QString& digits);

// Window measurements are kept in twips: 15 twips make one logical pixel.
inline constexpr int kTwipsPerPixel = 15;
int twipsToPixels(int twips);
QRect twipsRect(int left, int top, int width, int height);

// The leading decimal number of a text, the way the old BASIC Val() reads it: spaces and tabs are
// skipped, an optional sign, digits with at most one decimal point; anything else ends the
// number. A text that does not begin with a number gives 0.
double leadingNumber(const QString& text);

}  // namespace vemo::platform
