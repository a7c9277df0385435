#pragma once
// The one fake of each interface the show's logic calls: the video player, the marquee bar's
// surface, the reservation list, the show window, the playback cycle the setlist execution drives
// and the recovery file's storage. Each records what it was told in public members; where users
// need different behaviour, a member option says so. Used by the show's tests, the reliability
// tests, the fuzz targets and the benchmarks, so nothing here needs a test framework.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ReservationQueue.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"

namespace vemo::show::test {

// A player without media that plays, pauses and stops as the show's player does and records every
// call in `calls` ("MediaFile <path>", "Play", "Stop", "Pause", "PlayFrom <seconds>").
//
// Without options a file plays until the test says it ended (finish) or failed (fail). With a
// `clock` and a `duration`, a playing file reaches its end (Stopped) after its duration of playing
// time, and position() reads how far it is. A file that `opens` refuses stays stopped, as a file
// that fails to open does; Play reports it to the failure handler later, from the event loop.
class FakePlayer : public player::VideoPlayer {
public:
    void setMediaFile(const QString& path) override;
    QString mediaFile() const override { return media; }
    void play() override;
    void stop() override;
    void pause() override;
    player::PlayState playState() const override;
    int volume() const override { return vol; }
    void setVolume(double value) override { vol = qBound(0, int(value), 100); }
    bool isVisible() const override { return visible; }
    void setVisible(bool v) override { visible = v; }
    void setFailureHandler(player::FailureHandler handler) override { failureHandler = std::move(handler); }
    bool fileBegun() const override { return begun; }
    double position() const override;
    double statedLength() const override { return length; }
    void setAudioCard(const QString& text) override { card = text; }
    void playFrom(double seconds) override;
    void setLyricsShown(bool shown) override
    {
        lyrics = shown;
        record(shown ? QStringLiteral("Lyrics on") : QStringLiteral("Lyrics off"));
    }
    bool lyricsShown() const override { return lyrics; }

    // The file played to its end.
    void finish() { state = player::PlayState::Stopped; }
    // The file set last could not be played: the player reads Stopped, then reports it at once.
    void fail(player::PlaybackFailure reason);

    // What the player holds and was told.
    QString media;
    mutable player::PlayState state = player::PlayState::Stopped;  // a file's end changes it on reading
    int vol = 100;
    double pos = 0;  // seconds, where playFrom started (without a duration)
    double length = 0;  // seconds, the length the container of every file states (0: unknown)
    QString card;    // the audio card last set
    bool begun = false;  // the file set last was started (Play, PlayFrom) and has not failed
    bool visible = true;
    bool lyrics = true;
    QStringList calls;
    player::FailureHandler failureHandler;

    // Options.
    bool recording = true;                                // false: `calls` stays empty (long runs)
    std::function<qint64()> clock;                        // milliseconds
    std::function<qint64(const QString& path)> duration;  // playing time of a file, ms
    std::function<bool(const QString& path)> opens;       // false: the file fails to open
    std::function<void(const QString& path)> loaded;      // MediaFile was set

    // Counted with a clock and a duration.
    int starts = 0;               // files started (Play from Stopped, PlayFrom)
    int failedOpens = 0;          // starts that `opens` refused
    qint64 lastStartFromMs = -1;  // where playFrom started the file last
    // When the song played last (a file under movies/) ended or was stopped; -1 while it plays.
    mutable qint64 songEndedAt = -1;

private:
    // Tells a report queued for the event loop whether its player still exists. A copy of a
    // player is another player with a token of its own.
    struct LifeToken {
        LifeToken() = default;
        LifeToken(const LifeToken&) {}
        LifeToken& operator=(const LifeToken&) { return *this; }
        std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    };

    void record(const QString& call);
    qint64 nowMs() const { return clock ? clock() : 0; }
    bool isSong() const { return media.contains(QStringLiteral("/movies/")); }
    bool refusedToOpen();

    qint64 endsAt_ = -1;  // on the clock; -1: never ends by itself
    qint64 left_ = -1;    // playing time left while paused; -1: never ends by itself
    LifeToken life_;
};

// A player that passes every call on to a real one (libmpv's) and tells a test what the show
// gave it: each file in `mediaFiles` and to `onMediaFile`, each Play (or PlayFrom) to `onPlay`,
// both once the real player has been told.
class ForwardingPlayer : public player::VideoPlayer {
public:
    explicit ForwardingPlayer(player::VideoPlayer& real) : real_(real) {}

    void setMediaFile(const QString& path) override;
    QString mediaFile() const override { return real_.mediaFile(); }
    void play() override;
    void stop() override { real_.stop(); }
    void pause() override { real_.pause(); }
    player::PlayState playState() const override { return real_.playState(); }
    int volume() const override { return real_.volume(); }
    void setVolume(double value) override { real_.setVolume(value); }
    bool isVisible() const override { return real_.isVisible(); }
    void setVisible(bool visible) override { real_.setVisible(visible); }
    void setFailureHandler(player::FailureHandler handler) override { real_.setFailureHandler(std::move(handler)); }
    bool fileBegun() const override { return real_.fileBegun(); }
    double position() const override { return real_.position(); }
    double statedLength() const override { return real_.statedLength(); }
    void setAudioCard(const QString& text) override { real_.setAudioCard(text); }
    void playFrom(double seconds) override;
    void setLyricsShown(bool shown) override { real_.setLyricsShown(shown); }
    bool lyricsShown() const override { return real_.lyricsShown(); }

    QStringList mediaFiles;
    std::function<void(const QString& path)> onMediaFile;
    std::function<void()> onPlay;

private:
    player::VideoPlayer& real_;
};

// The marquee bar's window: records what the bar's rules tell it. The label is `textWidth` wide
// when that is set, otherwise `charWidth` per character of its text; the bar is `width` wide (all
// in twips). By default texts never outgrow the bar.
class FakeBarSurface : public BarSurface {
public:
    // As wide as the show's bar on a 960-pixel screen, with characters of 200 twips: long texts
    // outgrow it and scroll, as on the screen.
    static FakeBarSurface screenSized();

    void showBar() override { shown = true; }
    void hideBar() override { shown = false; }
    void setLabelText(const QString& t) override;
    void setLabelColour(Colour c) override { colour = c; }
    void setLabelLeft(int twips) override { left = twips; }
    int labelWidth() const override { return textWidth >= 0 ? textWidth : int(text.size()) * charWidth; }
    int barWidth() const override { return width; }
    void setTitle(const QString& t) override { title = t; }

    bool shown = false;
    QString text;  // the label's text
    Colour colour = 0;
    int left = 0;
    QString title;
    QStringList texts;  // every text shown but the empty one, in order
    std::function<void(const QString&)> onText;  // hears each of them

    // Options.
    bool recording = true;  // false: `texts` stays empty (long runs)
    int textWidth = -1;     // >= 0: the label's width whatever its text
    int charWidth = 100;
    int width = 100000;
};

// The reservation list window frm_playing.
class FakeList : public ListWindow {
public:
    bool isVisible() const override { return visible; }
    void showWindow() override
    {
        visible = true;
        ++opened;
    }
    void setColumns(const QString& l, const QString& r) override
    {
        left = l;
        right = r;
        ++refreshed;
    }
    bool visible = false;
    int opened = 0;
    int refreshed = 0;
    QString left;
    QString right;
};

// The show window frm_run, with its input line, its pause sign and lbl_setlistinfo.
class FakeStage : public RunStage {
public:
    void placeShowWindow() override { ++placed; }
    void showBarAndFocus() override { ++focused; }
    void setInputText(const QString& text) override { input = text; }
    void setLoadingText(const QString& text) override { loading = text; }
    void setSetlistInfoText(const QString& text) override
    {
        setlistInfo = text;
        ++setlistInfoTexts;
    }
    void setSetlistInfoColour(Colour colour) override { setlistInfoColour = colour; }
    void setSetlistInfoVisible(bool v) override { setlistInfoVisible = v; }
    void centreSetlistInfo() override { ++setlistInfoCentred; }
    void closeShow() override { ++closed; }

    int placed = 0;
    int focused = 0;
    int closed = 0;
    QString input;
    QString loading;
    QString setlistInfo;
    int setlistInfoTexts = 0;  // texts set, the same one again included
    Colour setlistInfoColour = 0;
    bool setlistInfoVisible = false;
    int setlistInfoCentred = 0;
};

// The playback cycle as the setlist execution drives it. Slot 1 is the entry being started, slot 0
// the one started last; takeHead moves 1 into 0.
class FakeSetlistHost : public PlaybackCycle {
public:
    void ShowBarMessage(const QString& text, Colour colour) override
    {
        bar << text;
        barColour = colour;
    }
    void setCycleTimers(bool on) override { cycleOn = on; }
    void takeHead() override
    {
        slot0 = slot1;
        slot1 = {};
        ++takenOut;
    }
    const QueueEntry& slotZero() const override { return slot0; }
    QDateTime now() const override { return clock; }

    QStringList bar;
    Colour barColour = 0;
    bool cycleOn = true;
    int takenOut = 0;
    QueueEntry slot0, slot1;
    QDateTime clock{QDate(2024, 5, 1), QTime(12, 0, 0)};
};

// The recovery file kept in memory, for shows whose tests are about other things: hours of virtual
// time write it thousands of times, which on the disk would cost more than the show itself.
class MemoryRecoveryFiles : public RecoveryFiles {
public:
    bool exists(const QString& path) override { return files.count(path) != 0; }
    Result<QByteArray> read(const QString& path) override;
    Status writeWhole(const QString& path, const QByteArray& bytes) override;
    Status renameNoReplace(const QString& from, const QString& to) override;
    bool remove(const QString& path) override
    {
        files.erase(path);
        return true;
    }
    std::map<QString, QByteArray> files;
    int writes = 0;
};

}  // namespace vemo::show::test
