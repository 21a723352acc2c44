/*
 * Encodes a whole buffer of samples into an Ogg stream held in memory. encodeOggVorbis sets up
 * libvorbis, writes the three header packets, then feeds the audio in blocks; after each block
 * drainPackets moves what the encoder has finished through the Ogg stream into the output bytes. A
 * write of zero samples closes the stream before the last drain. All library state sits in one
 * struct that the steps share.
 */
#include "music/OggVorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace corvalis_app {
namespace {

constexpr int kSerial = 0x436f7276;
// Counted in frames, so a full stereo block takes 8192 floats from the input.
constexpr long kBlock = 4096;

// libvorbis's encoder state, released in one place whatever path leaves the encoder.
struct VorbisEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    // True once dsp, block and stream are initialised; before that the destructor must clear only
    // info and comment.
    bool analysing = false;

    VorbisEncoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~VorbisEncoder() {
        if (analysing) {
            // Clearing runs in reverse order of set-up, because the block refers to the dsp state
            // and the dsp state to info.
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // A copy would have the same library allocations cleared twice.
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
};

// The page only points into memory owned by the stream, so its bytes are copied before the next
// call on that stream.
void append(std::vector<unsigned char>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every finished packet into pages; FLUSH forces out a page even when not full.
void drainPackets(VorbisEncoder& e, std::vector<unsigned char>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
        // The null packet leaves the output with the bitrate manager, from which the loop below
        // collects it.
        vorbis_analysis(&e.block, nullptr);
        vorbis_bitrate_addblock(&e.block);
        while (vorbis_bitrate_flushpacket(&e.dsp, &packet)) {
            ogg_stream_packetin(&e.stream, &packet);
            while (ogg_stream_pageout(&e.stream, &page)) {
                append(out, page);
            }
        }
    }
}

} // namespace

bool encodeOggVorbis(std::span<const float> interleaved, int channels, int rate, float quality,
                     std::vector<unsigned char>& out, std::string& error) {
    out.clear();
    VorbisEncoder e;
    // Leaving here is possible before analysing is set, so only info and comment are cleared.
    if (vorbis_encode_init_vbr(&e.info, channels, rate, quality) != 0) {
        error = "libvorbis cannot encode " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz";
        return false;
    }
    vorbis_comment_add_tag(&e.comment, "ENCODER", "corvalis make-music");
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    ogg_stream_init(&e.stream, kSerial);
    e.analysing = true;

    ogg_packet header;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&e.stream, &page)) { // audio starts on a fresh page
        append(out, page);
    }

    // The division drops an incomplete last frame: 9001 floats in stereo give 4500 frames.
    const auto frames = static_cast<long>(interleaved.size() / static_cast<std::size_t>(channels));
    for (long done = 0; done < frames; done += kBlock) {
        const long count = std::min(kBlock, frames - done);
        // libvorbis wants one array per channel, requested anew for each block, hence the
        // de-interleaving below.
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(count));
        for (long i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = interleaved[static_cast<std::size_t>((done + i) * channels + c)];
            }
        }
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(count));
        drainPackets(e, out);
    }
    vorbis_analysis_wrote(&e.dsp, 0); // end of stream
    drainPackets(e, out);
    // Forces out packets still waiting for a page to fill.
    while (ogg_stream_flush(&e.stream, &page)) {
        append(out, page);
    }
    return true;
}

} // namespace corvalis_app
