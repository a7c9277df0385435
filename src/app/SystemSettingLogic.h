#pragma once
// The settings dialog's rules without widgets: the four two-way choices and the online folder
// (entries 1 to 5 of the settings store, SystemSettingState), and the show's screen among the
// connected ones (system/player.ini, [show] screen=). Closing writes the choices back into the
// store and a changed screen into player.ini; a failure to write that file goes to the Dialogs
// given at construction. The window (frm_systemsetting) implements SystemSettingView.
#include <QList>
#include <QString>

#include "app/SystemSettingState.h"
#include "platform/Dialogs.h"
#include "show/ShowScreen.h"

namespace vemo::app {

class SettingsStore;

// One entry of the screen list: its text, and what player.ini keeps for it (empty: 自動).
struct ScreenChoice {
    QString caption;
    QString kept;
};

class SystemSettingView {
public:
    virtual ~SystemSettingView() = default;
    // The four choices (option 0 or 1 of each group) and the online folder.
    virtual void showChoices(const SystemSettingState& state) = 0;
    // The screen list and the entry chosen in it.
    virtual void showScreens(const QList<ScreenChoice>& choices, int chosen) = 0;
};

class SystemSettingLogic {
public:
    // appFolder: where system/player.ini is.
    SystemSettingLogic(SystemSettingView& view, SettingsStore& store, platform::Dialogs& dialogs, QString appFolder);

    // Reads the store and player.ini and shows them; screens: the connected screens in the window
    // system's order.
    void open(const QList<show::ScreenDescription>& screens);

    // The operator's choices. A choice is one of the state's four int members.
    void choose(int SystemSettingState::*choice, int option);
    void setOnlineFolder(const QString& folder);
    void chooseScreen(int index);

    // The dialog closes: the choices go into the store, a changed screen into player.ini.
    void close();

    const SystemSettingState& state() const { return state_; }
    // The show's screen as chosen: empty for 自動, else what player.ini keeps for the screen.
    QString showScreen() const { return screens_.value(chosenScreen_).kept; }

private:
    SystemSettingView& view_;
    SettingsStore& store_;
    platform::Dialogs& dialogs_;
    QString appFolder_;
    SystemSettingState state_;
    QList<ScreenChoice> screens_;
    int chosenScreen_ = 0;
    QString loadedScreen_;  // the choice as read from the file
};

}  // namespace vemo::app
