#pragma once
// The main window's rules without widgets: the start-up (splash, caption, checks, settings),
// which menu items are enabled and what they open, the help page, and the two ways of ending
// the program (closing the window saves the settings, "終了(&Q)" does not). The window
// (frm_main) implements MainWindowView; the desktop's services (Shell) and the message boxes
// (Dialogs) are given at construction.
#include <QString>
#include <functional>
#include <map>

#include "app/SettingsStore.h"
#include "platform/Dialogs.h"

namespace vemo::app {

class Shell;

// Menu items whose windows are registered from outside (see WindowWiring.cpp).
enum class MenuAction { DefaultRun, DebugRun, MusicManage, SetlistManage, WebSetting, WebPage };

class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    // Shows the splash window, or brings it forward while it is open.
    virtual void showSplash() = 0;
    virtual void closeSplash() = 0;
    virtual void showTitle(const QString& title) = 0;
    // The information panel's folder line.
    virtual void showHomeFolder(const QString& line) = 0;
    // The start-up has passed: the window appears, the splash stays in front, the update check
    // is started.
    virtual void showWindow() = 0;
    virtual void enableMenuItem(MenuAction item, bool enabled) = 0;
};

class MainWindowLogic {
public:
    MainWindowLogic(MainWindowView& view, Shell& shell, platform::Dialogs& dialogs);

    // The start-up: splash, caption, folder line, advertisement check, folders, settings, font
    // check (Startup.h), then the window is shown. appFolder: where the program keeps its files;
    // homeFolderLine: how that folder is described to the operator. False when the program must
    // end (ER-04).
    bool start(const QString& appFolder, const QString& homeFolderLine);

    // Registers what a menu item opens and enables the item. The run items are disabled before
    // their opener runs (the show can be started once at a time); the show enables them again
    // with setRunItemsEnabled(true) when it ends.
    void setOpener(MenuAction item, std::function<void()> opener);
    // Enables or disables both run items (only items with an opener are ever enabled).
    void setRunItemsEnabled(bool enabled);
    // The operator chose the item: its opener runs, if it has one and the item is enabled.
    void runMenu(MenuAction item);
    bool menuItemEnabled(MenuAction item) const;

    // Opens the help page help/readme.html in the browser; says so when that fails.
    // appFolder, programFolder: where a portable and an installed copy keep the page.
    void openHelp(const QString& appFolder, const QString& programFolder);
    // "終了(&Q)": ends the program without saving the settings.
    void quitWithoutSaving();
    // The window closes: the settings are saved into appFolder, then the program ends.
    void close(const QString& appFolder);

    SettingsStore& settings() { return settings_; }
    const SettingsStore& settings() const { return settings_; }
    // onlineId as it stood right after the settings were loaded.
    QString startupOnlineId() const { return startupOnlineId_; }

private:
    static bool isRunItem(MenuAction item)
    {
        return item == MenuAction::DefaultRun || item == MenuAction::DebugRun;
    }
    bool hasOpener(MenuAction item) const;

    MainWindowView& view_;
    Shell& shell_;
    platform::Dialogs& dialogs_;
    SettingsStore settings_;
    QString startupOnlineId_;
    std::map<MenuAction, std::function<void()>> openers_;
    bool runItemsEnabled_ = true;
};

}  // namespace vemo::app
