/*
 * Decodes the audio tracks of a media file in a single pass and measures the loudness and true
 * peak of each as mixed to the chosen speakers. measureMediaFile opens the file, gives each audio
 * stream a TrackMeter and hands packets to its decoder; the decoded frames go through the Meter's
 * resampler into libebur128. At the end the decoders are drained before the resamplers, because
 * draining a decoder can still yield frames to convert. A failure on the track that plays fails
 * the whole file, while one on another track only leaves that track unmeasured.
 */
#include "analysis/MediaMeasure.h"

#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <ebur128.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace vemo::analysis {

namespace {

// FFmpeg's and libebur128's release functions take the address of a pointer and null it.
// unique_ptr passes the pointer by value, so the parameter serves as the variable to be nulled,
// here and in the deleters below.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct LoudnessFreer {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};

Measurement failed(QString reason)
{
    Measurement m;
    m.outcome = Measurement::Outcome::Failed;
    m.reason = std::move(reason);
    return m;
}

QString errorText(int code)
{
    char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

// Feeds decoded frames, mixed to the output speakers as interleaved float, into the loudness meter.
class Meter {
public:
    explicit Meter(AudioLayout layout)
    {
        // 5.1 as FL FR FC LFE SL SR: the order of libebur128's default channel map.
        av_channel_layout_from_mask(&out_, layout == AudioLayout::Surround51 ? AV_CH_LAYOUT_5POINT1 : AV_CH_LAYOUT_STEREO);
    }
    // The channel layouts are released by hand in the destructor, so a copy could release them
    // twice. This also rules out moving, which is why TrackMeter holds its Meter through a
    // unique_ptr.
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;

    // Made at the first frame: the output keeps the track's rate.
    bool start(const AVFrame& frame)
    {
        rate_ = frame.sample_rate;
        if (rate_ <= 0)
            return false;
        // Channels and rate of the meter are fixed here for the whole track. The true-peak mode
        // has to be asked for now, or ebur128_true_peak would fail later.
        state_.reset(ebur128_init(unsigned(out_.nb_channels), unsigned(rate_), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
        return state_ != nullptr && configure(frame);
    }

    bool add(const AVFrame& frame)
    {
        // A stream may change format, rate or channels partway; the converter is then rebuilt
        // while the meter carries on. The first frame does not get here, as start() has just
        // configured for it.
        if (frame.format != inFormat_ || frame.sample_rate != inRate_ ||
            av_channel_layout_compare(&frame.ch_layout, &inLayout_) != 0) {
            if (!configure(frame))
                return false;
        }
        // An upper bound, counting what the resampler still holds, in samples per channel. The
        // output is interleaved, so room for 1024 samples takes 2048 floats in stereo and 6144 in
        // 5.1.
        const int room = swr_get_out_samples(swr_.get(), frame.nb_samples);
        if (room < 0)
            return false;
        buffer_.resize(size_t(room) * size_t(out_.nb_channels));
        uint8_t* out = reinterpret_cast<uint8_t*>(buffer_.data());
        const int got = swr_convert(swr_.get(), &out, room, const_cast<const uint8_t**>(frame.extended_data),
                                    frame.nb_samples);
        if (got < 0)
            return false;
        samples_ += got;
        return ebur128_add_frames_float(state_.get(), buffer_.data(), size_t(got)) == EBUR128_SUCCESS;
    }

    // The samples still held by the resampler.
    void finish()
    {
        // configure() calls this before the first converter exists.
        if (!swr_)
            return;
        for (;;) {
            const int room = 4096;
            buffer_.resize(size_t(room) * size_t(out_.nb_channels));
            uint8_t* out = reinterpret_cast<uint8_t*>(buffer_.data());
            // Null input asks the resampler for its remaining samples. They may not fit into one
            // block, so the loop runs until nothing more comes out.
            const int got = swr_convert(swr_.get(), &out, room, nullptr, 0);
            if (got <= 0)
                return;
            samples_ += got;
            ebur128_add_frames_float(state_.get(), buffer_.data(), size_t(got));
        }
    }

    bool started() const { return state_ != nullptr; }
    qint64 samples() const { return samples_; }
    int rate() const { return rate_; }

    double loudness() const
    {
        // Digital silence gives minus infinity as well. Measurement::hasLoudness is then false and
        // the file gets no gain.
        double value = -HUGE_VAL;
        if (ebur128_loudness_global(state_.get(), &value) != EBUR128_SUCCESS)
            return -HUGE_VAL;
        return value;
    }

    double truePeak() const
    {
        double peak = 0;
        for (unsigned c = 0; c < unsigned(out_.nb_channels); ++c) {
            double channel = 0;
            if (ebur128_true_peak(state_.get(), c, &channel) == EBUR128_SUCCESS)
                peak = std::max(peak, channel);
        }
        // The peak is linear, with 1.0 as full scale: 0.5 becomes about -6.02 dBTP. Silence skips
        // the logarithm of zero.
        return peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
    }

    ~Meter()
    {
        av_channel_layout_uninit(&out_);
        av_channel_layout_uninit(&inLayout_);
    }

private:
    bool configure(const AVFrame& frame)
    {
        av_channel_layout_uninit(&inLayout_);
        // Keeps the layout exactly as the frame states it, even when unspecified. Storing the
        // default chosen below instead would make add() see a change at every such frame and
        // rebuild the converter each time.
        av_channel_layout_copy(&inLayout_, &frame.ch_layout);
        inFormat_ = frame.format;
        inRate_ = frame.sample_rate;
        AVChannelLayout in{};
        // Only a channel count is known here, so the usual layout for that count is assumed: 2
        // becomes stereo, and 0 is treated as mono.
        if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame.ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(frame.ch_layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &frame.ch_layout);
        SwrContext* swr = nullptr;
        // The output rate is rate_, not the frame's. If a track starts at 48000 Hz and goes on at
        // 44100 Hz, the later part is resampled to 48000, the rate the meter was created with.
        const int made = swr_alloc_set_opts2(&swr, &out_, AV_SAMPLE_FMT_FLT, rate_, &in, AVSampleFormat(frame.format),
                                             frame.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || !swr)
            return false;
        // As libmpv mixes when the output's speakers are pinned and its downmix is not
        // normalised (audio-normalize-downmix=no, its default): the default matrix as it stands.
        av_opt_set_double(swr, "rematrix_maxval", 1000, 0);
        // Mixed in float whatever the decoder gives: an integer mix would add its own rounding
        // to what the true-peak meter reads.
        av_opt_set_sample_fmt(swr, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
        finish();  // what the previous converter still held
        // Must follow finish(), which reads from the old converter that this call frees. The
        // options above had to be set before swr_init, which builds the mixing matrix from them.
        swr_.reset(swr);
        return swr_init(swr) >= 0;
    }

    AVChannelLayout out_{};
    AVChannelLayout inLayout_{};
    int inFormat_ = -1;
    int inRate_ = 0;
    int rate_ = 0;
    qint64 samples_ = 0;
    std::unique_ptr<SwrContext, SwrFreer> swr_;
    std::unique_ptr<ebur128_state, LoudnessFreer> state_;
    std::vector<float> buffer_;
};

// One audio track of the file: its decoder and meter.
struct TrackMeter {
    int stream = -1;
    std::unique_ptr<AVCodecContext, CodecFreer> decoder;
    std::unique_ptr<Meter> meter;
    bool broken = false;  // no decoder, or its audio could not be converted

    // Takes out every frame the decoder has ready, which may be none or several per packet, and
    // stops when it wants more input, is drained or fails. After a conversion error the remaining
    // frames are still taken out but no longer measured.
    void receive(AVFrame* frame)
    {
        for (;;) {
            if (avcodec_receive_frame(decoder.get(), frame) < 0)
                return;
            if (!broken && ((!meter->started() && !meter->start(*frame)) || !meter->add(*frame)))
                broken = true;
            av_frame_unref(frame);
        }
    }
};

}  // namespace

Measurement measureMediaFile(const QByteArray& path, const std::atomic_bool* cancel, AudioLayout layout)
{
    // What goes wrong is recorded with the file; FFmpeg's own messages would only clutter the
    // terminal's progress line.
    static const bool quiet = [] {
        // The level is global to the process. The static initialiser runs once, even when several
        // threads enter together.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    AVFormatContext* rawFormat = nullptr;
    if (const int opened = avformat_open_input(&rawFormat, path.constData(), nullptr, nullptr); opened < 0)
        return failed(QStringLiteral("開けません（%1）").arg(errorText(opened)));
    // Ownership starts only after a successful open; on failure avformat_open_input leaves nothing
    // to close.
    std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
    if (const int found = avformat_find_stream_info(format.get(), nullptr); found < 0)
        return failed(QStringLiteral("形式を読み取れません（%1）").arg(errorText(found)));

    Measurement m;
    // The container's duration counts in units of AV_TIME_BASE, a millionth of a second: 90500000
    // becomes 90.5 s.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        m.duration = double(format->duration) / AV_TIME_BASE;

    // The audio streams in the order of the file: libmpv numbers its audio tracks the same way.
    std::vector<TrackMeter> tracks;
    int playing = -1;  // index into tracks
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* s = format->streams[i];
        if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            s->discard = AVDISCARD_ALL;
            continue;
        }
        TrackMeter t;
        t.stream = int(i);
        t.meter = std::make_unique<Meter>(layout);
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        t.decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!t.decoder || avcodec_parameters_to_context(t.decoder.get(), s->codecpar) < 0) {
            t.broken = true;
        } else {
            t.decoder->thread_count = 1;  // the files are measured side by side instead
            if (avcodec_open2(t.decoder.get(), codec, nullptr) < 0)
                t.broken = true;
        }
        if (t.broken)
            s->discard = AVDISCARD_ALL;
        // Chosen whether or not the track has a decoder. A default track that cannot be decoded
        // thus fails the file below, instead of another track's figures standing in for it.
        if (playing < 0 && (s->disposition & AV_DISPOSITION_DEFAULT))
            playing = int(tracks.size());
        // Broken tracks are kept as well, so that the index plus 1 remains the player's track
        // number.
        tracks.push_back(std::move(t));
    }
    if (tracks.empty()) {
        if (m.duration <= 0)
            return failed(QStringLiteral("音声も長さもありません"));
        m.outcome = Measurement::Outcome::NoAudio;
        return m;
    }
    if (playing < 0)
        playing = 0;
    if (tracks[size_t(playing)].broken)
        return failed(QStringLiteral("音声のデコーダがありません"));

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    // Maps a stream index to an index into tracks, with -1 for other streams. Video, audio,
    // subtitles, audio gives -1, 0, -1, 1.
    std::vector<int> byStream(format->nb_streams, -1);
    for (size_t t = 0; t < tracks.size(); ++t)
        byStream[size_t(tracks[t].stream)] = int(t);
    for (;;) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            m.outcome = Measurement::Outcome::Cancelled;
            return m;
        }
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0)
            break;  // the end, or a file cut short: what was read counts
        const int t = packet->stream_index >= 0 && packet->stream_index < int(byStream.size())
                          ? byStream[size_t(packet->stream_index)]
                          : -1;
        if (t >= 0 && !tracks[size_t(t)].broken) {
            TrackMeter& track = tracks[size_t(t)];
            // A damaged packet is skipped, as a player would.
            if (avcodec_send_packet(track.decoder.get(), packet.get()) >= 0)
                track.receive(frame.get());
            if (track.broken) {
                // From here on the decoder is null; the checks of broken before each use keep it
                // from being touched again.
                track.decoder.reset();
                format->streams[track.stream]->discard = AVDISCARD_ALL;
            }
        }
        av_packet_unref(packet.get());
        if (tracks[size_t(playing)].broken)
            return failed(QStringLiteral("音声を変換できません"));
    }
    for (TrackMeter& track : tracks) {
        if (track.broken)
            continue;
        // A null packet switches the decoder to draining, which releases the frames it held back
        // for its delay. Without it the end of the track would be missing from the figures.
        avcodec_send_packet(track.decoder.get(), nullptr);
        track.receive(frame.get());
        if (!track.broken && track.meter->started())
            track.meter->finish();
    }
    const TrackMeter& main = tracks[size_t(playing)];
    if (main.broken)
        return failed(QStringLiteral("音声を変換できません"));
    if (!main.meter->started() || main.meter->samples() == 0)
        return failed(QStringLiteral("音声をデコードできません"));

    // Never empty for a new measurement as long as the name is not: levelOf takes an empty layout
    // for an entry of the first version.
    m.layout = player::audioLayoutName(layout);
    m.track = playing + 1;
    for (const TrackMeter& track : tracks) {
        TrackLoudness l;
        if (!track.broken && track.meter->started() && track.meter->samples() > 0) {
            l.measured = true;
            l.loudness = track.meter->loudness();
            l.truePeak = track.meter->truePeak();
        }
        m.tracks.push_back(l);
    }
    // Samples are counted per channel at the meter's rate, so 480000 at 48000 Hz make 10 s.
    if (m.duration <= 0)
        m.duration = double(main.meter->samples()) / main.meter->rate();
    m.loudness = m.tracks[size_t(playing)].loudness;
    m.truePeak = m.tracks[size_t(playing)].truePeak;
    m.outcome = Measurement::Outcome::Measured;
    return m;
}

}  // namespace vemo::analysis
