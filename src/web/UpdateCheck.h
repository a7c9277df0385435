#pragma once
// The update check of the main window: right after start it asks the service's web server for
// the newest published version and an information text, shows the text in the information
// panel, and announces a newer version, which a click on the panel then downloads. A failed
// request is tried again (five times, update_retry_ms apart, one minute by default).
//
// The main window owns the timer (tmr_act) and the panel (lbl_info); it calls onActTick() when
// the timer fires and onInfoClicked() when the panel is clicked.
#include <QString>
#include <functional>

#include "web/UrlFetch.h"
#include "web/WebInterfaces.h"

namespace vemo::web {

class UpdateCheckView {
public:
    virtual ~UpdateCheckView() = default;
    virtual void setInfoText(const QString& text) = 0;  // lbl_info's text
    virtual void setInfoTag(const QString& tag) = 0;    // lbl_info's tag: "1" after an announcement
    virtual void stopActTimer() = 0;                    // tmr_act
    virtual void startActTimer(int intervalMs) = 0;
};

inline constexpr const char16_t* kConnectingText = u"ネットワークに接続しています...";
inline constexpr int kUpdateAttempts = 6;  // the first and five retries

class UpdateCheck {
public:
    // startId gives onlineId as it stood right after the settings were loaded (the main window's
    // copy); the requests carry it even if the account check changes the ID later.
    UpdateCheck(UpdateCheckView& view, Browser& browser, QString appFolder, QString programVersion,
                std::function<QString()> startId);

    // tmr_act fired.
    void onActTick();
    // lbl_info was clicked: opens the download link once a newer version was announced.
    void onInfoClicked();

    // tmr_act's tag: the failures so far, as decimal text.
    QString actTag() const { return QString::number(failures_); }
    // lbl_info's tag.
    QString infoTag() const { return announced_ ? QStringLiteral("1") : QStringLiteral("0"); }

    QString infoPath() const;      // "/vemo/main.cgi?mode=info&ver=2.00&stt=..."
    QString downloadPath() const;  // "/vemo/main.cgi?mode=dl&ver=2.00&stt=..."

    // The panel text for a reply (not empty) and whether it announces a newer version.
    struct Panel {
        QString text;
        bool announced = false;
    };
    static Panel panelFor(const QString& reply, const QString& programVersion);

private:
    UpdateCheckView& view_;
    Browser& browser_;
    QString appFolder_;
    QString programVersion_;
    std::function<QString()> startId_;
    UrlFetch int_info;
    int failures_ = 0;
    bool announced_ = false;
};

}  // namespace vemo::web
