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
// FFmpeg's ebur128 filter (peak=true) on the file's audio.
std::optional<ReferenceLoudness> ffmpegLoudness(const QString& path);

}  // namespace vemo::test
