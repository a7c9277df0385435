#pragma once
// What the player is told about a file's sound before it loads it (MpvPlayer::setLevelLookup).
#include <vector>

namespace vemo::player {

struct AudioLevel {
    double gain = 0;  // dB for the track that plays; 0 plays it as it stands
    int track = 0;    // the audio track to play, counted from 1 as libmpv counts them (its aid);
                      // 0 leaves the choice to libmpv
    // The gain of every audio track (trackGains[0] is track 1), for a switch of tracks while the
    // file plays; empty when only `gain` is known.
    std::vector<double> trackGains;
};

}  // namespace vemo::player
