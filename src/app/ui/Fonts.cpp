/*
 * Builds a font from an ordered family list: Qt uses the first one available and looks in later
 * ones for missing glyphs.
 */
#include "app/ui/Fonts.h"

#include <QStringList>

namespace vemo::app {

QFont japaneseFont(const QString& family, double pointSize)
{
    QStringList families{family};
    if (family == kFontMeiryo)
        families.append(QStringLiteral("Meiryo"));
    else if (family == kFontMsGothic)
        families.append(QStringLiteral("MS Gothic"));
    else if (family == kFontMsPGothic)
        families.append(QStringLiteral("MS PGothic"));
    families.append(kFontFallback);
    QFont font;
    font.setFamilies(families);
    // The default -1 keeps Qt's default size.
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    return font;
}

}  // namespace vemo::app
