#pragma once
// Where the show's next-up estimates come from and go to: the durations of the media analysis,
// the player's position, the interval timer; the panel asks waits(), and every few seconds the
// online folder's next_up.tsv is brought up to date for the phone page (removed when nothing
// waits and when the show ends).
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "show/NextUp.h"

namespace vemo::analysis {
class LevellingIndex;
}
namespace vemo::player {
class VideoPlayer;
}

namespace vemo::show {

class ShowController;

class NextUpFeed : public QObject {
    Q_OBJECT
public:
    // position: seconds into the file the player holds.
    // The show is only read.
    NextUpFeed(const ShowController& show, player::VideoPlayer& gomMain, std::function<double()> position,
               const QString& appFolder, QObject* parent = nullptr);
    ~NextUpFeed() override;

    // Where the cycle stands now.
    CycleNow cycleNow() const;
    // The waiting entries with their estimates.
    std::vector<WaitEstimate> waits(int count = ReservationQueue::kCapacity) const;
    // The length of a queue entry (songs from the media analysis).
    std::optional<double> duration(const QueueEntry& entry) const;

    // tmr_nextup_file, every 5 s: writes next_up.tsv when the entries or an estimate (by more than
    // 20 s) changed; removes it when nothing waits.
    void onNextUpFileTick();
    void startWriting() { tmr_nextup_file.start(); }
    void stopWriting() { tmr_nextup_file.stop(); }
    // Removes next_up.tsv (the show ends).
    void removeFile();
    QString filePath() const;


private:
    QTimer tmr_nextup_file;
    const ShowController& show_;
    player::VideoPlayer& gomMain_;
    std::function<double()> position_;
    QString appFolder_;
    std::shared_ptr<analysis::LevellingIndex> analysis_;
    std::vector<std::pair<int, qint64>> written_;  // (number, start) as last written
    bool fileWritten_ = false;
};

}  // namespace vemo::show
