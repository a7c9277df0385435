/*
 * Computes playback gains from stored measurements, reloading the store when its file's size or
 * time changes.
 */
#include "analysis/Levelling.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vemo::analysis {

double levellingGain(const Measurement& m, double target)
{
    if (!m.hasLoudness())
        return 0;
    double gain = target - m.loudness;
    // The peak may lower the gain: at target -14, loudness -20 asks for +6, but a peak of -3
    // allows only +2.
    if (std::isfinite(m.truePeak))
        gain = std::min(gain, kPeakCeiling - m.truePeak);
    return gain;
}

LevellingIndex::LevellingIndex(QString appFolder, double target) : appFolder_(std::move(appFolder)), target_(target) {}

void LevellingIndex::refresh()
{
    const QFileInfo info(AnalysisStore::filePath(appFolder_));
    // -1 tells a missing file from an empty one.
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime time = info.exists() ? info.lastModified() : QDateTime();
    if (size == storeSize_ && time == storeTime_)
        return;
    // Noted before loading, so a replacement made meanwhile shows up at the next call. A failed
    // load leaves an empty store until the file changes again.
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

double LevellingIndex::gainFor(const QString& absolutePath)
{
    const std::optional<Measurement> m = measurementFor(absolutePath);
    return m ? levellingGain(*m, target_) : 0.0;
}

}  // namespace vemo::analysis
