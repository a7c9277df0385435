#pragma once
// The player's and the show's settings, system/player.ini under the application folder.
//
//   [player]
//   hardware_decoding   yes: the picture of the show and the preview is decoded by the graphics
//                       hardware where the machine has a safe decoder for it (libmpv's
//                       hwdec=auto-safe), in software elsewhere; no: always in software (yes)
//   levelling           yes: every song and the advertisement play at the target loudness where
//                       the media analysis has measured them; no: as the files stand (yes)
//   loudness_target     the target loudness in LUFS, -40 to -5 (-18, the ReplayGain 2.0 level);
//                       other values keep the default
//   max_gain            the most a quiet song is raised, in dB, 0 to 40 (15): a recording far
//                       below the target is not lifted noise and all
//   audio_channels      the speakers the show plays to: stereo, or 5.1 for a surround rig
//                       (stereo). Every file is mixed to this layout by the player and measured
//                       as mixed; other values keep the default
//   lyrics              yes: a song's lyrics (its subtitle tracks, or a subtitle file of its own
//                       under lyrics/) are shown from the start of every song; no: hidden until
//                       the operator shows them (yes)
//   [show]
//   screen              the screen the show goes to: empty for 自動 (a screen other than the
//                       main window's when there are two or more), a screen's name (HDMI-1) or
//                       its number counting from 1 (empty)
//
// A missing file is created with the defaults, so the operator finds the switch. Unknown keys,
// other sections and values that are neither yes/no, true/false, on/off nor 1/0 keep the
// defaults; a file that cannot be read or created leaves the defaults in force.
#include <QString>

#include "platform/Result.h"

namespace vemo::player {

// The speakers the player mixes every file to.
enum class AudioLayout {
    Stereo,
    Surround51,  // FL FR FC LFE SL SR
};
// "stereo", "5.1": the name in player.ini, in the analysis file and for libmpv's audio-channels.
const char* audioLayoutName(AudioLayout layout);
// The layout of a name; false when it names none.
bool parseAudioLayout(QStringView name, AudioLayout* out);

struct PlayerConfig {
    static constexpr double kDefaultLoudnessTarget = -18.0;
    static constexpr double kDefaultMaxGain = 15.0;

    bool hardwareDecoding = true;
    QString showScreen;  // empty: 自動
    bool levelling = true;
    double loudnessTarget = kDefaultLoudnessTarget;
    double maxGain = kDefaultMaxGain;
    AudioLayout audioLayout = AudioLayout::Stereo;
    bool lyrics = true;

    // <appFolder>/system/player.ini
    static QString filePath(const QString& appFolder);
    static PlayerConfig load(const QString& appFolder);
    // As load, without making a missing file.
    static PlayerConfig peek(const QString& appFolder);
    static PlayerConfig parse(const QString& text);
    static QString defaultFileText();

    // Puts the show's screen into the file (empty: 自動), keeping every other line as it is; a
    // missing file is made with the defaults first.
    static Status saveShowScreen(const QString& appFolder, const QString& screen);
    // The same on the file's text: the changed text.
    static QString withShowScreen(const QString& text, const QString& screen);
};

}  // namespace vemo::player
