#pragma once
// The web settings window's rules: the online account check and the song-list upload.
//
// The window (frm_websetting) only draws and forwards; it implements WebSettingView, and this
// class decides every text, every enabled state and every request. The account check asks the
// service's web server whether an ID and password belong to an account and of which kind; a
// regular or platinum account unlocks the upload, which scans the movies folder, sends the song
// list by FTP into the account's folder and registers the upload with the web server.
#include <QDir>
#include <QString>
#include <functional>

#include "platform/BackgroundJob.h"
#include "web/CatalogueSongListScan.h"
#include "web/SongListUpload.h"
#include "web/UrlFetch.h"
#include "platform/Dialogs.h"
#include "web/WebInterfaces.h"

namespace vemo::web {

// What the rules change on the window.
class WebSettingView {
public:
    virtual ~WebSettingView() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setIdText(const QString& id) = 0;                          // txt_onlineid
    virtual void setCheckButton(bool enabled, const QString& caption) = 0;  // cmd_onlineid
    virtual void setUploadSectionEnabled(bool enabled) = 0;  // frame_upload, lbl_upload, cmd_upload
    virtual void setUploadButton(bool enabled, const QString& caption) = 0;  // cmd_upload
    virtual void setHistoryText(const QString& text) = 0;                    // lbl_upload
    virtual void focusWindow() = 0;
};

inline constexpr const char16_t* kWebSettingCaption = u" WebSetting";
inline constexpr const char16_t* kCheckCaption = u"認証";
inline constexpr const char16_t* kCheckingCaption = u"check...";
inline constexpr const char16_t* kLockedUploadCaption = u"認証後アップロードできます";
inline constexpr const char16_t* kUploadCaption = u"アップロード";
inline constexpr const char16_t* kUploadingButtonCaption = u"uploading...";
inline constexpr const char16_t* kNoHistoryText = u"アップロード履歴はありません";
inline constexpr const char16_t* kDimText = u"ウェブ予約をおこなう";
inline constexpr const char16_t* kNetworkFailedText = u"ネットワーク接続に失敗しました";
inline constexpr const char16_t* kGuestId = u"guest";

// What the upload works with besides the network.
struct UploadParts {
    // The scan the upload runs: the catalogue scan of the movies folder.
    SongListScan scan = catalogueSongListScan();
    // Where the upload file is made: the system's temporary folder.
    QString tempFolder = QDir::tempPath();
    // Called on the worker with the upload file's path just before it is sent (for tests).
    std::function<void(const QString& path)> beforeSend;
};

class WebSettingLogic {
public:
    WebSettingLogic(WebSettingView& view, platform::Dialogs& dialogs, Browser& browser,
                    SettingsAccess settings, QString appFolder, QString programVersion,
                    UploadParts upload = {});

    // Window load: accountId takes the stored ID, which the ID field shows.
    void load();

    // The ID or the password field changed: "認証" becomes enabled once both hold text (and is
    // not disabled again when one is emptied).
    void fieldsChanged(const QString& id, const QString& password);

    // A click on "認証" or Enter in the password field.
    void checkAccount(const QString& id, const QString& password);

    // A click on the upload button. The question comes at once; the scan, the upload file, the
    // FTP transfer and the history request then run on a worker, one after the other, with their
    // progress in the caption; every message comes on the window's thread, in the order of the
    // steps. busy() stays true until the last step has ended.
    void upload();

    const QString& accountId() const { return accountId_; }
    bool uploadUnlocked() const { return unlocked_; }
    bool busy() const { return busy_; }

    // The request paths (after the web server's address).
    QString accountCheckPath(const QString& id, const QString& password) const;
    QString historyLoadPath(const QString& id) const;
    QString historyAddPath(const QString& id) const;

private:
    void showHistoryReply(const QString& reply);
    // What the upload's worker leaves for the window's thread to show.
    struct UploadSteps {
        QString stopped;      // the scan's or the upload file's error: nothing was sent
        QString ftpFailure;   // the FTP step that failed, with its error number
    };
    // Steps 5 to 8 of the upload, on the worker: file, FTP, clean-up.
    static void writeAndSend(const std::vector<UploadSong>& songs, const QString& accountId,
                             const QString& appFolder, const QString& tempFolder,
                             const std::function<void(const QString&)>& caption,
                             const std::function<void(const QString&)>& beforeSend, UploadSteps& steps);
    void uploadSent(const UploadSteps& steps, const QString& id);
    void uploadEnded();

    WebSettingView& view_;
    platform::Dialogs& dialogs_;
    Browser& browser_;
    SettingsAccess settings_;
    QString appFolder_;
    QString programVersion_;
    UploadParts uploadParts_;

    UrlFetch int_onlineid;  // the account check
    UrlFetch int_upload;    // the history requests

    QString accountId_;
    bool unlocked_ = false;
    bool busy_ = false;
    platform::BackgroundJob job_;  // the upload's long steps
};

}  // namespace vemo::web
