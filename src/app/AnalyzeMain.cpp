// The entry point of vemo-analyze.so (AnalyzeModule.h).
#include <QByteArray>

#include "analysis/MediaMeasure.h"
#include "app/AnalyzeModule.h"

// Passes one measurement across the module boundary by writing the result into the caller's *out;
// path and out are dereferenced unchecked, while cancel may be null.
extern "C" __attribute__((visibility("default"))) void vemo_measure_media_file(const QByteArray* path,
                                                                               const std::atomic_bool* cancel,
                                                                               vemo::analysis::Measurement* out)
{
    *out = vemo::analysis::measureMediaFile(*path, cancel);
}
