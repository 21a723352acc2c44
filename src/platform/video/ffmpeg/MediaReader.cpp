/*
 * Reads one media file through FFmpeg and delivers its pictures, scaled to the clip's size, and
 * its sound, as 16-bit stereo at the mixer's rate, to the caller's Output. open() sets up the
 * demuxer and decoders; each step() then reads one packet, feeds it to its decoder and lets
 * drain() hand every finished frame to takePicture() or takeSound(). After step() has returned End
 * it keeps doing so until rewind() succeeds. Pictures are numbered in clip frames, and lastFrame_
 * carries the count from one to the next.
 */
#include "platform/video/ffmpeg/MediaReader.h"

#include <algorithm>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/audio/AudioFormat.h"

namespace platform {
namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE]{};
    av_strerror(code, text, sizeof text);
    return text;
}

// Gives an open decoder that the caller must free, or null: avcodec_free_context() also clears the
// pointer, so the last return covers a failed avcodec_open2().
AVCodecContext* openDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) {
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, stream.codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // Tells the decoder the unit of the packets' time stamps, which takePicture() later reads back
    // in the stream's time base.
    context->pkt_timebase = stream.time_base;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
    }
    return context;
}

} // namespace

std::unique_ptr<MediaReader> MediaReader::open(const std::filesystem::path& file, const VideoClip& clip,
                                               std::string& error) {
    // We say what went wrong in one line of our own; FFmpeg's own chatter is noise.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    std::unique_ptr<MediaReader> reader(new MediaReader(clip));
    AVDictionary* options = nullptr;
    // Some containers and playlists can refer to other addresses; with this list FFmpeg opens
    // nothing but files for them.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The explicit prefix keeps a colon in the path, such as a drive letter, from being taken for
    // a protocol name.
    const std::string url = "file:" + file.string();
    const int opened = avformat_open_input(&reader->format_, url.c_str(), nullptr, &options);
    // FFmpeg leaves the entries it did not use in the dictionary, so it is freed whether or not
    // opening worked.
    av_dict_free(&options);
    if (opened < 0) {
        error = "cannot be read as media (" + avError(opened) + ")";
        return nullptr;
    }
    if (avformat_find_stream_info(reader->format_, nullptr) < 0) {
        error = "holds no stream that can be decoded";
        return nullptr;
    }
    if (!reader->openStreams(error)) {
        return nullptr;
    }
    return reader;
}

bool MediaReader::openStreams(std::string& error) {
    videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        error = "holds no video";
        return false;
    }
    video_ = openDecoder(*format_->streams[videoIndex_]);
    if (!video_ || video_->width <= 0 || video_->height <= 0) {
        error = "its video cannot be decoded";
        return false;
    }
    // Naming the video stream as the related one prefers the audio that belongs to it. No audio,
    // or none that decodes, is no error.
    audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    if (audioIndex_ >= 0) {
        audio_ = openDecoder(*format_->streams[audioIndex_]);
    }
    if (audio_) {
        AVChannelLayout from{};
        // Some files give only a channel count; the resampler needs a real layout, so the usual
        // one for that count is assumed.
        if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&from, audio_->ch_layout.nb_channels);
        } else {
            av_channel_layout_copy(&from, &audio_->ch_layout);
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const bool ready = swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kOutputRate, &from,
                                               audio_->sample_fmt, audio_->sample_rate, 0, nullptr) >= 0 &&
                           swr_init(resampler_) >= 0;
        av_channel_layout_uninit(&from);
        if (!ready) {
            // A track we cannot convert leaves the picture silent rather than refused.
            swr_free(&resampler_);
            avcodec_free_context(&audio_);
        }
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        // Packets of other streams are dropped by the demuxer. That includes an audio track whose
        // decoder or resampler could not be set up, as audio_ is null then.
        if (index != videoIndex_ && !(audio_ && index == audioIndex_)) {
            format_->streams[i]->discard = AVDISCARD_ALL;
        }
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) {
        error = "out of memory";
        return false;
    }
    return true;
}

// The decoder contexts were allocated apart from the format context, so closing the input does not
// free them.
MediaReader::~MediaReader() {
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&audio_);
    avcodec_free_context(&video_);
    avformat_close_input(&format_);
}

MediaReader::Step MediaReader::step(const Output& out) {
    if (flushed_) {
        return Step::End;
    }
    if (av_read_frame(format_, packet_) < 0) {
        // The end, or a file cut short: what was read still plays.
        flushed_ = true;
        // A null packet puts a decoder into draining mode, in which it gives out the frames it
        // still held back, such as reordered pictures.
        for (AVCodecContext* codec : {video_, audio_}) {
            if (codec && avcodec_send_packet(codec, nullptr) >= 0 && !drain(codec, out)) {
                return Step::Failed;
            }
        }
        return Step::End;
    }
    AVCodecContext* codec = packet_->stream_index == videoIndex_   ? video_
                            : packet_->stream_index == audioIndex_ ? audio_
                                                                   : nullptr;
    bool fine = true;
    // A damaged packet is skipped: the decoder picks up again at the next good one.
    if (codec && avcodec_send_packet(codec, packet_) >= 0) {
        // Emptying the decoder after each packet leaves it room to accept the next one.
        fine = drain(codec, out);
    }
    av_packet_unref(packet_);
    return fine ? Step::More : Step::Failed;
}

// Returns to the start for a loop or replay. On false the reader may be only partly reset.
bool MediaReader::rewind() {
    const AVStream& stream = *format_->streams[videoIndex_];
    const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    // Backward lands on a key frame at or before the start, from which decoding can begin.
    if (av_seek_frame(format_, videoIndex_, start, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    // Drops frames of the old position and also ends the draining mode that step() set at the end
    // of the file.
    avcodec_flush_buffers(video_);
    if (audio_) {
        avcodec_flush_buffers(audio_);
        swr_close(resampler_); // drops what it held back of the old position
        if (swr_init(resampler_) < 0) {
            return false;
        }
    }
    lastFrame_ = -1;
    flushed_ = false;
    return true;
}

bool MediaReader::drain(AVCodecContext* codec, const Output& out) {
    while (avcodec_receive_frame(codec, frame_) >= 0) {
        const bool fine = codec == video_ ? takePicture(out) : takeSound(out);
        // The frame is reused for each receive, so its buffers are let go here, on failure too.
        av_frame_unref(frame_);
        if (!fine) {
            return false;
        }
    }
    return true;
}

bool MediaReader::takePicture(const Output& out) {
    const AVStream& stream = *format_->streams[videoIndex_];
    std::int64_t index = lastFrame_ + 1;
    if (const std::int64_t stamp = frame_->best_effort_timestamp; stamp != AV_NOPTS_VALUE) {
        const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        const double seconds = static_cast<double>(stamp - start) * av_q2d(stream.time_base);
        // With a time base of 1/1000 and 30 frames a second, stamp 33 gives 0.99 and so frame 1,
        // where cutting off would give 0; stamp 67 gives 2.01, frame 2. The maximum keeps numbers
        // strictly rising when stamps repeat or go back, and a picture without a stamp takes the
        // next number.
        index = std::max(index, static_cast<std::int64_t>(std::llround(seconds * clip_.frameRate)));
    }
    lastFrame_ = index;
    const std::span<std::uint8_t> buffer = out.pictureBuffer(index);
    // An empty buffer means the caller does not want this picture; it is already counted, and the
    // scaling is saved.
    if (buffer.empty()) {
        return true;
    }
    // Reuses the scaler while size and format stay the same and replaces it when they change in
    // mid-stream.
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                   static_cast<AVPixelFormat>(frame_->format), clip_.width, clip_.height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
        error_ = "its picture format cannot be converted";
        return false;
    }
    std::uint8_t* planes[4] = {buffer.data(), nullptr, nullptr, nullptr};
    // Rows are packed without padding, 1280 pixels making 5120 bytes, so the buffer must hold
    // width * height * 4 bytes.
    const int strides[4] = {clip_.width * 4, 0, 0, 0};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    out.pictureDone(index);
    return true;
}

bool MediaReader::takeSound(const Output& out) {
    // An upper bound for the output, counting samples the resampler still holds from earlier
    // calls; the real number is known only after converting.
    const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (room <= 0) {
        return true;
    }
    pcm_.resize(static_cast<std::size_t>(room) * 2);
    auto* target = reinterpret_cast<std::uint8_t*>(pcm_.data());
    const int converted =
        swr_convert(resampler_, &target, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                    frame_->nb_samples);
    if (converted > 0) {
        // Counts are per channel, so 1024 converted samples are 2048 interleaved values. The span
        // points into pcm_, which the next call overwrites.
        out.sound(std::span<const std::int16_t>(pcm_.data(), static_cast<std::size_t>(converted) * 2));
    }
    return true;
}

} // namespace platform
