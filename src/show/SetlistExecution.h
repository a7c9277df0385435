#pragma once
// The setlist execution: a setlist entry taken from the queue runs full screen on
// lbl_setlistinfo, ticking once a second (tmr_setlist); a start entry waits for its clock time,
// optionally with waiting music on gom_start (kept going by tmr_start). When the entry is over
// the playback cycle takes over again. It is the show's setlist runner: the show's loading hands
// it the setlist, the interval end the setlist entries.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowStage.h"

namespace vemo::show {

class SetlistExecution : public QObject, public SetlistRunner {
    Q_OBJECT
public:
    // The tag of tmr_setlist while a start entry waits for its time.
    static constexpr int kStartWaitTag = -1;

    // The label is the stage's lbl_setlistinfo.
    SetlistExecution(PlaybackCycle& cycle, RunStage& stage, player::VideoPlayer& gomMain,
                     player::VideoPlayer& gomStart, QObject* parent = nullptr);
    ~SetlistExecution() override;

    // SetlistRunner
    void loadSetlist(SetlistHost& show) override;
    void startEntry(SetlistHost& show) override;
    bool entryRunning() const override { return tmr_setlist.isActive(); }
    void stop() override;
    int entryTag() const override { return tag_; }
    void resumeEntry(SetlistHost& show, int tag) override;

    // The application folder (relative waiting-music paths start there) and the advertisement.
    void setAppFolder(const QString& folder) { appFolder_ = folder; }
    void setAdvertPath(const QString& path) { advertPath_ = path; }

    // Starts the setlist entry that stands in slot 1 (numbers 1000..1099, 1101, 1102).
    void startEntry(const QueueEntry& entry);

    // tmr_setlist, every 1000 ms while an entry runs.
    void onSetlistTick();
    // tmr_start, every 500 ms while waiting music plays.
    void onStartTick();

    // The tag of tmr_setlist: seconds left of a text, or kStartWaitTag.
    int setlistTag() const { return tag_; }
    QString caption() const { return caption_; }
    // tmr_start runs: the waiting music is kept going.
    bool keepingMusic() const { return tmr_start.isActive(); }

private:
    QTimer tmr_setlist;
    QTimer tmr_start;

    // Puts the entry on screen with the tag given; takeHead: it stands in slot 1 and is taken out.
    void showEntry(const QueueEntry& entry, int tag, bool takeHead);
    void setCaption(const QString& text);
    void endEntry();
    void waitTick();
    int secondsLeft(const QDateTime& at, int target) const;

    PlaybackCycle& cycle_;
    RunStage& stage_;
    player::VideoPlayer& gomMain_;
    player::VideoPlayer& gomStart_;
    QString appFolder_;
    QString advertPath_;
    int tag_ = 0;
    QString caption_;
    QDateTime lastWaitCheck_;  // previous look at the clock during a start wait
};

}  // namespace vemo::show
