/*
 * Recognises FLAC and MPEG data by their first bytes and decodes them from memory into 16-bit
 * samples. libsndfile sees the bytes as a file through a set of callbacks that share one read
 * position. Decoding opens the stream, checks what the header claims, then reads block by block,
 * keeping its own count because the header's length may be wrong.
 */
#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/ClipDecoding.h"
#include "platform/core/Log.h"

namespace platform::clip_decoding {
namespace {

// A view with a read position. It does not own the bytes, so they must stay alive while the stream
// is open.
struct MemoryFile {
    std::span<const std::byte> bytes;
    sf_count_t offset = 0;
};

sf_count_t fileLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t seekFile(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->offset : size;
    // The offset is kept within 0 and the size, which readFile() relies on. In a 100-byte file,
    // seeking to -10 from the end gives 90, and 50 further on stops at 100.
    file->offset = std::clamp<sf_count_t>(base + offset, 0, size);
    return file->offset;
}

sf_count_t readFile(void* target, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    // A read near the end is cut short: 64 bytes asked for at offset 90 of 100 yields 10, and the
    // next read yields 0, which tells libsndfile the data has ended.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, static_cast<sf_count_t>(file->bytes.size()) - file->offset);
    std::memcpy(target, file->bytes.data() + file->offset, static_cast<std::size_t>(n));
    file->offset += n;
    return n;
}

sf_count_t tellFile(void* user) { return static_cast<MemoryFile*>(user)->offset; }

// Owns an open libsndfile handle.
class SndfileStream {
public:
    explicit SndfileStream(std::span<const std::byte> bytes) : memory_{bytes} {
        // The empty slot is the write callback, not needed for a stream opened only for reading.
        SF_VIRTUAL_IO io{fileLength, seekFile, readFile, nullptr, tellFile};
        file_ = sf_open_virtual(&io, SFM_READ, &info_, &memory_);
    }
    ~SndfileStream() {
        if (file_ != nullptr) {
            sf_close(file_);
        }
    }
    // The handle holds the address of this object's memory_, so a copy would share that handle and
    // close it a second time.
    SndfileStream(const SndfileStream&) = delete;
    SndfileStream& operator=(const SndfileStream&) = delete;

    SNDFILE* file() const { return file_; }
    const SF_INFO& info() const { return info_; }

private:
    MemoryFile memory_;
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

} // namespace

bool looksLikeFlac(std::span<const std::byte> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "fLaC", 4) == 0;
}

// FF FB passes as a bare frame, since its layer bits are 01. FF F1, which can start an AAC stream
// in ADTS form, has layer bits 00 and is turned away.
bool looksLikeMpeg(std::span<const std::byte> bytes) {
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "ID3", 3) == 0) {
        return true;
    }
    // A bare MPEG audio frame: eleven set sync bits, then a layer that is not "reserved".
    return bytes.size() >= 2 && bytes[0] == std::byte{0xFF} && (static_cast<unsigned>(bytes[1]) & 0xE0) == 0xE0 &&
           (static_cast<unsigned>(bytes[1]) & 0x06) != 0;
}

std::optional<Pcm> decodeWithSndfile(std::span<const std::byte> bytes, const std::string& name, Silence& silence) {
    SndfileStream stream(bytes);
    if (stream.file() == nullptr) {
        // With no handle to ask, the null argument fetches the error of the failed open.
        silence = cannotDecode(name, std::string("not a readable FLAC or MP3 stream (") + sf_strerror(nullptr) + ")");
        return std::nullopt;
    }
    const SF_INFO& info = stream.info();
    // An MP3 without a length header reports none, or a guess: the loop below keeps to the bound.
    if (const auto why = refusal(info.channels, info.samplerate, std::max<sf_count_t>(info.frames, 0))) {
        silence = refused(name, *why);
        return std::nullopt;
    }
    Pcm pcm;
    pcm.channels = info.channels;
    pcm.rate = info.samplerate;
    const std::int64_t maxFrames = maxSourceFrames(pcm.rate);
    std::vector<short> buffer(static_cast<std::size_t>(4096 * pcm.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(stream.file(), buffer.data(), 4096);
        if (frames <= 0) {
            break;
        }
        pcm.samples.insert(pcm.samples.end(), buffer.begin(), buffer.begin() + frames * pcm.channels);
        // Checked after each block, so a stream with a false length is stopped at most 4096 frames
        // past the bound.
        if (pcm.frames() > maxFrames) {
            silence = refused(name, tooLong());
            return std::nullopt;
        }
    }
    // The loop ends the same way on a normal end and on a decoding error; only this tells them
    // apart. Damage is not a refusal: the frames read so far are still returned.
    if (sf_error(stream.file()) != SF_ERR_NO_ERROR) {
        Log::write("audio: '" + name + "' is damaged after " + std::to_string(pcm.frames()) +
                   " frames; the rest is dropped (" + sf_strerror(stream.file()) + ")");
    }
    return pcm;
}

} // namespace platform::clip_decoding
