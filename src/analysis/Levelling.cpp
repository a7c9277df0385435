/*
 * Turns stored loudness figures into playback gains in dB. A request by path goes through levelFor
 * to measurementFor, which reloads the store if its file on disk changed and looks up the media
 * file's current key. levelOf then decides whether the figures fit the speakers and applies the
 * levellingGain rule to each track. A failed lookup ends in a default AudioLevel, not in an error.
 */
#include "analysis/Levelling.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vemo::analysis {

double levellingGain(double loudness, double truePeak, double target, double maxGain)
{
    if (!std::isfinite(loudness))
        return 0;
    // Target -18, loudness -30 and cap 15 give 12 dB; a true peak of -5 then lowers that to 4 dB,
    // since -1 - (-5) = 4. With a positive cap only boosts are capped: loudness -10 gets -8 dB.
    double gain = std::min(target - loudness, maxGain);
    if (std::isfinite(truePeak))
        gain = std::min(gain, kPeakCeiling - truePeak);
    return gain;
}

double levellingGain(const Measurement& m, double target, double maxGain)
{
    if (!m.hasLoudness())
        return 0;
    return levellingGain(m.loudness, m.truePeak, target, maxGain);
}

LevellingIndex::LevellingIndex(QString appFolder, double target, double maxGain, AudioLayout layout)
    : appFolder_(std::move(appFolder)), target_(target), maxGain_(maxGain), layout_(layout)
{
}

void LevellingIndex::refresh()
{
    const QFileInfo info(AnalysisStore::filePath(appFolder_));
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    if (size == storeSize_ && time == storeTime_)
        return;
    // Stamped before loading, so that a write landing meanwhile shows as a difference at the next
    // call. A failed load is stamped too: the store then stays empty until the file changes.
    storeSize_ = size;
    storeTime_ = time;
    auto loaded = AnalysisStore::load(appFolder_);
    store_ = loaded ? std::move(loaded).value() : AnalysisStore{};
}

std::optional<Measurement> LevellingIndex::measurementFor(const QString& absolutePath)
{
    refresh();
    const std::optional<FileKey> key = currentFileKey(appFolder_, absolutePath);
    if (!key)
        return std::nullopt;
    const AnalysisEntry* e = store_.findCurrent(*key);
    if (!e)
        return std::nullopt;
    return e->measurement;
}

player::AudioLevel LevellingIndex::levelFor(const QString& absolutePath)
{
    const std::optional<Measurement> m = measurementFor(absolutePath);
    return m ? levelOf(*m, target_, maxGain_, layout_) : player::AudioLevel{};
}

player::AudioLevel levelOf(const Measurement& m, double target, double maxGain, AudioLayout layout)
{
    player::AudioLevel level;
    if (!m.hasLoudness())
        return level;
    if (m.layout.isEmpty()) {
        // Measured by the first version (one track, in its own layout): what there is, until
        // the analysis measures the file again; on stereo speakers a stereo file was measured
        // right, on others nothing is known.
        if (layout == AudioLayout::Stereo)
            level.gain = levellingGain(m, target, maxGain);
        return level;
    }
    if (!measuredFor(m, layout))
        return level;
    level.track = m.track;
    level.gain = levellingGain(m, target, maxGain);
    // An unmeasured track still gets an entry, so position i keeps standing for track i + 1.
    for (const TrackLoudness& t : m.tracks)
        level.trackGains.push_back(t.measured ? levellingGain(t.loudness, t.truePeak, target, maxGain) : 0.0);
    return level;
}

double LevellingIndex::gainFor(const QString& absolutePath) { return levelFor(absolutePath).gain; }

}  // namespace vemo::analysis
