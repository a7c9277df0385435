#pragma once
// The setlist and the web reservations bound to a running show: the show's loading hands the
// setlist to it, its interval end hands it the setlist entries, and its show window gives it
// lbl_setlistinfo (through RunStage) and the waiting-music player gom_start. It owns tmr_setlist,
// tmr_start and tmr_online_checker; the last runs from the moment the show window loads.
#include <QObject>
#include <memory>

#include "player/VideoPlayer.h"
#include "show/SetlistExecution.h"
#include "show/ShowStage.h"
#include "show/WebRequest.h"

namespace vemo::show {

class ShowController;

class SetlistShowRunner : public QObject, public SetlistRunner, private SetlistHost, private SetlistLabel {
    Q_OBJECT
public:
    // Registers itself as the show's setlist runner and starts tmr_online_checker.
    SetlistShowRunner(ShowController& show, player::VideoPlayer& gomStart, QObject* parent = nullptr);
    ~SetlistShowRunner() override;

    // SetlistRunner
    void loadSetlist(ShowController& show) override;
    void startEntry(ShowController& show) override;
    bool entryRunning() const override;

    SetlistExecution& execution() { return *execution_; }
    WebRequestPoller& poller() { return *poller_; }

private:
    // SetlistHost
    void ShowBarMessage(const QString& text, Colour colour) override;
    void setCycleTimers(bool on) override;
    void takeEntryOut() override;
    SetlistEntry slotZero() const override;
    QDateTime now() const override;
    // SetlistLabel: lbl_setlistinfo on the show window.
    void setText(const QString& text) override;
    void setColour(Colour colour) override;
    void setVisible(bool visible) override;
    void centre() override;

    void stopAll();

    ShowController& show_;
    player::VideoPlayer& gomStart_;
    std::unique_ptr<SetlistExecution> execution_;
    std::unique_ptr<WebRequestPoller> poller_;
};

}  // namespace vemo::show
