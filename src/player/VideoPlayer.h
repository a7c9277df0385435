#pragma once
// The operations the show, the setlist and the preview use on a video player.
//
// States and picture:
//  - setting MediaFile loads the file paused on its first frame; PlayState reads Stopped;
//  - Play on a stopped player starts the file from its beginning; on a paused one it resumes;
//  - Pause holds the picture (Paused); Pause on a stopped player changes nothing;
//  - Stop keeps the file loaded, paused on its first frame (Stopped);
//  - a file that reached its end reads Stopped and keeps its last frame;
//  - a missing or unplayable file reads Stopped, and the failure handler hears of it.
#include <QString>
#include <functional>

namespace vemo::player {

enum class PlayState : int { Stopped = 2, Paused = 3, Playing = 4 };

// Why a file could not be played.
enum class PlaybackFailure {
    Missing,     // nothing at the path
    Empty,       // a file of zero bytes
    Unreadable,  // the file cannot be opened for reading
    NotMedia,    // no format the player knows, or nothing in it to show or hear
    Broken,      // it opened, but loading or decoding it failed
};

// A file that failed to load, or stopped playing with an error: the path as it was set, and why.
// Reported once for every attempt to open or play the file, after the player already reads
// Stopped, and never from inside one of the operations of the player (always later, from the
// event loop), so the handler may call them.
using FailureHandler = std::function<void(const QString& path, PlaybackFailure reason)>;

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    virtual void setMediaFile(const QString& path) = 0;
    virtual QString mediaFile() const = 0;  // the path last set
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual PlayState playState() const = 0;
    virtual int volume() const = 0;           // 0..100
    virtual void setVolume(double value) = 0; // clamped to 0..100
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // Who hears of files that cannot be played (an empty handler: nobody).
    virtual void setFailureHandler(FailureHandler handler) = 0;
    // The player has begun the file set last: it opened the file and has its first frame (or
    // sound) decoded and ready. False from MediaFile until then, and for a file that failed.
    virtual bool fileBegun() const = 0;

    // Playing position of the loaded file in seconds (0 when the player cannot tell).
    virtual double position() const { return 0; }
    // The length of the loaded file as its container states it, in seconds (0 when the player
    // cannot tell). A file cut short may claim more than it holds.
    virtual double statedLength() const { return 0; }
    // What the picture shows while a file without video plays (sound only, or sound with a cover
    // picture): a plain black card with this text on it, lines split by '\n' (empty: plain black).
    // Kept for every file set after it, until it is set again.
    virtual void setAudioCard(const QString& text) { (void)text; }
    // Plays the loaded file from `seconds` on (a show going on after a crash). A player that
    // cannot start elsewhere plays from the beginning.
    virtual void playFrom(double seconds)
    {
        (void)seconds;
        play();
    }
    // A song's lyrics (its subtitles) shown or hidden, for the file playing and those after it.
    // A player that shows no subtitles ignores it.
    virtual void setLyricsShown(bool shown) { (void)shown; }
    virtual bool lyricsShown() const { return false; }
};

}  // namespace vemo::player
