#pragma once
// The main window: the program's entry and hub. start() runs the start-up (splash, checks,
// settings); the menus open every other window; closing the window saves the settings and ends
// the program, "終了(&Q)" ends it without saving.
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>

#include "app/SettingsStore.h"
#include "app/ui/frm_logo.h"
#include "app/ui/frm_systemsetting.h"
#include "platform/ui/QtDialogs.h"

class QAction;
class QMenu;

namespace vemo::app {

class Shell;

// The information panel: a label that reports clicks. tag is "1" once a newer version has been
// announced, otherwise "0".
class InfoLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QString tag = QStringLiteral("0");

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Menu items whose windows are registered from outside (see WindowWiring.cpp).
enum class MenuAction { DefaultRun, DebugRun, MusicManage, SetlistManage, WebSetting, WebPage };

class frm_main : public QMainWindow {
    Q_OBJECT
public:
    // dialogs: where the message boxes go; nullptr uses Qt's. Not owned.
    explicit frm_main(Shell& shell, platform::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~frm_main() override;

    // The start-up: splash, caption, advertisement check, folders, settings, font check, then
    // the window is shown and tmr_act started. False when the program must end (ER-04).
    bool start();

    SettingsStore& settings() { return settings_; }
    const SettingsStore& settings() const { return settings_; }
    // onlineId as it stood right after the settings were loaded.
    QString startupOnlineId() const { return startupOnlineId_; }

    // Registers what a menu item opens and enables the item. The run items are disabled before
    // their opener runs (the show can be started once at a time); the show enables them again
    // with setRunItemsEnabled(true) when it ends.
    void setOpener(MenuAction item, std::function<void()> opener);
    // Enables or disables both run items (only items with an opener are ever enabled).
    void setRunItemsEnabled(bool enabled);

    // Shows the splash window (again), or brings it forward while it is open.
    void showSplash();
    // The open splash window, if any.
    frm_logo* splash() const { return splash_; }
    void closeSplash();
    // Opens the settings dialog, or brings it forward.
    frm_systemsetting* openSystemSetting();
    // Opens the help page help/readme.html in the browser.
    void openHelp();
    // "終了(&Q)": ends the program without saving the settings.
    void quitWithoutSaving();

    QMenu* m_run = nullptr;
    QAction* m_defaultrun = nullptr;
    QAction* m_debugrun = nullptr;
    QAction* m_quit = nullptr;
    QMenu* m_tool = nullptr;
    QAction* m_musicmanage = nullptr;
    QAction* m_systemsetting = nullptr;
    QAction* mSetlistmanage = nullptr;
    QAction* m_websetting = nullptr;
    QAction* m_webpage = nullptr;
    QMenu* m_help = nullptr;
    QAction* m_htmlhelp = nullptr;
    QAction* m_ver = nullptr;

    QGroupBox* frame_info = nullptr;
    InfoLabel* lbl_info = nullptr;
    // The folder the program keeps its files in, under the server's text (set by start()).
    QLabel* lbl_home = nullptr;
    // The update check's timer: 1 ms, single shot, started once the window is shown.
    QTimer tmr_act;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* actionFor(MenuAction item) const;
    void runMenu(MenuAction item);

    Shell& shell_;
    platform::QtDialogs qtDialogs_;
    platform::Dialogs& dialogs_;
    SettingsStore settings_;
    QString startupOnlineId_;
    std::map<MenuAction, std::function<void()>> openers_;
    bool runItemsEnabled_ = true;
    QPointer<frm_logo> splash_;
    QPointer<frm_systemsetting> systemSetting_;
};

}  // namespace vemo::app
