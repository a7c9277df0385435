#pragma once
// The measurement of one media file: the EBU R128 integrated loudness and true peak of its audio
// (libebur128 over the audio decoded with FFmpeg's libraries) and its duration.
//
// Only the best audio stream is decoded; every other stream is discarded by the demuxer. The
// audio is converted to interleaved float at its own rate; mono, stereo and 5.1 keep their
// channels (libebur128's default channel map is the 5.1 order FFmpeg uses), any other layout is
// mixed down to stereo. The duration is the container's, else the length of the decoded audio.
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

namespace vemo::analysis {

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

    // Measured with a finite loudness.
    bool hasLoudness() const { return outcome == Outcome::Measured && loudness > -std::numeric_limits<double>::infinity(); }
};

// `path` is the file's bytes as the file system names it. `cancel` (may be null) is read between
// packets.
Measurement measureMediaFile(const QByteArray& path, const std::atomic_bool* cancel = nullptr);

}  // namespace vemo::analysis
