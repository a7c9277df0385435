#pragma once
// The Japanese fonts of the windows. The classic Windows fonts are asked for first; where they
// are missing the text falls back to "Noto Sans CJK JP" explicitly (Qt's default font has no
// Japanese glyphs).
#include <QFont>
#include <QString>

namespace vemo::app {

inline const QString kFontMeiryo = QStringLiteral("メイリオ");
inline const QString kFontMsGothic = QStringLiteral("ＭＳ ゴシック");
inline const QString kFontMsPGothic = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kFontFallback = QStringLiteral("Noto Sans CJK JP");

// family first (and its Latin name where it has one), then the fallback.
QFont japaneseFont(const QString& family, double pointSize = -1);

}  // namespace vemo::app
