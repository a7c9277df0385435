/*
 * Gathers what the estimates need from the show, the player and the media analysis, and keeps the
 * phone page's file in step with them. Each timer tick takes waits(), compares the starts with
 * those last written and rewrites the file only when they differ enough. written_ and fileWritten_
 * hold that memory. At the end of the show stopWriting() belongs before removeFile(), since a
 * later tick could write the file again.
 */
#include "show/NextUpFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "analysis/Levelling.h"
#include "platform/TextFile.h"
#include "player/VideoPlayer.h"
#include "show/ShowController.h"

namespace vemo::show {

namespace {
constexpr int kFileTickMs = 5000;
constexpr qint64 kRewriteSeconds = 20;  // an estimate that moved less stays as written
}  // namespace

NextUpFeed::NextUpFeed(const ShowController& show, player::VideoPlayer& gomMain, std::function<double()> position,
                       const QString& appFolder, QObject* parent)
    : QObject(parent),
      show_(show),
      gomMain_(gomMain),
      position_(std::move(position)),
      appFolder_(appFolder),
      analysis_(std::make_shared<analysis::LevellingIndex>(appFolder, 0.0))
{
    tmr_nextup_file.setInterval(kFileTickMs);
    connect(&tmr_nextup_file, &QTimer::timeout, this, &NextUpFeed::onNextUpFileTick);
}

NextUpFeed::~NextUpFeed() = default;

std::optional<double> NextUpFeed::duration(const QueueEntry& entry) const
{
    return entryDuration(entry, [this](int number) -> std::optional<double> {
        const catalogue::SongCatalogue& catalogue = show_.state().catalogue;
        if (!catalogue.occupied(number))
            return std::nullopt;
        const auto m = analysis_->measurementFor(catalogue.path(appFolder_, number));
        // A measurement without a positive duration counts as unknown, so it cannot pass for a
        // song of no length.
        return m && m->duration > 0 ? std::optional<double>(m->duration) : std::nullopt;
    });
}

CycleNow NextUpFeed::cycleNow() const
{
    CycleNow now;
    now.intervalScheduled = show_.playback().intervalMark();
    if (now.intervalScheduled) {
        const int left = show_.playback().intervalMsLeft();
        now.intervalLeft = std::max(0, left) / 1000.0;
        return now;
    }
    // Anything but Stopped counts as playing, so a paused file still holds back the head.
    if (gomMain_.playState() != player::PlayState::Stopped && !gomMain_.mediaFile().isEmpty()) {
        // The analysis's length, else the player's own (a song not measured yet).
        const auto m = analysis_->measurementFor(QFileInfo(gomMain_.mediaFile()).absoluteFilePath());
        const double length = m && m->duration > 0 ? m->duration : gomMain_.statedLength();
        // A position past the stated length gives 0 s left, not a negative wait.
        if (length > 0)
            now.playingLeft = std::max(0.0, length - (position_ ? position_() : 0.0));
        else
            now.playingUnknown = true;
    }
    return now;
}

std::vector<WaitEstimate> NextUpFeed::waits(int count) const
{
    return estimateWaits(show_.state().queue, cycleNow(), [this](const QueueEntry& e) { return duration(e); }, count);
}

QString NextUpFeed::filePath() const
{
    return QFileInfo(show_.snapshotPath()).absolutePath() + u'/' + QLatin1String(kNextUpFileName);
}

void NextUpFeed::onNextUpFileTick()
{
    const std::vector<WaitEstimate> all = waits();
    if (all.empty()) {
        removeFile();
        return;
    }
    const QDateTime now = show_.now();
    std::vector<std::pair<int, qint64>> starts;
    bool moved = !fileWritten_ || all.size() != written_.size();
    for (size_t i = 0; i < all.size(); ++i) {
        // Starts are compared as clock times, which stand still while a countdown runs normally;
        // -1 marks an unknown one. During a pause they slide with the clock, so at 5 s ticks the
        // file is rewritten after about 25 s.
        const qint64 start = all[i].startsIn ? now.toSecsSinceEpoch() + std::llround(*all[i].startsIn) : -1;
        starts.push_back({all[i].entry.number, start});
        // The index into written_ holds because moved is already true when the sizes differ. The
        // comparison is with the last written start, not the last tick's, so slow drift adds up
        // until it passes the limit.
        if (!moved && (written_[i].first != starts.back().first || (start < 0) != (written_[i].second < 0) ||
                       std::llabs(start - written_[i].second) > kRewriteSeconds))
            moved = true;
    }
    if (!moved)
        return;
    const QString folder = QFileInfo(filePath()).absolutePath();
    if (!QFileInfo(folder).isDir())
        return;  // no online folder: nobody reads it
    // The memory changes only after a successful write, so a failed one is tried again at the next
    // tick.
    if (platform::writeBytesAtomic(filePath(), nextUpFileBytes(all, now))) {
        written_ = std::move(starts);
        fileWritten_ = true;
    }
}

void NextUpFeed::removeFile()
{
    // The check on disk also catches a file this object did not write, such as one left by an
    // earlier run.
    if (fileWritten_ || QFile::exists(filePath()))
        QFile::remove(filePath());
    fileWritten_ = false;
    written_.clear();
}

}  // namespace vemo::show
