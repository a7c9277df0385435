/*
 * Picks the show's screen from a list of descriptions and a setting, and words the result for the
 * operator. chooseShowScreen tries the automatic words, then a name, then a number, and falls back
 * to the automatic rule; its index is -1 only for an empty list.
 */
#include "show/ShowScreen.h"

#include <algorithm>

namespace vemo::show {

QString automaticScreenText() { return QStringLiteral("自動"); }

bool isAutomaticScreen(const QString& setting)
{
    const QString s = setting.trimmed();
    return s.isEmpty() || s == automaticScreenText() || s.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
}

namespace {

ShowScreenChoice automatic(const QList<ScreenDescription>& screens, int operatorIndex)
{
    ShowScreenChoice choice;
    if (screens.isEmpty())
        return choice;
    // An index outside the list counts as screen 0. Of three screens, operator screen 0 gives 1
    // and operator screen 2 gives 0; a single screen is shared.
    const int operatorScreen = operatorIndex >= 0 && operatorIndex < screens.size() ? operatorIndex : 0;
    choice.index = operatorScreen;
    for (int i = 0; i < screens.size(); ++i) {
        if (i != operatorScreen) {
            choice.index = i;
            break;
        }
    }
    return choice;
}

}  // namespace

ShowScreenChoice chooseShowScreen(const QList<ScreenDescription>& screens, int operatorIndex,
                                  const QString& setting)
{
    ShowScreenChoice choice;
    const QString wanted = setting.trimmed();
    if (isAutomaticScreen(wanted)) {
        choice = automatic(screens, operatorIndex);
    } else {
        // Names are tried before numbers, so a screen named "2" wins over the second in order.
        for (int i = 0; i < screens.size() && choice.index < 0; ++i)
            if (screens[i].name == wanted)
                choice.index = i;
        bool number = false;
        const int n = wanted.toInt(&number);
        if (choice.index < 0 && number && n >= 1 && n <= screens.size())
            choice.index = n - 1;
        if (choice.index < 0) {
            choice = automatic(screens, operatorIndex);
            // Set after the call, which replaces the whole choice. With two screens, "3" ends
            // here.
            choice.settingMissing = true;
        }
    }
    const int operatorScreen = operatorIndex >= 0 && operatorIndex < screens.size() ? operatorIndex : 0;
    choice.ownScreen = choice.index >= 0 && choice.index != operatorScreen;
    return choice;
}

double showScale(const QSize& screen)
{
    // An empty size has no usable ratio, so texts keep their 1024x768 size. For 1920x1080 the
    // ratios are 1.875 and about 1.41, and the smaller one counts.
    if (screen.width() <= 0 || screen.height() <= 0)
        return 1.0;
    // A floor keeps the texts readable on a window far smaller than any projector.
    return std::max(0.5, std::min(screen.width() / 1024.0, screen.height() / 768.0));
}

QString screenCaption(const ScreenDescription& screen)
{
    return QStringLiteral("%1 (%2×%3)")
        .arg(screen.name)
        .arg(screen.geometry.width())
        .arg(screen.geometry.height());
}

QString screenMovedText(const ScreenDescription& screen)
{
    return QStringLiteral("表示画面 ＞ ") + screenCaption(screen);
}

QString screenMissingText(const QString& setting, const ScreenDescription& chosen)
{
    // Both texts go into one arg() call, so a "%2" typed in the setting is not taken for a
    // placeholder.
    return QStringLiteral("設定の画面「%1」がありません ＞ 自動: %2").arg(setting.trimmed(), screenCaption(chosen));
}

}  // namespace vemo::show
