#pragma once
// Attaches the update check to a main window: its timer (tmr_act) runs the check, its
// information label (lbl_info) shows the outcome.
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "web/UpdateCheck.h"
#include "web/ui/QtBrowser.h"

namespace vemo::web {

class UpdateCheckBinding : public QObject, private UpdateCheckView {
    Q_OBJECT
public:
    // setInfoTag stores lbl_info's tag; startId gives the ID the program started with.
    // browser defaults to the desktop's browser.
    UpdateCheckBinding(QTimer& tmr_act, QLabel& lbl_info,
                       std::function<void(const QString&)> setInfoTag, const QString& appFolder,
                       const QString& programVersion, std::function<QString()> startId,
                       QObject* parent = nullptr, Browser* browser = nullptr);
    ~UpdateCheckBinding() override;

    UpdateCheck& check() { return *check_; }

    // lbl_info was clicked.
    void onInfoClicked() { check_->onInfoClicked(); }

private:
    void setInfoText(const QString& text) override;
    void setInfoTag(const QString& tag) override;
    void stopActTimer() override;
    void startActTimer(int intervalMs) override;

    QPointer<QTimer> timer_;
    QPointer<QLabel> label_;
    std::function<void(const QString&)> setTag_;
    QtBrowser qtBrowser_;
    std::unique_ptr<UpdateCheck> check_;
};

}  // namespace vemo::web
