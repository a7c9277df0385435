#pragma once
// Levelling: the gain that brings a measured file to the target loudness, and the lookup the
// show's player asks before it loads a file.
//
// The rule: gain = target - loudness, lowered where needed so that the true peak after the gain
// stays at or below kPeakCeiling (-1 dBTP). A file without a measured loudness (not measured yet,
// changed since, no audio, undecodable, digital silence) gets 0 dB: it plays as it stands.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "analysis/AnalysisStore.h"

namespace vemo::player {
class MpvPlayer;
}

namespace vemo::analysis {

inline constexpr double kPeakCeiling = -1.0;  // dBTP

// The gain in dB for a measurement; 0 when there is nothing to go by.
double levellingGain(const Measurement& m, double target);

// The gains of the files of one application folder, read from system/analysis.tsv. Reads the
// file again when it changed (the analysis may run while the show does); never waits for it.
class LevellingIndex {
public:
    LevellingIndex(QString appFolder, double target);
    // The gain for a file given by its path; 0 when its current version was not measured.
    double gainFor(const QString& absolutePath);
    // The measurement for a file's current version, if any.
    std::optional<Measurement> measurementFor(const QString& absolutePath);

private:
    void refresh();

    QString appFolder_;
    double target_;
    AnalysisStore store_;
    qint64 storeSize_ = -1;
    QDateTime storeTime_;
};

// Levels what `player` plays by the measurements of `appFolder`, as system/player.ini asks
// (levelling, loudness_target); with levelling=no the player plays the files as they stand.
void installLevelling(player::MpvPlayer& player, const QString& appFolder);

}  // namespace vemo::analysis
