#pragma once
// The Japanese fonts of the windows. The classic Windows fonts are asked for first (with the
// Latin name fontconfig may list them under); where they are missing the text falls back to
// "Noto Sans CJK JP" explicitly (Qt's default font has no Japanese glyphs).
#include <QFont>
#include <QString>

namespace vemo::platform {

inline const QString kFontMeiryo = QStringLiteral("メイリオ");
inline const QString kFontMsGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kFontMsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFontFallback = QStringLiteral("Noto Sans CJK JP");
inline const QString kFontFixedPitchFallback = QStringLiteral("Noto Sans Mono CJK JP");

// family first (and its Latin name where it has one), then the fallback; the point size where
// one is given (> 0), Qt's default otherwise.
QFont japaneseFont(const QString& family, double pointSize = -1);

// "ＭＳ ゴシック" for columns that must line up: the fixed-pitch fallback before the general one,
// sized in pixels so a column holds the same number of characters at any DPI setting.
QFont fixedPitchJapaneseFont(int pixelSize);

}  // namespace vemo::platform
