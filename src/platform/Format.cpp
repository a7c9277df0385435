/*
 * Song numbers are padded and then split for display, and number texts are parsed by collecting
 * the accepted characters first and converting them in one go.
 */
#include "platform/Format.h"

#include <cmath>

namespace vemo::platform {

// Six is a minimum width, so 1234567 keeps its seven digits and displays as 12-34567.
QString sixDigits(int number) { return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')); }

QString displayNumberText(const QString& digits) { return digits.left(2) + u'-' + digits.mid(2); }

QString displayNumber(int number) { return displayNumberText(sixDigits(number)); }

double leadingNumber(const QString& text)
{
    // For "- 1 2.5.7" this collects "-12.5", as the second point ends the scan.
    QString digits;
    bool seenDigit = false;
    bool seenPoint = false;
    bool seenSign = false;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            continue;  // Val() skips blanks anywhere in the number
        }
        if (c >= u'0' && c <= u'9') {
            digits += c;
            seenDigit = true;
        } else if (c == u'.' && !seenPoint) {
            digits += c;
            seenPoint = true;
        } else if ((c == u'-' || c == u'+') && !seenSign && !seenDigit && !seenPoint) {
            digits += c;
            seenSign = true;
        } else {
            break;
        }
    }
    // A lone sign or point counts as no number.
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace vemo::platform
