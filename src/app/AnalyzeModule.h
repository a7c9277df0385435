#pragma once
// The decoder of the media analysis lives in a module of its own (vemo-analyze.so, beside the
// program file), like the reservation page (WebModule.h): FFmpeg's libraries bring a hundred
// codec libraries with them, which would make every command start several times slower. `vemo
// analyze` loads it only when a file needs measuring; the rest of the command (what is missing,
// the file, --list) runs in the program.

namespace vemo::analysis {
struct Measurement;
}
class QByteArray;
#include <atomic>

// Measures one file (analysis::measureMediaFile) for the speakers `layout` (player::AudioLayout
// as an int) into *out. Same compiler and Qt on both sides; the name carries the version of
// this signature, so a module left from another build is refused instead of called wrongly.
extern "C" void vemo_measure_media_file_2(const QByteArray* path, const std::atomic_bool* cancel, int layout,
                                          vemo::analysis::Measurement* out);

namespace vemo::app {
using MeasureEntry = decltype(&vemo_measure_media_file_2);
inline constexpr char kMeasureEntryName[] = "vemo_measure_media_file_2";
}  // namespace vemo::app
