#pragma once
// MpvPlayer: the VideoPlayer over one libmpv handle.
//
// Usage:
//   // headless (tests, tools): no picture, no sound; needs only a QCoreApplication
//   vemo::player::MpvPlayer player;                       // Output::Headless
//   // heard and not seen (the setlist's waiting music):
//   vemo::player::MpvPlayer music(vemo::player::MpvPlayer::Output::AudioOnly);
//   // with a picture: do not construct one yourself, create a VideoSurface (player_ui),
//   // which owns an MpvPlayer with Output::Surface and draws it: surface->player().
//
//   player.setMediaFile(path);  // loaded, held on its first frame; playState() == Stopped
//   player.play();              // Playing; a natural end reads Stopped again
//
// The player lives on the thread that created it (the user-interface thread). libmpv's
// wakeup callback only queues a call of drainEvents() on that thread, which reads the observed
// properties idle-active, eof-reached and pause and the end of a file that failed to open. A file
// that ends with an error (end-file with reason error) is reported to the failure handler once
// the drain is over, with the reason found from the file itself (missing, empty, unreadable) or
// from libmpv's error code (unknown format, nothing to play: not a video; anything else: broken).
// When the file has opened (file-loaded) its track-list says whether it has a picture to show: a
// file of sound only, or with a cover picture (never shown, audio-display=no), has none, and the
// surface shows the file's audio card instead (hasPicture(), audioCard()).
// playState() is derived from those and from the last command given (Stop, Pause, Play; libmpv
// applies "pause" before mpv_set_property returns), never from guesses about timing. While a
// file is still opening, or Play's seek back to the start has not finished, the old
// eof-reached and idle-active values are not believed.
//
// Written for libmpv 0.35 (client API 2.0, Debian 12) up to 0.40 (client API 2.5): every command,
// option and property used here means the same across those releases (mpv's interface changes
// list). The file is loaded with named arguments (MpvCommand.h), since libmpv 0.38 moved the
// positional per-file options of loadfile one place back. Used: the commands loadfile (url,
// flags, options.start), seek "0 absolute+exact" and stop; the options config, terminal,
// msg-level, input-default-bindings, input-vo-keyboard, osc, idle, keep-open,
// audio-fallback-to-null, audio-display, ao-pcm-file, ytdl, load-scripts, osd-level, sub-auto,
// audio-file-auto, pause, vo, ao, hwdec, gpu-hwdec-interop and audio-channels (and af and aid
// as per-file options of loadfile, see setLevelLookup); the properties idle-active,
// eof-reached, pause, volume, time-pos, duration, track-list and vid; the events start-file, file-loaded, end-file
// (with playlist_entry_id) and playback-restart.
//
// The process must use the "C" numeric locale when the player is created (QCoreApplication and
// QApplication set the locale from the environment: call setlocale(LC_NUMERIC, "C") after them).
#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>

#include "player/AudioLevel.h"
#include "player/PlayerConfig.h"
#include "player/VideoPlayer.h"

struct mpv_handle;
struct mpv_event;

namespace vemo::player {

// What a file brings for lyrics: whether it is a song (only songs show subtitles) and its own
// lyrics file, when it has one (empty: the subtitle tracks inside the file, if any).
struct FileLyrics {
    bool song = false;
    QString file;
};

class MpvPlayer : public QObject, public VideoPlayer {
    Q_OBJECT
public:
    enum class Output {
        Headless,   // vo=null, ao=null
        AudioOnly,  // vo=null, sound on the default device (or none when there is no device)
        Surface,    // vo=libmpv: a VideoSurface draws the picture; sound on
        PcmFile,    // vo=null, the sound written to a WAV file (ao=pcm; tests and benchmarks)
    };

    // How an Output::Surface player decodes the picture (the other outputs show none).
    enum class HardwareDecoding {
        Off,       // always in software
        AutoSafe,  // libmpv's hwdec=auto-safe: the graphics hardware where a safe decoder exists
    };

    explicit MpvPlayer(Output output = Output::Headless, QObject* parent = nullptr,
                       HardwareDecoding decoding = HardwareDecoding::Off, const QString& pcmFile = QString());
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    // False when libmpv could not be set up (then every operation does nothing and the player
    // reads Stopped); errorText() says why.
    bool isReady() const { return handle_ != nullptr; }
    QString errorText() const { return error_; }

    // VideoPlayer
    void setMediaFile(const QString& path) override;
    QString mediaFile() const override;
    void play() override;
    void stop() override;
    void pause() override;
    PlayState playState() const override;
    int volume() const override;
    void setVolume(double value) override;
    bool isVisible() const override;
    void setVisible(bool visible) override;
    void setFailureHandler(FailureHandler handler) override;
    // libmpv has restarted playback (playback-restart) for the file last set since it opened it.
    bool fileBegun() const override;

    // Why the file at `path` (its bytes in the file system) could not be played, given libmpv's
    // error code for it.
    static PlaybackFailure failureReason(const QByteArray& path, int mpvError);

    // Playback position of the loaded file in seconds (0 when nothing is loaded).
    double position() const override;
    // The container's length of the open file in seconds (libmpv's duration; 0 when unknown).
    double statedLength() const override;
    // The card a file without video shows (the surface draws it): the text set before the file
    // was set; audioCard() is the one of the file last set.
    void setAudioCard(const QString& text) override;
    QString audioCard() const { return audioCard_; }
    // False once the file last set has opened and holds no video track to show (sound only, or a
    // cover picture, which is not shown); true while it opens, and for every other file.
    bool hasPicture() const { return hasPicture_; }
    // The file last set, opened again at `seconds` and playing.
    void playFrom(double seconds) override;
    // True when the file last set is open (whatever the state).
    bool isOpen() const;
    // True when the last file set could not be opened or decoded.
    bool loadFailed() const { return loadFailed_; }

    // The speakers every file is mixed to (libmpv's audio-channels; stereo until told
    // otherwise): libmpv downmixes or upmixes each file itself, as the media analysis measures
    // it, instead of handing its channels to the sound server to mix as it likes.
    void setAudioLayout(AudioLayout layout);
    AudioLayout audioLayout() const { return layout_; }

    // Levelling: before every file is loaded, `lookup` gives the audio track to play and its gain
    // in dB (track 0 and gain 0 play the file as it stands). The track goes to libmpv as the
    // file's aid, the gain as the file's own audio filter (loadfile's per-file options aid=<n>
    // and af=lavfi=[volume=<gain>dB]): they hold for that file only, are gone when the next file
    // is loaded without them, need no restart of the player, and the gain sits before the volume
    // property, which stays the operator's. An empty lookup switches levelling off.
    void setLevelLookup(std::function<AudioLevel(const QString& path)> lookup);
    // The same with a gain only (libmpv picks the track).
    void setGainLookup(std::function<double(const QString& path)> lookup);
    // The gain applied to the file last loaded (dB).
    double currentGain() const { return level_.gain; }
    // What the lookup gave for the file last loaded (its gain as applied).
    const AudioLevel& currentLevel() const { return level_; }
    // The per-file audio filter for a gain ("" for none).
    static QByteArray gainFilter(double gainDb);

    // Lyrics: before every file is loaded, `lookup` says whether it is a song and names its lyrics
    // file. A song shows that file, or else its first subtitle track (the default one where the
    // file marks one); anything else shows no subtitles. Without a lookup libmpv's own choice
    // stands.
    void setLyricsLookup(std::function<FileLyrics(const QString& path)> lookup);
    void setLyricsShown(bool shown) override;
    bool lyricsShown() const override { return lyricsShown_; }
    // The font of plain-text subtitles (a family name as fontconfig knows it).
    void setLyricsFont(const QString& family);
    // The subtitle text on screen now (empty: none, or hidden).
    QString lyricsText() const;

    // Handles all events libmpv has queued. Called through the wakeup callback; tests and
    // benchmarks may call it directly.
    void drainEvents();

    // For the video surface: the handle, and who shows or hides the picture.
    mpv_handle* handle() const { return handle_; }
    Output output() const { return output_; }
    HardwareDecoding hardwareDecoding() const { return decoding_; }
    void setVisibilityHandler(std::function<void(bool)> handler);
    // The surface calls this once its render context exists: a file loaded before could not
    // open its video output, so it is opened again where it stood.
    void renderContextAttached();
    // ... and this before it frees it: until the next one exists the file plays without picture.
    void renderContextDetached();
    // For a software OpenGL renderer: the picture is scaled bilinearly. libmpv's default
    // filters scale in two passes through floating-point buffers, which with Mesa 25's
    // llvmpipe and libmpv 0.40 draws a black picture.
    void useBilinearScaling();

Q_SIGNALS:
    // The state read by playState() may have changed.
    void stateChanged();
    // A file was opened or a seek ended and its frame is ready to be shown.
    void frameReady();

private:
    // The bytes of the file last set, as an absolute path.
    QByteArray currentPath() const;
    QString absoluteMediaFile() const;
    void loadCurrent(double startSeconds);
    bool command(std::initializer_list<const char*> args);
    void setFlag(const char* name, bool value);
    bool handleEvent(const mpv_event& event);
    // The open file's track list has a video track that is no cover picture.
    bool openFileHasVideo() const;
    void reportFailure(const QString& path, PlaybackFailure reason);
    // Once the file is open: its lyrics file added, or its first subtitle track chosen.
    void selectLyrics();

    Output output_;
    HardwareDecoding decoding_;
    mpv_handle* handle_ = nullptr;
    QString error_;
    QString mediaFile_;
    std::function<void(bool)> visibilityHandler_;
    FailureHandler failureHandler_;
    bool visible_ = true;
    int volume_ = 100;
    std::function<AudioLevel(const QString&)> levelLookup_;
    AudioLevel level_;
    AudioLayout layout_ = AudioLayout::Stereo;
    QString nextCard_;   // for the files set from now on
    QString audioCard_;  // of the file last set
    bool hasPicture_ = true;
    std::function<FileLyrics(const QString&)> lyricsLookup_;
    FileLyrics lyrics_;  // of the file last loaded
    bool lyricsShown_ = true;

    // What we asked for.
    bool stopped_ = true;       // after Stop, after setting MediaFile, before the first Play
    bool paused_ = false;       // after Pause
    bool atStart_ = true;       // at the beginning: just loaded, or sent back there by Stop
    bool loadPending_ = false;  // loadfile sent, the file has not opened yet
    bool seekPending_ = false;  // the restart seek of Play has not finished yet
    bool loadFailed_ = false;
    bool begun_ = false;        // the file last set has had its playback-restart
    qint64 currentEntry_ = -1;  // playlist entry id of the file last set
    qint64 startedEntry_ = -1;  // playlist entry id of the file libmpv last began to open
    int endError_ = 0;          // libmpv's error of the current file's end, while not yet reported
    bool endFailed_ = false;    // the current file ended with an error the drain has to report

    // What libmpv reports.
    bool idleActive_ = true;
    bool eofReached_ = false;
};

}  // namespace vemo::player
