// The entry point of vemo-analyze.so (AnalyzeModule.h).
#include <QByteArray>

#include "analysis/MediaMeasure.h"
#include "app/AnalyzeModule.h"

// C linkage and default visibility let dlsym find this function by its plain name. `path` and
// `out` must not be null, while `cancel` may be; `layout` has to be the value of an AudioLayout.
extern "C" __attribute__((visibility("default"))) void vemo_measure_media_file_2(const QByteArray* path,
                                                                                 const std::atomic_bool* cancel,
                                                                                 int layout,
                                                                                 vemo::analysis::Measurement* out)
{
    *out = vemo::analysis::measureMediaFile(*path, cancel, vemo::player::AudioLayout(layout));
}
