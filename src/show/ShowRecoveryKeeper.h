#pragma once
// Keeping the recovery file: from the end of the loading on the show writes what it holds (the
// queue, the volume, the jukebox switch, the setlist's progress, the web requests taken, the
// playing position) at every change of the queue, the volume and the jukebox switch, and every
// 3 s (tmr_recovery) for the position; the file goes when the show ends as the operator ends it.
// A show the operator chose to go on with after a crash is restored from it in two halves: the
// queue and switches before the setlist loads, the entry in slot 0 after.
#include <QObject>
#include <QTimer>

#include "platform/WriteQueue.h"
#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowPlayback.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"
#include "show/WebRequest.h"

namespace vemo::show {

class ShowRecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // How far before the recorded position a restored song starts again.
    static constexpr qint64 kResumeBackMs = 3000;

    // writes: the show's writer thread; the file's bytes are made here and written there, behind
    // the snapshot of the same change.
    ShowRecoveryKeeper(RecoveryStore& store, platform::WriteQueue& writes, ShowState& state,
                       player::VideoPlayer& gomMain, MarqueeBar& bar, ShowPlayback& playback,
                       WebRequestPoller& webRequests, SetlistHost& host, SetlistRunner& runner,
                       QObject* parent = nullptr);

    void setSetlistRunner(SetlistRunner& runner) { runner_ = &runner; }

    // What the recovery file holds for the show as it stands.
    RecoveryState recoveryState() const;
    // Hands the recovery file to the writer, once the show keeps it.
    void saveRecovery();
    // tmr_recovery, 3000 ms: the playing position (and a setlist entry's tag) brought up to date.
    void onRecoveryTick() { saveRecovery(); }
    // The end of the loading: the file is this show's from now on (unless left alone).
    void beginKeeping();
    // The operator left the question about a crashed show's file open (Esc): the file stays as it
    // is for the next start, and this show neither writes nor removes it.
    void leaveFoundFile() { leftAlone_ = true; }
    bool foundFileLeft() const { return leftAlone_; }
    // The position is written every 3 s from now on.
    void startTicking() { tmr_recovery.start(); }
    void stopTicking() { tmr_recovery.stop(); }
    // The show ends as the operator ends it: the ticks stop and the file goes, behind every write
    // handed over before. False when the show never kept it (it ended while loading).
    bool endKeeping();

    // The restore's first half (queue, switches), before the setlist loading. Reservations typed
    // while the catalogue loaded go behind the restored ones. Each song is found in today's
    // catalogue by its file (the path recorded with it): under its number when that still holds
    // the file, under the number that now holds it, or not at all (left out, and named on the bar
    // with the lines the file had damaged; a copy of the whole file is kept aside then).
    void applyRestore(const RecoveryState& state);
    // Its second half: the entry in slot 0 goes on. Until the player has played past the position
    // restored, the file keeps that position (a second crash goes back to the same place).
    void resumeRestored(const RecoveryState& state);

private:
    QTimer tmr_recovery;

    // The result of a write, on the show's thread.
    void recoveryWritten(const Status& written);

    RecoveryStore& store_;
    platform::WriteQueue& writes_;
    ShowState& state_;
    player::VideoPlayer& gomMain_;
    MarqueeBar& bar_;
    ShowPlayback& playback_;
    WebRequestPoller& webRequests_;
    SetlistHost& host_;
    SetlistRunner* runner_;
    // The song's file under movies/ as the recovery file records it: folder and file name bytes.
    QByteArray songFilePath(const QueueEntry& entry) const;
    QByteArray cataloguePath(int number) const;

    // The position restored, kept while the restored song is on air and has not passed it.
    struct RestoredPosition {
        QueueEntry entry;
        quint64 songStarts = 0;
        qint64 positionMs = 0;
    };
    mutable std::optional<RestoredPosition> restoredPosition_;
    QStringList restoreProblems_;  // what the restore left out, for the bar
    QString restoreCopy_;          // where the whole file was kept then (or why it could not be)

    bool active_ = false;   // the show writes the recovery file (from the end of loading on)
    bool leftAlone_ = false;  // the file is a crashed show's, kept for the next start
    bool failing_ = false;  // the last write of the recovery file failed
};

}  // namespace vemo::show
