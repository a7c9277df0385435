#pragma once
// The measurement of one media file: the EBU R128 integrated loudness and true peak of its audio
// (libebur128 over the audio decoded with FFmpeg's libraries) and its duration.
//
// The file is measured as it is heard: every audio track is decoded (in one pass; video and
// other streams are discarded by the demuxer) and mixed to the speakers the show plays to
// (stereo, or 5.1) by libswresample with the settings libmpv's player uses for the same mix
// (its default matrix, not normalised: rematrix_maxval 1000), so a mono track is measured as
// the two speakers play it and a surround track as its downmix. The loudness and true peak are
// those of the mix. The track that plays is the first audio track marked default, else the
// first audio track; the player is told to play that very track (Levelling.h). The duration is
// the container's, else the length of the decoded audio of that track.
//
// Usage:
//   std::atomic_bool cancel{false};
//   const Measurement m = measureMediaFile(platform::fileSystemPath(path), &cancel);
//   if (m.outcome == Measurement::Outcome::Measured) use(m.loudness, m.truePeak, m.duration);
//
// Thread-safe: every call owns its decoder; several files may be measured at once.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <limits>
#include <vector>

#include "player/PlayerConfig.h"

namespace vemo::analysis {

using player::AudioLayout;

// One audio track as the speakers play it.
struct TrackLoudness {
    bool measured = false;  // false: the track could not be decoded
    double loudness = -std::numeric_limits<double>::infinity();  // LUFS
    double truePeak = -std::numeric_limits<double>::infinity();  // dBTP
};

struct Measurement {
    enum class Outcome {
        Measured,  // loudness (may be -inf for digital silence), true peak and duration
        NoAudio,   // the file has no audio stream: duration only
        Failed,    // the file could not be opened or decoded: reason
        Cancelled, // the caller asked to stop before the end
    };
    Outcome outcome = Outcome::Failed;
    double loudness = -std::numeric_limits<double>::infinity();  // LUFS
    double truePeak = -std::numeric_limits<double>::infinity();  // dBTP
    double duration = 0;                                          // seconds
    QString reason;                                               // for Failed
    // Every audio track in the player's numbering: tracks[0] is libmpv's aid 1 (the audio
    // streams in the order of the file). Empty for an entry of the analysis file's first version.
    std::vector<TrackLoudness> tracks;
    int track = 0;       // the track that plays (aid, from 1); 0: the player's own choice
    QByteArray layout;   // the speakers measured for ("stereo", "5.1"); empty: first version
                         // (one track, measured in its own layout)
    // loudness and truePeak are those of `track`.

    // Measured with a finite loudness.
    bool hasLoudness() const { return outcome == Outcome::Measured && loudness > -std::numeric_limits<double>::infinity(); }
};

// `path` is the file's bytes as the file system names it. `cancel` (may be null) is read between
// packets.
Measurement measureMediaFile(const QByteArray& path, const std::atomic_bool* cancel = nullptr,
                             AudioLayout layout = AudioLayout::Stereo);

}  // namespace vemo::analysis
