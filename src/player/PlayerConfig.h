#pragma once
// The player's settings, system/player.ini under the application folder. One section [player]:
//
//   hardware_decoding   yes: the picture of the show and the preview is decoded by the graphics
//                       hardware where the machine has a safe decoder for it (libmpv's
//                       hwdec=auto-safe), in software elsewhere; no: always in software (yes)
//
// A missing file is created with the defaults, so the operator finds the switch. Unknown keys,
// other sections and values that are neither yes/no, true/false, on/off nor 1/0 keep the
// defaults; a file that cannot be read or created leaves the defaults in force.
#include <QString>

namespace vemo::player {

struct PlayerConfig {
    bool hardwareDecoding = true;

    // <appFolder>/system/player.ini
    static QString filePath(const QString& appFolder);
    static PlayerConfig load(const QString& appFolder);
    static PlayerConfig parse(const QString& text);
    static QString defaultFileText();
};

}  // namespace vemo::player
