#pragma once
// The player's settings, system/player.ini under the application folder. One section [player]:
//
//   hardware_decoding   yes: the picture of the show and the preview is decoded by the graphics
//                       hardware where the machine has a safe decoder for it (libmpv's
//                       hwdec=auto-safe), in software elsewhere; no: always in software (yes)
//   levelling           yes: every song and the advertisement play at the target loudness where
//                       the media analysis has measured them; no: as the files stand (yes)
//   loudness_target     the target loudness in LUFS, -40 to -5 (-18, the ReplayGain 2.0 level);
//                       other values keep the default
//
// A missing file is created with the defaults, so the operator finds the switch. Unknown keys,
// other sections and values that are neither yes/no, true/false, on/off nor 1/0 keep the
// defaults; a file that cannot be read or created leaves the defaults in force.
#include <QString>

namespace vemo::player {

struct PlayerConfig {
    static constexpr double kDefaultLoudnessTarget = -18.0;

    bool hardwareDecoding = true;
    bool levelling = true;
    double loudnessTarget = kDefaultLoudnessTarget;

    // <appFolder>/system/player.ini
    static QString filePath(const QString& appFolder);
    static PlayerConfig load(const QString& appFolder);
    static PlayerConfig parse(const QString& text);
    static QString defaultFileText();
};

}  // namespace vemo::player
