#include "app/Splash.h"

#include <cmath>

#include "app/SettingsStore.h"

namespace vemo::app {

int tipIndex(double r)
{
    if (!(r >= 0.0))  // also NaN
        return 0;
    if (r >= 1.0)
        return kTipCount - 1;
    // 4 × r is exact in binary floating point, and so is its fractional part; adding 0.5 first
    // could round a value just below a boundary up onto it.
    const double scaled = 4.0 * r;
    const double whole = std::floor(scaled);
    const int index = int(whole) + (scaled - whole >= 0.5 ? 1 : 0);
    return index;
}

QString tip(int index)
{
    static const char16_t* const tips[kTipCount] = {
        u"[　]で括ると曲番号を固定できます",
        u"【　】で括るとタグを付けることができます",
        u"「　」で括ると曲詳細を付けることができます",
        u"フォルダ名順に接頭2文字が付与されます",
        u"次verではコメントが使えるようになる！？",
    };
    if (index < 0 || index >= kTipCount)
        return QString();
    return QString::fromUtf16(tips[index]);
}

QString tipsText(int index) { return QStringLiteral("★T i p s★\n") + tip(index); }

QString appInfoText()
{
    return QStringLiteral("* vemo *\n\nSystem Ver") + QString::fromLatin1(kProgramVersion) +
           QStringLiteral("\n(C) vemo 開発チーム");
}

}  // namespace vemo::app
