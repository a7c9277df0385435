#pragma once
// Test clips generated with the ffmpeg program (lavfi sources), and FFmpeg's own ebur128
// filter as the reference measurement.
#include <QString>
#include <QStringList>
#include <optional>

namespace vemo::test {

// Runs ffmpeg with the arguments (after -hide_banner -nostdin -y -loglevel error); false when it
// failed (the reason is added as a test failure).
bool runFfmpeg(const QStringList& args);

// A stereo 997 Hz tone at the given loudness (its amplitude in dBFS equals its loudness in
// LUFS to within a few hundredths), `seconds` long, written to `path` (its format from the name).
QString toneSource(double lufs, double seconds, int channels = 2);

struct ReferenceLoudness {
    double integrated = 0;  // LUFS
    double truePeak = 0;    // dBTP
};
// FFmpeg's ebur128 filter (peak=true) on the file's audio (its first audio stream, or `stream`),
// after `mix` (a filter chain, e.g. kStereoMix) where one is given.
std::optional<ReferenceLoudness> ffmpegLoudness(const QString& path, const QString& mix = QString(), int stream = 0);

// The file's audio mixed to stereo as libmpv mixes it when its output is pinned to stereo:
// libswresample's default matrix, not normalised.
inline constexpr char kStereoMix[] = "aresample=ochl=stereo:rematrix_maxval=1000";

}  // namespace vemo::test
