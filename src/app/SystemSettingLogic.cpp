/*
 * Carries the dialog's values from the store and player.ini to the view and back. open must come
 * first, since it fills the state and the screen list that the setters change in memory; close
 * then hands both on. The screen name read at opening is kept beside the chosen one, so that close
 * can tell whether it changed.
 */
#include "app/SystemSettingLogic.h"

#include <utility>

#include "app/SettingsStore.h"
#include "player/PlayerConfig.h"

namespace vemo::app {

SystemSettingLogic::SystemSettingLogic(SystemSettingView& view, SettingsStore& store, platform::Dialogs& dialogs,
                                       QString appFolder)
    : view_(view), store_(store), dialogs_(dialogs), appFolder_(std::move(appFolder))
{
}

void SystemSettingLogic::open(const QList<show::ScreenDescription>& screens)
{
    state_ = SystemSettingState::fromStore(store_);
    view_.showChoices(state_);

    // 自動, every connected screen, and a stored one that is not connected now (kept as chosen
    // until the operator picks another).
    screens_ = {ScreenChoice{QStringLiteral("自動（標準）"), QString()}};
    // A screen the window system gives no name (or a name another one has) is kept by its number.
    for (int i = 0; i < screens.size(); ++i) {
        const QString name = screens[i].name;
        int sameName = 0;
        // The count includes the screen itself, so a unique name gives 1. Two screens both named
        // "HDMI" give 2 each and are kept as "1" and "2", their places in the list.
        for (const show::ScreenDescription& other : screens)
            sameName += other.name == name ? 1 : 0;
        const QString kept = name.isEmpty() || sameName > 1 ? QString::number(i + 1) : name;
        const QString shown = name.isEmpty() ? QStringLiteral("画面%1").arg(i + 1) : name;
        screens_.append({show::screenCaption({shown, screens[i].geometry}), kept});
    }
    loadedScreen_ = player::PlayerConfig::peek(appFolder_).showScreen;
    chosenScreen_ = 0;
    if (!show::isAutomaticScreen(loadedScreen_)) {
        int at = -1;
        // The first match wins, as the loop stops once at is set.
        for (int i = 0; i < screens_.size() && at < 0; ++i)
            if (screens_[i].kept == loadedScreen_)
                at = i;
        if (at < 0) {
            screens_.append({loadedScreen_ + QStringLiteral("（未接続）"), loadedScreen_});
            at = int(screens_.size()) - 1;
        }
        chosenScreen_ = at;
    }
    view_.showScreens(screens_, chosenScreen_);
}

// The member pointer picks the group: choose(&SystemSettingState::comment, 1) sets comment to 1.
void SystemSettingLogic::choose(int SystemSettingState::*choice, int option) { state_.*choice = option; }

void SystemSettingLogic::setOnlineFolder(const QString& folder) { state_.onlineFolder = folder; }

void SystemSettingLogic::chooseScreen(int index)
{
    // An index outside the list, such as -1 for no selection, leaves the earlier choice in force.
    if (index >= 0 && index < screens_.size())
        chosenScreen_ = index;
}

void SystemSettingLogic::close()
{
    // This changes the store in memory only; setting.ini is written by a later save.
    store_.replaceAll(state_.toEntries());
    const QString screen = showScreen();
    // The file can spell the automatic choice with a non-empty text, while the list keeps it as
    // empty. The second test treats the two as equal, so closing without a change does not rewrite
    // player.ini.
    if (screen != loadedScreen_ && !(screen.isEmpty() && show::isAutomaticScreen(loadedScreen_))) {
        if (const Status saved = player::PlayerConfig::saveShowScreen(appFolder_, screen); !saved)
            dialogs_.showError(QStringLiteral("表示画面の設定を保存できません\n") + saved.message());
    }
}

}  // namespace vemo::app
