#pragma once
// The main window: the program's entry and hub. start() runs the start-up (splash, checks,
// settings); the menus open every other window; closing the window saves the settings and ends
// the program, "終了(&Q)" ends it without saving. The rules are MainWindowLogic's; the window
// maps its widgets to them (MainWindowView) and keeps the splash and settings windows.
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "app/MainWindowLogic.h"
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

class frm_main : public QMainWindow, private MainWindowView {
    Q_OBJECT
public:
    // dialogs: where the message boxes go; nullptr uses Qt's. Not owned.
    explicit frm_main(Shell& shell, platform::Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~frm_main() override;

    // The start-up: splash, caption, advertisement check, folders, settings, font check, then
    // the window is shown and tmr_act started. False when the program must end (ER-04).
    bool start();

    // The rules: the settings, the menu items' openers, help and ending the program.
    MainWindowLogic& logic() { return logic_; }
    const MainWindowLogic& logic() const { return logic_; }

    // Shows the splash window (again), or brings it forward while it is open.
    void showSplash() override;
    // The open splash window, if any.
    frm_logo* splash() const { return splash_; }
    void closeSplash() override;
    // Opens the settings dialog on the rules' settings, or brings it forward.
    frm_systemsetting* openSystemSetting();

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
    // MainWindowView
    void showTitle(const QString& title) override;
    void showHomeFolder(const QString& line) override;
    void showWindow() override;
    void enableMenuItem(MenuAction item, bool enabled) override;

    Shell& shell_;
    platform::QtDialogs qtDialogs_;
    MainWindowLogic logic_;
    QPointer<frm_logo> splash_;
    QPointer<frm_systemsetting> systemSetting_;
};

}  // namespace vemo::app
