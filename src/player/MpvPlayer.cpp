/*
 * Plays one media file at a time through libmpv and keeps a state that callers can read between
 * commands. setMediaFile(), play() and playFrom() open files through loadCurrent(), which asks the
 * level and lyrics lookups, builds the per-file options and sends loadfile. The answers come back
 * as events: drainEvents() reads them on the player's thread, and handleEvent() settles the
 * pending flags those commands set. playState() then weighs the last command against what libmpv
 * reported. Lookups and the audio card must be set before a file is loaded to count for it.
 */
#include "player/MpvPlayer.h"

#include "player/MpvCommand.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mpv/client.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileOps.h"

namespace vemo::player {

namespace {

// reply_userdata of the observed properties.
enum Observed : quint64 { kIdleActive = 1, kEofReached = 2, kPause = 3 };

// The wakeup callback runs on one of libmpv's threads: it only queues the drain on the
// player's own thread. The destructor clears the callback before the player goes away, and a
// call still queued then is dropped with the player.
void onWakeup(void* data)
{
    QMetaObject::invokeMethod(static_cast<MpvPlayer*>(data), &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

// A property that has no value at the moment arrives with another format and no flag data, so it
// reads as false instead of being dereferenced.
bool flagValue(const mpv_event_property& property)
{
    return property.format == MPV_FORMAT_FLAG && property.data != nullptr &&
           *static_cast<int*>(property.data) != 0;
}

}  // namespace

MpvPlayer::MpvPlayer(Output output, QObject* parent, HardwareDecoding decoding, const QString& pcmFile)
    : QObject(parent), output_(output), decoding_(decoding)
{
    // libmpv refuses to start under a locale whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    // Without a handle the player still exists: the public operations test handle_ and return, and
    // errorText() gives the reason.
    if (!handle_) {
        error_ = QStringLiteral("libmpv could not be created");
        return;
    }
    // These options go in between mpv_create() and mpv_initialize(), so that the core starts up
    // with them already in force.
    auto option = [this](const char* name, const char* value) {
        mpv_set_option_string(handle_, name, value);
    };
    option("config", "no");
    option("terminal", "no");
    option("msg-level", "all=no");
    option("input-default-bindings", "no");
    option("input-vo-keyboard", "no");
    option("osc", "no");
    // With no file loaded the core stays alive and idle instead of quitting, so the same handle
    // can take the next file.
    option("idle", "yes");
    // At its natural end a file stays open on its last frame and sets eof-reached, rather than
    // being unloaded. playState() relies on this to read Stopped, and play() to seek back without
    // loading again.
    option("keep-open", "yes");
    // A machine without a working sound device still plays the file, silently, instead of failing
    // it.
    option("audio-fallback-to-null", "yes");
    option("audio-display", "no");
    option("ytdl", "no");
    option("load-scripts", "no");
    option("osd-level", "0");
    // libmpv must not pick up subtitle or audio files lying beside the media file: the lyrics file
    // comes from the lookup and is added in selectLyrics().
    option("sub-auto", "no");
    option("audio-file-auto", "no");
    // The core starts paused, which matches stopped_ being true before the first file.
    option("pause", "yes");
    // The speakers are pinned: the media analysis measures every file as mixed to them.
    option("audio-channels", audioLayoutName(layout_));
    // Headless and AudioOnly differ only in the sound: AudioOnly leaves "ao" unset, so libmpv
    // chooses the output itself.
    switch (output_) {
    case Output::Headless:
        option("vo", "null");
        option("ao", "null");
        break;
    case Output::AudioOnly:
        option("vo", "null");
        break;
    case Output::PcmFile:
        option("vo", "null");
        option("ao", "pcm");
        option("ao-pcm-file", platform::fileSystemPath(pcmFile).constData());
        break;
    case Output::Surface:
        option("vo", "libmpv");
        // No picture until the surface has its render context: opening the video without one
        // would fail the whole file.
        option("vid", "no");
        if (decoding_ == HardwareDecoding::AutoSafe) {
            // Only decoders libmpv knows to work well; a machine without one (or a file no
            // hardware decoder takes) decodes in software without a word.
            option("hwdec", "auto-safe");
        } else {
            option("hwdec", "no");
            option("gpu-hwdec-interop", "no");  // no hardware decoding: nothing to probe
        }
        break;
    }
    // A core that fails to start is destroyed here and the handle cleared, which leaves the player
    // in the same inert state as a failed mpv_create().
    if (mpv_initialize(handle_) < 0) {
        error_ = QStringLiteral("libmpv could not be initialised");
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        return;
    }
    // libmpv sends a first change event for each observed property after this call, so idleActive_
    // and eofReached_ get real values without waiting for a change. The ids come back as
    // reply_userdata in handleEvent().
    mpv_observe_property(handle_, kIdleActive, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(handle_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_set_wakeup_callback(handle_, &onWakeup, this);
}

MpvPlayer::~MpvPlayer()
{
    if (handle_) {
        mpv_set_wakeup_callback(handle_, nullptr, nullptr);
        // Ends the core as well as this client, and returns only once libmpv has shut down.
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
    }
}

// Sends a command as separate arguments; libmpv needs the list closed by a null pointer. True
// means the command was accepted, not that its effect is finished: a seek is over only at
// playback-restart. The caller must have checked handle_.
bool MpvPlayer::command(std::initializer_list<const char*> args)
{
    std::vector<const char*> list(args);
    list.push_back(nullptr);
    return mpv_command(handle_, list.data()) >= 0;
}

// libmpv's flag format is an int, not a bool, hence the copy. As with command(), handle_ must not
// be null.
void MpvPlayer::setFlag(const char* name, bool value)
{
    int flag = value ? 1 : 0;
    mpv_set_property(handle_, name, MPV_FORMAT_FLAG, &flag);
}

QByteArray MpvPlayer::currentPath() const
{
    // The file's own bytes: a name copied from a Windows disk may be no UTF-8.
    return platform::fileSystemPath(absoluteMediaFile());
}

QString MpvPlayer::absoluteMediaFile() const
{
    // A relative path is made absolute: to libmpv "-" is the standard input and "name:..."
    // may read as a protocol.
    return QFileInfo(mediaFile_).isRelative() ? QDir::current().absoluteFilePath(mediaFile_) : mediaFile_;
}

// Opens mediaFile_ in place of the current file. The caller checks handle_ and the path, sets
// "pause" beforehand, and keeps stopped_, paused_ and atStart_ itself, since a load can begin a
// stopped or a playing file.
void MpvPlayer::loadCurrent(double startSeconds)
{
    const QByteArray path = currentPath();
    // Three decimals give millisecond precision: 12.5 becomes "12.500" and 0 becomes "0.000".
    MpvLoadCommand::Options options{{"start", QByteArray::number(startSeconds, 'f', 3)}};
    level_ = levelLookup_ ? levelLookup_(absoluteMediaFile()) : AudioLevel{};
    if (const QByteArray filter = gainFilter(level_.gain); !filter.isEmpty())
        options.push_back({"af", filter});
    else
        level_.gain = 0;
    if (level_.track > 0)
        options.push_back({"aid", QByteArray::number(level_.track)});
    if (lyricsLookup_) {
        lyrics_ = lyricsLookup_(absoluteMediaFile());
        // Only a song shows subtitles: never the advertisement or the waiting music.
        options.push_back({"sid", lyrics_.song ? QByteArrayLiteral("auto") : QByteArrayLiteral("no")});
    } else {
        lyrics_ = FileLyrics{};
    }
    // The path goes as an argument of its own: no shell, no option parsing.
    const MpvLoadCommand load(path, "replace", std::move(options));
    mpv_node result{};
    // What was known of the previous file is dropped before the command goes out. The events of
    // the new file are read only in a later drain, so setting loadPending_ after the command is
    // still in time.
    loadFailed_ = false;
    begun_ = false;
    eofReached_ = false;
    seekPending_ = false;
    hasPicture_ = true;
    audioCard_ = nextCard_;
    currentEntry_ = -1;
    // On refusal the file name and path are copied into the queued call, so the report names this
    // file even if another one is set before it runs.
    if (mpv_command_node(handle_, const_cast<mpv_node*>(&load.node()), &result) < 0) {
        loadPending_ = false;
        loadFailed_ = true;
        // Reported from the event loop, as a failure libmpv reports itself would be.
        QMetaObject::invokeMethod(
            this, [this, file = mediaFile_, path] { reportFailure(file, failureReason(path, MPV_ERROR_LOADING_FAILED)); },
            Qt::QueuedConnection);
        return;
    }
    loadPending_ = true;
    // The reply names the playlist entry of the new file. handleEvent() compares later events with
    // it to tell this file from the one it replaced; without an id, currentEntry_ stays -1 and
    // loadPending_ decides instead.
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (std::strcmp(result.u.list->keys[i], "playlist_entry_id") == 0 &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                currentEntry_ = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
}

void MpvPlayer::setMediaFile(const QString& path)
{
    mediaFile_ = path;
    stopped_ = true;
    paused_ = false;
    atStart_ = true;
    if (!handle_)
        return;
    // Paused before the load, so the new file stops on its first frame instead of starting to
    // play.
    setFlag("pause", true);
    if (path.isEmpty()) {
        command({"stop"});
        loadPending_ = false;
        loadFailed_ = false;
        begun_ = false;
        seekPending_ = false;
        hasPicture_ = true;
        // With no entry id and no pending load, the end-file event of the file just stopped
        // matches nothing in handleEvent() and is ignored.
        currentEntry_ = -1;
    } else {
        loadCurrent(0);
    }
    Q_EMIT stateChanged();
}

QString MpvPlayer::mediaFile() const { return mediaFile_; }

bool MpvPlayer::fileBegun() const { return handle_ && begun_ && !loadFailed_ && !mediaFile_.isEmpty(); }

// idleActive_ alone is not enough: right after loadfile it can still describe the time before the
// load, so a pending load counts as not open.
bool MpvPlayer::isOpen() const { return !loadPending_ && !loadFailed_ && !idleActive_; }

void MpvPlayer::play()
{
    if (!handle_ || mediaFile_.isEmpty())
        return;
    if (loadFailed_ || (!loadPending_ && idleActive_)) {
        // Nothing is open (the file was missing or broken): try it again from the beginning.
        setFlag("pause", false);
        loadCurrent(0);
        stopped_ = false;
        paused_ = false;
        atStart_ = false;
        Q_EMIT stateChanged();
        return;
    }
    // Right after a load or a seek, eofReached_ may still belong to the earlier playback, so it
    // counts only when neither is pending.
    const bool ended = !loadPending_ && !seekPending_ && eofReached_;
    if (stopped_ || ended) {
        // After setMediaFile() or stop() the file is at its beginning or on its way there, so no
        // seek is sent. A file that ran to its natural end has atStart_ false and needs one.
        if (!atStart_ && !loadPending_) {
            seekPending_ = command({"seek", "0", "absolute+exact"});
        }
        setFlag("pause", false);
        stopped_ = false;
        paused_ = false;
        atStart_ = false;
    } else if (paused_) {
        setFlag("pause", false);
        paused_ = false;
    } else {
        return;
    }
    Q_EMIT stateChanged();
}

void MpvPlayer::playFrom(double seconds)
{
    if (!handle_ || mediaFile_.isEmpty())
        return;
    setFlag("pause", false);
    // A position that is not finite, or is negative, starts at the beginning: -5 and NaN both give
    // 0.
    loadCurrent(std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0);
    stopped_ = false;
    paused_ = false;
    // Even when started at 0 the file counts as moved on, so a later stop() seeks back.
    atStart_ = false;
    Q_EMIT stateChanged();
}

void MpvPlayer::stop()
{
    if (!handle_)
        return;
    setFlag("pause", true);
    // A file still opening has nothing to seek in. While the seek runs, seekPending_ keeps an old
    // eof-reached from being believed if play() follows at once.
    if (!atStart_ && isOpen()) {
        seekPending_ = command({"seek", "0", "absolute+exact"});
    }
    atStart_ = true;
    stopped_ = true;
    paused_ = false;
    Q_EMIT stateChanged();
}

void MpvPlayer::pause()
{
    // A file that is still opening already reads as Playing once play() was called, so it can be
    // paused before its first frame.
    if (!handle_ || playState() != PlayState::Playing)
        return;
    setFlag("pause", true);
    paused_ = true;
    Q_EMIT stateChanged();
}

PlayState MpvPlayer::playState() const
{
    if (!handle_ || stopped_ || loadFailed_ || mediaFile_.isEmpty())
        return PlayState::Stopped;
    if (!loadPending_ && idleActive_)
        return PlayState::Stopped;
    // This comes before the paused_ test: a file that stands at its end reads Stopped even if it
    // was paused there.
    if (!loadPending_ && !seekPending_ && eofReached_)
        return PlayState::Stopped;
    return paused_ ? PlayState::Paused : PlayState::Playing;
}

int MpvPlayer::volume() const { return volume_; }

void MpvPlayer::setVolume(double value)
{
    // NaN would pass through std::clamp unchanged and has no meaningful rounding, so the old
    // volume stays.
    if (std::isnan(value))
        return;
    const double clamped = std::clamp(value, 0.0, 100.0);
    // Only the reported value is rounded: for 33.6 volume() gives 34 while libmpv gets 33.6, and
    // 150 becomes 100 for both.
    volume_ = static_cast<int>(std::lround(clamped));
    if (handle_) {
        double v = clamped;
        mpv_set_property(handle_, "volume", MPV_FORMAT_DOUBLE, &v);
    }
}

bool MpvPlayer::isVisible() const { return visible_; }

void MpvPlayer::setVisible(bool visible)
{
    visible_ = visible;
    if (visibilityHandler_)
        visibilityHandler_(visible);
}

void MpvPlayer::setFailureHandler(FailureHandler handler) { failureHandler_ = std::move(handler); }

void MpvPlayer::reportFailure(const QString& path, PlaybackFailure reason)
{
    if (failureHandler_)
        failureHandler_(path, reason);
}

// The file itself is examined before libmpv's code is used, because it gives the more exact
// reason: a file of 0 bytes is Empty whatever error libmpv had for it. Only a regular look at the
// path that finds nothing wrong leads to the switch below.
PlaybackFailure MpvPlayer::failureReason(const QByteArray& path, int mpvError)
{
    struct stat st {};
    // Only a refused permission on the way to the file counts as Unreadable here; other stat
    // errors read as Missing.
    if (::stat(path.constData(), &st) != 0)
        return errno == EACCES ? PlaybackFailure::Unreadable : PlaybackFailure::Missing;
    if (S_ISDIR(st.st_mode))
        return PlaybackFailure::NotMedia;
    if (S_ISREG(st.st_mode) && st.st_size == 0)
        return PlaybackFailure::Empty;
    // Opening is the real test of read permission. O_NONBLOCK keeps the call from waiting on a
    // named pipe that has no writer.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return PlaybackFailure::Unreadable;
    ::close(fd);
    switch (mpvError) {
    case MPV_ERROR_UNKNOWN_FORMAT:
    case MPV_ERROR_NOTHING_TO_PLAY: return PlaybackFailure::NotMedia;
    default: return PlaybackFailure::Broken;
    }
}

void MpvPlayer::setVisibilityHandler(std::function<void(bool)> handler)
{
    visibilityHandler_ = std::move(handler);
}

void MpvPlayer::setLevelLookup(std::function<AudioLevel(const QString& path)> lookup)
{
    levelLookup_ = std::move(lookup);
}

// Stores a wrapper in levelLookup_, the same slot setLevelLookup() fills, so the later of the two
// calls wins. The wrapper leaves track at 0, and an empty lookup is not wrapped, since the wrapper
// would then call nothing.
void MpvPlayer::setGainLookup(std::function<double(const QString& path)> lookup)
{
    if (!lookup) {
        levelLookup_ = {};
        return;
    }
    levelLookup_ = [lookup = std::move(lookup)](const QString& path) {
        AudioLevel level;
        level.gain = lookup(path);
        return level;
    };
}

void MpvPlayer::setAudioLayout(AudioLayout layout)
{
    // Kept even without a handle, so audioLayout() returns the last layout asked for.
    layout_ = layout;
    if (handle_)
        mpv_set_property_string(handle_, "audio-channels", audioLayoutName(layout));
}

QByteArray MpvPlayer::gainFilter(double gainDb)
{
    // Gains beyond what any measured file needs are a fault of the caller: none is applied.
    if (!std::isfinite(gainDb) || std::fabs(gainDb) < 0.005 || std::fabs(gainDb) > 60)
        return {};
    // Two decimals are written, so -3.456 gives "lavfi=[volume=-3.46dB]". That is also why gains
    // under 0.005 dB are dropped above: they would come out as 0.00.
    return QByteArrayLiteral("lavfi=[volume=") + QByteArray::number(gainDb, 'f', 2) + QByteArrayLiteral("dB]");
}

void MpvPlayer::setLyricsLookup(std::function<FileLyrics(const QString& path)> lookup)
{
    lyricsLookup_ = std::move(lookup);
}

void MpvPlayer::setLyricsShown(bool shown)
{
    lyricsShown_ = shown;
    if (handle_)
        setFlag("sub-visibility", shown);
}

void MpvPlayer::setLyricsFont(const QString& family)
{
    if (handle_)
        mpv_set_property_string(handle_, "sub-font", family.toUtf8().constData());
}

QString MpvPlayer::lyricsText() const
{
    if (!handle_ || !lyricsShown_)
        return {};
    char* text = mpv_get_property_string(handle_, "sub-text");
    if (!text)
        return {};
    const QString result = QString::fromUtf8(text);
    // libmpv allocated the string, so it must go back through mpv_free(), after QString has made
    // its copy.
    mpv_free(text);
    return result;
}

// Runs from handleEvent() once the file is open, as tracks can be added and listed only then. It
// tries the lyrics file, then the track libmpv chose, then the first subtitle track; a lyrics file
// that cannot be added falls through to the tracks inside the file.
void MpvPlayer::selectLyrics()
{
    if (!lyrics_.song)
        return;
    if (!lyrics_.file.isEmpty()) {
        // The path as an argument of its own, by its bytes; "select" shows it at once.
        const QByteArray path = platform::fileSystemPath(lyrics_.file);
        if (command({"sub-add", path.constData(), "select"}))
            return;
    }
    int64_t selected = 0;
    if (mpv_get_property(handle_, "current-tracks/sub/id", MPV_FORMAT_INT64, &selected) >= 0 && selected > 0)
        return;  // the file's default subtitle track
    int64_t count = 0;
    if (mpv_get_property(handle_, "track-list/count", MPV_FORMAT_INT64, &count) < 0)
        return;
    // Walks the track list in libmpv's order and stops at the first subtitle track. The index i is
    // the place in the list, while "sid" wants the track's own id, so the id is read separately.
    for (int64_t i = 0; i < count; ++i) {
        const QByteArray prefix = "track-list/" + QByteArray::number(i) + '/';
        char* type = mpv_get_property_string(handle_, (prefix + "type").constData());
        const bool sub = type && std::strcmp(type, "sub") == 0;
        mpv_free(type);
        int64_t id = 0;
        if (sub && mpv_get_property(handle_, (prefix + "id").constData(), MPV_FORMAT_INT64, &id) >= 0) {
            mpv_set_property(handle_, "sid", MPV_FORMAT_INT64, &id);
            return;
        }
    }
}

double MpvPlayer::position() const
{
    // While a new file opens, time-pos could still belong to the old one, so 0 is given until
    // isOpen().
    if (!handle_ || !isOpen())
        return 0;
    double seconds = 0;
    if (mpv_get_property(handle_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0;
    return seconds;
}

double MpvPlayer::statedLength() const
{
    if (!handle_ || !isOpen())
        return 0;
    double seconds = 0;
    if (mpv_get_property(handle_, "duration", MPV_FORMAT_DOUBLE, &seconds) < 0 || !std::isfinite(seconds))
        return 0;
    return std::max(0.0, seconds);
}

// Held in nextCard_ until loadCurrent() copies it to audioCard_, so the card of the open file does
// not change under it.
void MpvPlayer::setAudioCard(const QString& text) { nextCard_ = text; }

bool MpvPlayer::openFileHasVideo() const
{
    mpv_node list{};
    // Not known: the picture stays as it was.
    if (mpv_get_property(handle_, "track-list", MPV_FORMAT_NODE, &list) < 0)
        return true;
    bool video = false;
    if (list.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < list.u.list->num && !video; ++i) {
            const mpv_node& track = list.u.list->values[i];
            if (track.format != MPV_FORMAT_NODE_MAP)
                continue;
            // The keys of a track map may come in any order, so both facts are collected first and
            // judged after the inner loop.
            bool isVideo = false;
            bool cover = false;
            for (int k = 0; k < track.u.list->num; ++k) {
                const char* key = track.u.list->keys[k];
                const mpv_node& value = track.u.list->values[k];
                if (std::strcmp(key, "type") == 0 && value.format == MPV_FORMAT_STRING)
                    isVideo = std::strcmp(value.u.string, "video") == 0;
                else if (std::strcmp(key, "albumart") == 0 && value.format == MPV_FORMAT_FLAG)
                    cover = value.u.flag != 0;
            }
            // A cover picture is never shown (audio-display=no).
            video = isVideo && !cover;
        }
    } else {
        // A list in an unexpected shape is treated like an unreadable one: the file is taken to
        // have a picture.
        video = true;
    }
    // Frees the strings and nested lists libmpv allocated; nothing taken from the list may be used
    // after this.
    mpv_free_node_contents(&list);
    return video;
}

void MpvPlayer::renderContextAttached()
{
    if (!handle_)
        return;
    // Until now the files were opened without their picture; libmpv picks the video track of
    // the open file as soon as it is allowed to.
    mpv_set_property_string(handle_, "vid", "auto");
    if (mediaFile_.isEmpty() || !loadFailed_)
        return;
    // The file failed for another reason: try it once more in the same state.
    const bool wasStopped = stopped_;
    const bool wasPaused = paused_;
    loadCurrent(0);
    stopped_ = wasStopped;
    paused_ = wasPaused;
}

void MpvPlayer::useBilinearScaling()
{
    if (!handle_)
        return;
    // libmpv has separate filters for enlarging, shrinking and the colour planes, so each one has
    // to be switched.
    for (const char* name : {"scale", "dscale", "cscale"})
        mpv_set_property_string(handle_, name, "bilinear");
}

void MpvPlayer::renderContextDetached()
{
    if (handle_)
        mpv_set_property_string(handle_, "vid", "no");
}

void MpvPlayer::drainEvents()
{
    if (!handle_)
        return;
    bool changed = false;
    // One wakeup can stand for several events, so the queue is read until it is empty. The timeout
    // of 0 makes mpv_wait_event() return at once, and each event is handled before the next call
    // because its data is valid only until then.
    for (;;) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        changed |= handleEvent(*event);
    }
    // Emitted once for the whole drain, when the flags already reflect the last event read.
    if (changed)
        Q_EMIT stateChanged();
    if (endFailed_) {
        // After the drain: the handler may give the player its next file.
        endFailed_ = false;
        reportFailure(mediaFile_, failureReason(currentPath(), endError_));
    }
}

// Returns true when playState() may read differently now; drainEvents() gathers these results into
// one stateChanged().
bool MpvPlayer::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto& property = *static_cast<mpv_event_property*>(event.data);
        const bool value = flagValue(property);
        if (event.reply_userdata == kIdleActive) {
            idleActive_ = value;
            return true;
        }
        if (event.reply_userdata == kEofReached) {
            eofReached_ = value;
            return true;
        }
        return event.reply_userdata == kPause;
    }
    case MPV_EVENT_START_FILE: {
        const auto& start = *static_cast<mpv_event_start_file*>(event.data);
        // file-loaded carries no entry id of its own, so the id from start-file is kept to tell
        // which file it belongs to.
        startedEntry_ = start.playlist_entry_id;
        return false;
    }
    case MPV_EVENT_FILE_LOADED:
        // If entry 1 is replaced by entry 2 before the drain, a file-loaded for entry 1 is still
        // in the queue; startedEntry_ is 1 and currentEntry_ is 2, so it does not end the pending
        // load.
        if (loadPending_ && (currentEntry_ < 0 || startedEntry_ == currentEntry_)) {
            loadPending_ = false;
            hasPicture_ = openFileHasVideo();
            selectLyrics();
            return true;
        }
        return false;
    case MPV_EVENT_END_FILE: {
        const auto& end = *static_cast<mpv_event_end_file*>(event.data);
        // Replacing a file also ends the old one. Its end-file names the old entry and must not
        // clear the flags of the new load.
        const bool current = currentEntry_ < 0 ? loadPending_ : end.playlist_entry_id == currentEntry_;
        if (!current)
            return false;
        loadPending_ = false;
        seekPending_ = false;
        if (end.reason == MPV_END_FILE_REASON_ERROR) {
            loadFailed_ = true;
            // Only noted here: drainEvents() calls the failure handler after the queue is empty.
            endFailed_ = true;
            endError_ = end.error;
        }
        return true;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        // While a load is pending, this restart belongs to the earlier file and says nothing about
        // the new one, so begun_ and seekPending_ are left alone.
        if (!loadPending_) {
            seekPending_ = false;
            begun_ = !loadFailed_;
        }
        Q_EMIT frameReady();
        return true;
    default:
        return false;
    }
}

}  // namespace vemo::player
