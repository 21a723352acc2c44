/*
 * Synthesises short clips with FFmpeg, computing each pixel and sound sample from the clip's
 * settings so that a test can predict what a decoder should return. Pictures are drawn in RGB,
 * converted to YUV and encoded one at a time, each followed by enough tone to cover its duration.
 * The writer sends the packets of both encoders into one file and passes the first failure back
 * through the caller's error string. A second entry point also writes a JSON description next to
 * the clip.
 */
#include "TestClip.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace corvalis_test {
namespace {

constexpr int kToneRate = 44100;

struct Yuv {
    std::uint8_t y, u, v;
};

// BT.601 limited range, what a decoder assumes of a clip that says nothing of its colours.
Yuv toYuv(Rgb c) {
    const double r = c.r, g = c.g, b = c.b;
    const auto clamp = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
    };
    // White gives 16 + 219 = 235 for luma and black gives 16; the chroma weights sum to zero, so
    // any grey lands on 128.
    return {clamp(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
            clamp(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
            clamp(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

// The detailed pattern depends on x + 4 * frame, so it slides left four pixels a frame; the casts
// wrap red and green to eight bits. A plain clip needs only the frame's colour and the white
// quarter.
Rgb pixelAt(const ClipSpec& spec, int frame, int x, int y) {
    if (spec.detailed) {
        const int moving = x + frame * 4;
        return {static_cast<std::uint8_t>(moving ^ y), static_cast<std::uint8_t>((moving * y) >> 6),
                static_cast<std::uint8_t>(y * 255 / spec.height)};
    }
    return x < spec.width / 2 && y < spec.height / 2 ? Rgb{255, 255, 255} : clipColour(frame);
}

// Writes 4:2:0 planes: luma for each pixel, chroma once per 2x2 block, taken from the block's top
// left pixel. Rows are addressed through linesize because FFmpeg may pad them beyond the width.
void fillPicture(AVFrame& picture, const ClipSpec& spec, int frame) {
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const Yuv c = toYuv(pixelAt(spec, frame, x, y));
            picture.data[0][y * picture.linesize[0] + x] = c.y;
            if (x % 2 == 0 && y % 2 == 0) {
                picture.data[1][(y / 2) * picture.linesize[1] + x / 2] = c.u;
                picture.data[2][(y / 2) * picture.linesize[2] + x / 2] = c.v;
            }
        }
    }
}

// FFmpeg's free functions take the address of the pointer and null it, here only the local copy.
struct Deleters {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// One encoder feeding one stream of the file.
struct Track {
    std::unique_ptr<AVCodecContext, Deleters> codec;
    AVStream* stream = nullptr;
};

// Owns the container and the packet its tracks share. The calls go open, addTrack for each stream,
// start, encode until every track is flushed, then finish; the header written by start describes
// the streams, so they must all exist by then.
class Writer {
public:
    explicit Writer(std::string& error) : error_(error), packet_(av_packet_alloc()) {}
    ~Writer() {
        // The context is null if open failed, and its pb is null if start was never reached;
        // avio_closep accepts the latter.
        if (format_) {
            avio_closep(&format_->pb);
            avformat_free_context(format_);
        }
    }

    bool open(const std::filesystem::path& file) {
        if (avformat_alloc_output_context2(&format_, nullptr, "webm", file.c_str()) < 0) {
            return fail("no WebM muxer");
        }
        return true;
    }

    bool addTrack(Track& track, const char* encoder, const std::function<void(AVCodecContext&)>& setUp) {
        const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
        if (!codec) {
            return fail(std::string("no encoder ") + encoder);
        }
        track.codec.reset(avcodec_alloc_context3(codec));
        setUp(*track.codec);
        // Must be set before the encoder opens: it makes the encoder put its headers in extradata,
        // which the container stores once, instead of in the packets.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
            track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        if (avcodec_open2(track.codec.get(), codec, nullptr) < 0) {
            return fail(std::string("cannot open ") + encoder);
        }
        track.stream = avformat_new_stream(format_, nullptr);
        // Copied after opening, when the encoder has filled in its extradata and final parameters.
        avcodec_parameters_from_context(track.stream->codecpar, track.codec.get());
        // Only a hint: the muxer may choose another time base when the header is written, which is
        // why encode rescales every packet.
        track.stream->time_base = track.codec->time_base;
        return true;
    }

    bool start(const std::filesystem::path& file) {
        if (avio_open(&format_->pb, file.c_str(), AVIO_FLAG_WRITE) < 0 ||
            avformat_write_header(format_, nullptr) < 0) {
            return fail("cannot write " + file.string());
        }
        return true;
    }

    // FRAME null flushes the encoder.
    bool encode(Track& track, AVFrame* frame) {
        if (avcodec_send_frame(track.codec.get(), frame) < 0) {
            return fail("the encoder refused a frame");
        }
        // One frame may yield no packet or several, so the encoder is drained after each send.
        while (avcodec_receive_packet(track.codec.get(), packet_.get()) >= 0) {
            // With a stream time base of 1/1000, for example, frame 1 at 30 frames a second goes
            // from 1 to 33.
            av_packet_rescale_ts(packet_.get(), track.codec->time_base, track.stream->time_base);
            packet_->stream_index = track.stream->index;
            // The call takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if (av_interleaved_write_frame(format_, packet_.get()) < 0) {
                return fail("cannot write a packet");
            }
        }
        return true;
    }

    bool finish() { return av_write_trailer(format_) >= 0 || fail("cannot finish the file"); }

private:
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }

    std::string& error_;
    AVFormatContext* format_ = nullptr;
    std::unique_ptr<AVPacket, Deleters> packet_;
};

} // namespace

// The steps share no factor with their moduli, so red alone takes 180 frames to repeat. Frame 0 is
// (40, 200, 60), frame 1 is (93, 171, 77) and frame 4 is (72, 84, 128). For frames from 0 up no
// channel exceeds 219, which keeps the fill distinct from the white quarter.
Rgb clipColour(int frame) {
    return {static_cast<std::uint8_t>(40 + (frame * 53) % 180),
            static_cast<std::uint8_t>(200 - (frame * 29) % 160),
            static_cast<std::uint8_t>(60 + (frame * 17) % 120)};
}

bool writeTestClip(const std::filesystem::path& file, const ClipSpec& spec, std::string& error) {
    av_log_set_level(AV_LOG_ERROR); // the encoders' banners are noise in a test's output
    Writer writer(error);
    Track video;
    Track sound;
    const bool opened = writer.open(file) && writer.addTrack(video, "libvpx", [&](AVCodecContext& c) {
        c.width = spec.width;
        c.height = spec.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = AVRational{1, spec.frameRate};
        c.framerate = AVRational{spec.frameRate, 1};
        c.gop_size = 12;
        c.bit_rate = spec.detailed ? 4'000'000 : 2'000'000;
        if (!spec.detailed) {
            c.qmin = 0; // flat fields come back near exact, so a test can check pixels
            c.qmax = 8;
        }
        // Private options of libvpx that favour speed over compression; like the other settings
        // they take effect because addTrack runs this before opening the encoder.
        av_opt_set(c.priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c.priv_data, "cpu-used", 8, 0);
    });
    // Without a tone the sound track is never added and its codec stays null, which is what the
    // later code tests. The header is written last, once the streams are known.
    if (!opened ||
        (spec.toneHz > 0 && !writer.addTrack(sound, "libvorbis",
                                             [](AVCodecContext& c) {
                                                 c.sample_fmt = AV_SAMPLE_FMT_FLTP;
                                                 c.sample_rate = kToneRate;
                                                 c.time_base = AVRational{1, kToneRate};
                                                 const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
                                                 av_channel_layout_copy(&c.ch_layout, &stereo);
                                                 c.bit_rate = 96000;
                                             })) ||
        !writer.start(file)) {
        return false;
    }

    std::unique_ptr<AVFrame, Deleters> picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = spec.width;
    picture->height = spec.height;
    av_frame_get_buffer(picture.get(), 0);

    std::unique_ptr<AVFrame, Deleters> tone(av_frame_alloc());
    std::int64_t toneSamples = 0;
    if (sound.codec) {
        tone->format = AV_SAMPLE_FMT_FLTP;
        tone->sample_rate = kToneRate;
        av_channel_layout_copy(&tone->ch_layout, &sound.codec->ch_layout);
        // The opened encoder dictates its block size; zero means it accepts any, and then 1024 is
        // used.
        tone->nb_samples = sound.codec->frame_size > 0 ? sound.codec->frame_size : 1024;
        av_frame_get_buffer(tone.get(), 0);
    }
    const std::int64_t soundLength = static_cast<std::int64_t>(spec.frameCount) * kToneRate / spec.frameRate;

    for (int i = 0; i < spec.frameCount; ++i) {
        // The encoder may still hold a reference to the last picture; this gives the frame its own
        // buffer before it is overwritten. The tone frame needs the same.
        av_frame_make_writable(picture.get());
        fillPicture(*picture, spec, i);
        // The time base is one frame, so the timestamp is just the frame number.
        picture->pts = i;
        if (!writer.encode(video, picture.get())) {
            return false;
        }
        // The sound up to the end of this frame, so the file interleaves as a real one does.
        const std::int64_t until =
            std::min(soundLength, static_cast<std::int64_t>(i + 1) * kToneRate / spec.frameRate);
        // Only whole blocks are sent, so the sound may run ahead by less than one. At 30 frames a
        // second the first picture needs 1470 samples: blocks of 1024 would give 2048, and the
        // second picture, needing 2940, would then add just one more.
        while (sound.codec && toneSamples < until) {
            av_frame_make_writable(tone.get());
            for (int s = 0; s < tone->nb_samples; ++s) {
                // Time comes from the running sample count, so the sine continues without a jump
                // between blocks.
                const double t = static_cast<double>(toneSamples + s) / kToneRate;
                const auto value = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * spec.toneHz * t));
                // The format is planar, one array per channel; both get the same value.
                reinterpret_cast<float*>(tone->data[0])[s] = value;
                reinterpret_cast<float*>(tone->data[1])[s] = value;
            }
            tone->pts = toneSamples;
            toneSamples += tone->nb_samples;
            if (!writer.encode(sound, tone.get())) {
                return false;
            }
        }
    }
    // A null frame makes each encoder release what it still holds, and those packets must be
    // written before the trailer.
    return writer.encode(video, nullptr) && (!sound.codec || writer.encode(sound, nullptr)) &&
           writer.finish();
}

std::string writeTestClipAsset(const std::filesystem::path& folder, const std::string& name,
                               const ClipSpec& spec, std::string& error) {
    const std::filesystem::path videos = folder / "videos";
    std::filesystem::create_directories(videos);
    // The description is written only after the clip succeeds, so a failed encode does not produce
    // one.
    if (!writeTestClip(videos / (name + ".webm"), spec, error)) {
        return {};
    }
    std::ofstream description(videos / (name + ".json"));
    description << "{\"media\": \"videos/" << name << ".webm\", \"frameRate\": " << spec.frameRate
                << ", \"frameCount\": " << spec.frameCount << ", \"width\": " << spec.width
                << ", \"height\": " << spec.height << "}\n";
    return "videos/" + name + ".json";
}

} // namespace corvalis_test
