#pragma once
// The web settings window (" WebSetting"): the online account check and the song-list upload.
// The window only draws and forwards; WebSettingLogic holds the rules. Closing it only hides
// it, so opening it again shows it as it was (unlocked upload, history, account ID).
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "web/WebSettingLogic.h"
#include "platform/ui/QtDialogs.h"
#include "web/ui/QtBrowser.h"

namespace vemo::web {

class frm_websetting : public QWidget, private WebSettingView {
    Q_OBJECT
public:
    // The window loads at once: the ID field shows the stored ID (settings entry 0).
    // dialogs and browser default to Qt's message boxes (their texts shown as plain text) and
    // the desktop's browser.
    frm_websetting(SettingsAccess settings, const QString& appFolder, const QString& programVersion,
                   QWidget* parent = nullptr, platform::Dialogs* dialogs = nullptr,
                   Browser* browser = nullptr);
    ~frm_websetting() override;

    WebSettingLogic& logic() { return *logic_; }

    QGroupBox* frame_onlineid = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};
    QLineEdit* txt_onlineid = nullptr;
    QLineEdit* txt_onlinepw = nullptr;
    QPushButton* cmd_onlineid = nullptr;
    QGroupBox* frame_upload = nullptr;
    QPushButton* cmd_upload = nullptr;
    QLabel* lbl_upload = nullptr;
    QGroupBox* frame_dim = nullptr;
    QLabel* lbl_dim = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setCaption(const QString& caption) override;
    void setIdText(const QString& id) override;
    void setCheckButton(bool enabled, const QString& caption) override;
    void setUploadSectionEnabled(bool enabled) override;
    void setUploadButton(bool enabled, const QString& caption) override;
    void setHistoryText(const QString& text) override;
    void focusWindow() override;

    void runCheck();

    platform::QtDialogs qtDialogs_;
    QtBrowser qtBrowser_;
    std::unique_ptr<WebSettingLogic> logic_;
};

}  // namespace vemo::web
