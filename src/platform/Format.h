#pragma once
// Small conversions shared by every area: song number forms, leading numbers.
#include <QString>

namespace vemo::platform {

// The six-digit form with leading zeros: 1000 -> "001000".
QString sixDigits(int number);
// The display form of a song number: 123456 -> "12-3456", 1000 -> "00-1000".
QString displayNumber(int number);
// The display form of a six-character number text ("123456" -> "12-3456"); shorter texts are
// split the same way (first two characters, "-", the rest).
QString displayNumberText(const QString& digits);

// The leading decimal number of a text, the way the old BASIC Val() reads it: spaces and tabs are
// skipped, an optional sign, digits with at most one decimal point; anything else ends the
// number. A text that does not begin with a number gives 0.
double leadingNumber(const QString& text);

}  // namespace vemo::platform
