/*
 * Builds each font as an ordered list of families, so Qt can move on to the next name when one is
 * not installed.
 */
#include "platform/ui/Fonts.h"

#include <QStringList>

namespace vemo::platform {

namespace {

QStringList withLatinName(const QString& family)
{
    QStringList families{family};
    if (family == kFontMeiryo)
        families.append(QStringLiteral("Meiryo"));
    else if (family == kFontMsGothic)
        families.append(QStringLiteral("MS Gothic"));
    else if (family == kFontMsPGothic)
        families.append(QStringLiteral("MS PGothic"));
    return families;
}

}  // namespace

QFont japaneseFont(const QString& family, double pointSize)
{
    QFont font;
    font.setFamilies(withLatinName(family) << kFontFallback);
    // QFont refuses sizes of zero or below with a warning, so the default of -1 must not reach it.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    return font;
}

QFont fixedPitchJapaneseFont(int pixelSize)
{
    QFont font;
    font.setFamilies(withLatinName(kFontMsGothic) << kFontFixedPitchFallback << kFontFallback);
    // Guides Qt's matching when none of the four listed families is found.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace vemo::platform
