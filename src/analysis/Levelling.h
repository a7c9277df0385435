#pragma once
// Levelling: the gain that brings a measured file to the target loudness, and the lookup the
// show's player asks before it loads a file.
//
// The rule: gain = target - loudness, lowered where needed so that the true peak after the gain
// stays at or below kPeakCeiling (-1 dBTP), and never more than the cap (player.ini's max_gain,
// +15 dB: a recording far below the target is not lifted noise and all). A file without a
// measured loudness (not measured yet, changed since, no audio, undecodable, digital silence)
// gets 0 dB: it plays as it stands. The figures are those of the audio track that plays, mixed
// to the show's speakers (MediaMeasure.h); the player is told to play that very track.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "analysis/AnalysisStore.h"
#include "player/AudioLevel.h"

namespace vemo::player {
class MpvPlayer;
}

namespace vemo::analysis {

inline constexpr double kPeakCeiling = -1.0;  // dBTP

// The gain in dB for a track's figures; 0 when its loudness is not finite.
double levellingGain(double loudness, double truePeak, double target, double maxGain = player::PlayerConfig::kDefaultMaxGain);
// The gain in dB for a measurement (its track that plays); 0 when there is nothing to go by.
double levellingGain(const Measurement& m, double target, double maxGain = player::PlayerConfig::kDefaultMaxGain);

// What the player is told for a measurement on the show's speakers (LevellingIndex::levelFor).
player::AudioLevel levelOf(const Measurement& m, double target, double maxGain, AudioLayout layout);

// The gains of the files of one application folder, read from system/analysis.tsv. Reads the
// file again when it changed (the analysis may run while the show does); never waits for it.
class LevellingIndex {
public:
    LevellingIndex(QString appFolder, double target, double maxGain = player::PlayerConfig::kDefaultMaxGain,
                   AudioLayout layout = AudioLayout::Stereo);
    // The gain for a file given by its path; 0 when its current version was not measured for
    // the show's speakers.
    double gainFor(const QString& absolutePath);
    // The track to play and its gain, and the gain of every other track (for a switch of tracks
    // while the file plays). Track 0 and no gains when the current version was not measured for
    // the show's speakers; an entry of the analysis file's first version gives its one gain and
    // leaves the choice of track to the player.
    player::AudioLevel levelFor(const QString& absolutePath);
    // The measurement for a file's current version, if any (whatever the speakers).
    std::optional<Measurement> measurementFor(const QString& absolutePath);

private:
    void refresh();

    QString appFolder_;
    double target_;
    double maxGain_;
    AudioLayout layout_;
    AnalysisStore store_;
    qint64 storeSize_ = -1;
    QDateTime storeTime_;
};

// Levels what `player` plays by the measurements of `appFolder`, as system/player.ini asks
// (levelling, loudness_target, max_gain), and pins the player's speakers to its audio_channels;
// with levelling=no the player plays the files as they stand (on the same speakers).
void installLevelling(player::MpvPlayer& player, const QString& appFolder);

}  // namespace vemo::analysis
