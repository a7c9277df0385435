#pragma once
// The settings dialog "システム構成": entries 1 to 5 of the settings store as four two-way
// choices and the online folder. No OK or Cancel: closing the window writes the state back
// into the store (the file is written when the main window closes).
// Below them the show's screen (表示画面): 自動 or one of the connected screens by name and size.
// It lives in system/player.ini ([show] screen=), not in the settings store, and is written to
// that file when the dialog closes. The rules are SystemSettingLogic's; the window maps its
// widgets to them (SystemSettingView).
#include <QWidget>

#include "app/SystemSettingLogic.h"
#include "platform/ui/QtDialogs.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace vemo::app {

class SettingsStore;

class frm_systemsetting : public QWidget, private SystemSettingView {
    Q_OBJECT
public:
    // appFolder: where system/player.ini is (empty: the application folder).
    explicit frm_systemsetting(SettingsStore& store, QWidget* parent = nullptr, const QString& appFolder = {});

    const SystemSettingState& state() const { return logic_.state(); }
    // The show's screen as chosen: empty for 自動, else the screen's name.
    QString showScreen() const { return logic_.showScreen(); }

    QGroupBox* frame_musicnumbering = nullptr;
    QGroupBox* frame_run = nullptr;
    QGroupBox* frame_comment = nullptr;
    QGroupBox* frame_res = nullptr;
    QGroupBox* frame_online_path = nullptr;
    QRadioButton* opt_musicnumbering[2] = {};
    QRadioButton* opt_run[2] = {};
    QRadioButton* opt_comment[2] = {};
    QRadioButton* opt_res[2] = {};
    QLineEdit* txt_online_path = nullptr;
    QGroupBox* frame_showscreen = nullptr;
    QComboBox* cmb_showscreen = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QGroupBox* makeGroup(const char* name, const QString& caption, int left, int top,
                         QRadioButton* (&options)[2], const QString& option0, const QString& option1,
                         int SystemSettingState::*choice);
    // SystemSettingView
    void showChoices(const SystemSettingState& state) override;
    void showScreens(const QList<ScreenChoice>& choices, int chosen) override;

    // Errors go to the window the dialog was opened from (the dialog is going when they come).
    platform::QtDialogs qtDialogs_;
    SystemSettingLogic logic_;
};

}  // namespace vemo::app
