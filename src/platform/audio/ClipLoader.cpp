/*
 * Turns an encoded sound file into a clip in the engine's format. loadClip() reads the whole file
 * into memory, decodeClip() picks a decoder by the leading bytes, and the decoder returns PCM at
 * the source's own rate or fills in a Silence; AudioClip::fromPcm() does the conversion. A failure
 * ends in a log line and a silent clip, so callers get a clip object in every case. Damage
 * part-way through an Ogg file is milder: what could be read is kept.
 */
#include "platform/audio/ClipLoader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/audio/ClipDecoding.h"
#include "platform/core/Log.h"

namespace platform::clip_decoding {

Silence cannotDecode(const std::string& name, const std::string& why) {
    return {"audio: cannot decode '" + name + "': " + why + "; it plays as silence", why};
}

Silence refused(const std::string& name, const std::string& why) {
    return {"audio: refusing '" + name + "': " + why + "; it plays as silence", why};
}

// Multiplies before dividing, so whole-number division loses less than one frame. At 24000 Hz the
// limit is half of kMaxClipFrames, at 96000 Hz twice as much.
std::int64_t maxSourceFrames(std::int64_t rate) { return kMaxClipFrames * rate / kOutputRate; }

std::string tooLong() { return "it lasts over the " + std::to_string(kMaxClipMinutes) + " minutes a clip may last"; }

std::optional<std::string> refusal(int channels, std::int64_t rate, std::int64_t frames) {
    if (channels < 1 || channels > 2) {
        return std::to_string(channels) + " channels (1 or 2 are supported)";
    }
    // The rate has to pass before the length is looked at, since the length limit scales with it
    // and the minutes in the message are divided by it.
    if (rate < kMinClipRate || rate > kMaxClipRate) {
        return "its sample rate of " + std::to_string(rate) + " Hz is outside " + std::to_string(kMinClipRate) + " to " +
               std::to_string(kMaxClipRate) + " Hz";
    }
    if (frames > maxSourceFrames(rate)) {
        char minutes[32];
        std::snprintf(minutes, sizeof minutes, "%.1f", static_cast<double>(frames) / static_cast<double>(rate) / 60);
        return tooLong() + " (" + minutes + " minutes: " + std::to_string(frames) + " frames at " + std::to_string(rate) +
               " Hz)";
    }
    return std::nullopt;
}

} // namespace platform::clip_decoding

namespace platform {
namespace {

using namespace clip_decoding;

bool startsWith(std::span<const std::byte> bytes, const char* magic) {
    const std::size_t n = std::strlen(magic);
    // The size is tested first so that memcmp cannot read past a buffer shorter than the magic.
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// --- Ogg Vorbis, decoded from memory through vorbisfile's callbacks ---------------------

struct MemoryStream {
    std::span<const std::byte> bytes;
    // Stays between 0 and bytes.size(): readMemory() never steps past the end and seekMemory()
    // rejects targets outside, so the subtraction in readMemory() cannot wrap around.
    std::size_t offset = 0;
};

// Works like fread, as vorbisfile expects: it returns whole items, and 0 at the end. With 10 bytes
// left, a request for 4 items of 4 bytes copies all 10 and reports 2.
std::size_t readMemory(void* target, std::size_t size, std::size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, stream->bytes.size() - stream->offset);
    std::memcpy(target, stream->bytes.data() + stream->offset, n);
    stream->offset += n;
    return size == 0 ? 0 : n / size;
}

// A WHENCE other than SEEK_CUR and SEEK_END counts from the start. A target equal to the size is
// allowed, because vorbisfile seeks to the end and asks tellMemory() for the length. A rejected
// seek leaves the offset where it was.
int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(source);
    const auto size = static_cast<ogg_int64_t>(stream->bytes.size());
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<ogg_int64_t>(stream->offset);
    } else if (whence == SEEK_END) {
        base = size;
    }
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > size) {
        return -1;
    }
    stream->offset = static_cast<std::size_t>(target);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->offset); }

// Owns an open vorbisfile handle.
class VorbisStream {
public:
    explicit VorbisStream(std::span<const std::byte> bytes) : memory_{bytes} {}
    ~VorbisStream() { close(); }
    // An open handle keeps the address of memory_, so a copy would read through the first object's
    // cursor, and both would clear the same decoder state.
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    // May be called again to try the other mode. The earlier handle is closed and the offset
    // rewound, as the first attempt has already consumed bytes.
    bool open(bool seekable) {
        close();
        memory_.offset = 0;
        // Without a seek callback vorbisfile treats the source as a plain stream and does not look
        // for its end. Neither set has a close callback, because the bytes belong to the caller.
        const ov_callbacks callbacks = seekable ? ov_callbacks{readMemory, seekMemory, nullptr, tellMemory}
                                                : ov_callbacks{readMemory, nullptr, nullptr, nullptr};
        // When opening fails, vorbisfile has cleaned up its own state; open_ stays false so that
        // close() does not clear it again.
        open_ = ov_open_callbacks(&memory_, &file_, nullptr, 0, callbacks) == 0;
        return open_;
    }
    OggVorbis_File* file() { return &file_; }

private:
    void close() {
        if (open_) {
            ov_clear(&file_);
            open_ = false;
        }
    }

    MemoryStream memory_;
    OggVorbis_File file_{};
    bool open_ = false;
};

std::optional<Pcm> decodeVorbis(std::span<const std::byte> bytes, const std::string& name, Silence& silence) {
    // The seekable mode is tried first because it alone knows the length up front, which lets an
    // overlong file be refused before any of it is decoded.
    VorbisStream stream(bytes);
    if (!stream.open(true) || ov_pcm_total(stream.file(), -1) <= 0) {
        // A cut-off file has no intact last page, so seeking finds no length: read it front to back.
        if (!stream.open(false)) {
            silence = cannotDecode(name, "not a readable Ogg Vorbis stream");
            return std::nullopt;
        }
        Log::write("audio: '" + name + "' is cut off or damaged; playing what can be read");
    }
    OggVorbis_File* file = stream.file();
    const vorbis_info* info = ov_info(file, -1);
    Pcm pcm;
    pcm.channels = info->channels;
    pcm.rate = info->rate;
    // A streamed file tells no length (a negative total): the loop below keeps to the bound.
    const ogg_int64_t total = std::max<ogg_int64_t>(ov_pcm_total(file, -1), 0);
    if (const auto why = refusal(pcm.channels, pcm.rate, total)) {
        silence = refused(name, *why);
        return std::nullopt;
    }
    // Avoids regrowing the buffer when the length is known; for a streamed file the total is 0 and
    // nothing is reserved.
    pcm.samples.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(pcm.channels));
    const std::int64_t maxFrames = maxSourceFrames(pcm.rate);
    char buffer[16384];
    int section = 0;
    bool holeReported = false;
    for (;;) {
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. The result counts
        // bytes, which is why n / 2 samples are appended below.
        const long n = ov_read(file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) {
            break;
        }
        // Has to come before the test for n < 0: OV_HOLE is negative too, but decoding can go on
        // after it.
        if (n == OV_HOLE) { // vorbisfile resynchronises on the next intact page
            if (!holeReported) {
                Log::write("audio: '" + name + "' has damaged pages; they are skipped");
                holeReported = true;
            }
            continue;
        }
        if (n < 0) {
            Log::write("audio: '" + name + "' is damaged after " + std::to_string(pcm.frames()) +
                       " frames; the rest is dropped");
            break;
        }
        // An Ogg file may chain several streams, each with its own format. Pcm has room for one
        // channel count and one rate, so samples of another shape would play at the wrong speed or
        // in the wrong channels.
        const vorbis_info* part = ov_info(file, section);
        if (part->channels != pcm.channels || part->rate != pcm.rate) {
            Log::write("audio: '" + name + "' changes its channel count or rate part-way; the rest is dropped");
            break;
        }
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        pcm.samples.insert(pcm.samples.end(), samples, samples + n / 2);
        // Checked after every block, so a streamed file of unknown length overshoots the limit by
        // one buffer at most: 16384 bytes, or 4096 stereo frames.
        if (pcm.frames() > maxFrames) {
            silence = refused(name, tooLong());
            return std::nullopt;
        }
    }
    return pcm;
}

// --- WAV (RIFF) ------------------------------------------------------------------------

std::uint32_t readLe(std::span<const std::byte> bytes, std::size_t at, int size) {
    // Runs from the last byte to the first, so the first ends up lowest: the bytes 34 12 (hex)
    // give 0x1234. The caller must make sure that SIZE bytes exist from AT on.
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Scales integer samples of each width to -1 to 1. 8-bit WAVE samples are unsigned with their
// middle at 128, so 0 gives -1.0, 128 gives 0 and 192 gives 0.5. Float samples are returned as
// stored and can lie outside that range; the caller clamps them.
float wavSample(std::span<const std::byte> data, std::size_t at, int bits, bool isFloat) {
    if (isFloat) {
        const std::uint32_t raw = readLe(data, at, 4);
        float value = 0;
        // Copies the bit pattern; a cast would convert the integer's value instead.
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (bits) {
    case 8:
        return (static_cast<float>(static_cast<std::uint8_t>(data[at])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(readLe(data, at, 2))) / 32768.0f;
    case 24: {
        // Moves the sample into the top 24 bits so that its sign bit becomes that of the 32-bit
        // integer: 0x800000 becomes 0x80000000, which comes out as -1.0.
        const std::uint32_t raw = readLe(data, at, 3) << 8;
        return static_cast<float>(static_cast<std::int32_t>(raw)) / 2147483648.0f;
    }
    default:
        return static_cast<float>(static_cast<std::int32_t>(readLe(data, at, 4))) / 2147483648.0f;
    }
}

std::optional<Pcm> decodeWav(std::span<const std::byte> bytes, const std::string& name, Silence& silence) {
    // The header is 12 bytes: "RIFF", a size and "WAVE". decodeClip() has already matched the
    // first four, and the size is not used.
    if (bytes.size() < 12 || !startsWith(bytes.subspan(8), "WAVE")) {
        silence = cannotDecode(name, "not a WAVE file");
        return std::nullopt;
    }
    int format = 0;
    int channels = 0;
    std::int64_t rate = 0;
    int bits = 0;
    std::span<const std::byte> data;
    bool haveFormat = false;
    bool haveData = false;
    // Walks the chunks in file order and steps over those with other ids, so extra chunks before
    // or between the two needed ones do no harm. The condition guarantees a complete 8-byte chunk
    // header.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const auto id = bytes.subspan(at, 4);
        const std::size_t size = readLe(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk can claim more than the file holds, as when a recording was cut off. Then what
        // is there is used: 1000 bytes claimed with 600 left gives 600.
        const std::size_t available = std::min(size, bytes.size() - body);
        if (startsWith(id, "fmt ") && available >= 16) {
            format = static_cast<int>(readLe(bytes, body, 2));
            channels = static_cast<int>(readLe(bytes, body + 2, 2));
            rate = readLe(bytes, body + 4, 4);
            bits = static_cast<int>(readLe(bytes, body + 14, 2));
            if (format == 0xFFFE && available >= 26) { // extensible: the real format is in the GUID
                format = static_cast<int>(readLe(bytes, body + 24, 2));
            }
            haveFormat = true;
        } else if (startsWith(id, "data")) {
            data = bytes.subspan(body, available);
            haveData = true;
        }
        // Chunks are padded to an even length and the size leaves the padding out: a body at 20
        // with size 5 puts the next chunk at 26. The claimed size counts here, so a chunk that was
        // cut short ends the loop.
        at = body + size + (size & 1);
    }
    // Format 3 is IEEE float and 1 is integer PCM. Only these widths get through, so the default
    // case in wavSample() always means 32-bit integers, and the step below is never 0.
    const bool isFloat = format == 3 && bits == 32;
    const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!haveFormat || !haveData) {
        silence = cannotDecode(name, "WAVE file without format or data");
        return std::nullopt;
    }
    if (!(isFloat || isPcm)) {
        silence = cannotDecode(name, "unsupported WAVE format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
        return std::nullopt;
    }
    const std::size_t step = static_cast<std::size_t>(bits / 8);
    // Zero channels are caught here because the division comes before refusal() can turn them
    // down. An incomplete last frame is dropped: 1003 bytes of 16-bit stereo are 501 samples, so
    // 250 frames.
    const auto frames = channels > 0 ? static_cast<std::int64_t>(data.size() / step / static_cast<std::size_t>(channels)) : 0;
    if (const auto why = refusal(channels, rate, frames)) {
        silence = refused(name, *why);
        return std::nullopt;
    }
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    Pcm pcm{std::vector<std::int16_t>(count), channels, rate};
    for (std::size_t i = 0; i < count; ++i) {
        // This clamp tames float samples beyond full scale; the one below is for 1.0, which scales
        // to 32768 and must become 32767. 16-bit samples pass through unchanged, as they are
        // divided and multiplied by the same power of two.
        const float value = std::clamp(wavSample(data, i * step, bits, isFloat), -1.0f, 1.0f);
        pcm.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
    }
    return pcm;
}

} // namespace

std::shared_ptr<const AudioClip> decodeClip(std::span<const std::byte> bytes, const std::string& name,
                                            std::string* whySilent) {
    // Each path that ends without a clip fills this in, so the log line and the caller's cause are
    // handled once, at the bottom. WHYSILENT is written only for a silent result; after a success
    // it still holds what the caller put there.
    Silence silence;
    std::optional<Pcm> pcm;
    if (startsWith(bytes, "OggS")) {
        pcm = decodeVorbis(bytes, name, silence);
    } else if (startsWith(bytes, "RIFF")) {
        pcm = decodeWav(bytes, name, silence);
    } else if (looksLikeFlac(bytes) || looksLikeMpeg(bytes)) {
        pcm = decodeWithSndfile(bytes, name, silence);
    } else {
        silence = cannotDecode(name, "not Ogg Vorbis, WAV, FLAC or MP3");
    }
    if (pcm) {
        if (const auto why = refusal(pcm->channels, pcm->rate, pcm->frames())) {
            silence = refused(name, *why);
        } else if (pcm->frames() == 0) {
            silence = {"audio: '" + name + "' holds no sound; it plays as silence", "it holds no sound"};
        } else {
            // Narrowing the rate to int loses nothing, since refusal() has just held it to
            // kMaxClipRate.
            return AudioClip::fromPcm(name, std::move(pcm->samples), pcm->channels, static_cast<int>(pcm->rate));
        }
    }
    Log::write(silence.line);
    if (whySilent != nullptr) {
        *whySilent = silence.cause;
    }
    return AudioClip::silent(name);
}

std::shared_ptr<const AudioClip> loadClip(const std::filesystem::path& path, std::string* whySilent) {
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::write("audio: cannot open '" + name + "'; it plays as silence");
        if (whySilent != nullptr) {
            *whySilent = "it cannot be opened";
        }
        return AudioClip::silent(name);
    }
    // The encoded bytes are needed only until decodeClip() returns, because the clip owns its
    // decoded samples.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeClip(std::as_bytes(std::span(bytes)), name, whySilent);
}

} // namespace platform
