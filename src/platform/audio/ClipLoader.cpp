#include "platform/audio/ClipLoader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

#include "platform/core/Log.h"

namespace platform {
namespace {

struct Pcm {
    std::vector<std::int16_t> samples; // interleaved
    int channels = 0;
    int rate = 0;
};

void reportFailure(const std::string& name, const std::string& why) {
    Log::write("audio: cannot decode '" + name + "': " + why + "; it plays as silence");
}

bool startsWith(std::span<const std::byte> bytes, const char* magic) {
    const std::size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// --- Ogg Vorbis, decoded from memory through vorbisfile's callbacks ---------------------

struct MemoryStream {
    std::span<const std::byte> bytes;
    std::size_t offset = 0;
};

std::size_t readMemory(void* target, std::size_t size, std::size_t count, void* source) {
    auto* stream = static_cast<MemoryStream*>(source);
    const std::size_t wanted = size * count;
    const std::size_t n = std::min(wanted, stream->bytes.size() - stream->offset);
    std::memcpy(target, stream->bytes.data() + stream->offset, n);
    stream->offset += n;
    return size == 0 ? 0 : n / size;
}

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

std::optional<Pcm> decodeVorbis(std::span<const std::byte> bytes, const std::string& name) {
    MemoryStream stream{bytes};
    OggVorbis_File file;
    const ov_callbacks seekable{readMemory, seekMemory, nullptr, tellMemory};
    const int opened = ov_open_callbacks(&stream, &file, nullptr, 0, seekable);
    if (opened != 0 || ov_pcm_total(&file, -1) <= 0) {
        // A cut-off file has no intact last page, so seeking finds no length: read it front to back.
        if (opened == 0) {
            ov_clear(&file);
        }
        stream.offset = 0;
        const ov_callbacks streamed{readMemory, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&stream, &file, nullptr, 0, streamed) != 0) {
            reportFailure(name, "not a readable Ogg Vorbis stream");
            return std::nullopt;
        }
        Log::write("audio: '" + name + "' is cut off or damaged; playing what can be read");
    }
    const vorbis_info* info = ov_info(&file, -1);
    Pcm pcm;
    pcm.channels = info->channels;
    pcm.rate = static_cast<int>(info->rate);
    if (pcm.channels < 1 || pcm.channels > 2) {
        ov_clear(&file);
        reportFailure(name, std::to_string(pcm.channels) + " channels (1 or 2 are supported)");
        return std::nullopt;
    }
    if (const ogg_int64_t total = ov_pcm_total(&file, -1); total > 0) {
        pcm.samples.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(pcm.channels));
    }
    char buffer[16384];
    int section = 0;
    bool holeReported = false;
    for (;;) {
        const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) {
            break;
        }
        if (n == OV_HOLE) { // vorbisfile resynchronises on the next intact page
            if (!holeReported) {
                Log::write("audio: '" + name + "' has damaged pages; they are skipped");
                holeReported = true;
            }
            continue;
        }
        if (n < 0) {
            Log::write("audio: '" + name + "' is damaged after " + std::to_string(pcm.samples.size() / pcm.channels) +
                       " frames; the rest is dropped");
            break;
        }
        if (ov_info(&file, section)->channels != pcm.channels) {
            Log::write("audio: '" + name + "' changes its channel count part-way; the rest is dropped");
            break;
        }
        const auto* samples = reinterpret_cast<const std::int16_t*>(buffer);
        pcm.samples.insert(pcm.samples.end(), samples, samples + n / 2);
    }
    ov_clear(&file);
    return pcm;
}

// --- WAV (RIFF) ------------------------------------------------------------------------

std::uint32_t readLe(std::span<const std::byte> bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

float wavSample(std::span<const std::byte> data, std::size_t at, int bits, bool isFloat) {
    if (isFloat) {
        const std::uint32_t raw = readLe(data, at, 4);
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    switch (bits) {
    case 8:
        return (static_cast<float>(static_cast<std::uint8_t>(data[at])) - 128.0f) / 128.0f;
    case 16:
        return static_cast<float>(static_cast<std::int16_t>(readLe(data, at, 2))) / 32768.0f;
    case 24: {
        const std::uint32_t raw = readLe(data, at, 3) << 8;
        return static_cast<float>(static_cast<std::int32_t>(raw)) / 2147483648.0f;
    }
    default:
        return static_cast<float>(static_cast<std::int32_t>(readLe(data, at, 4))) / 2147483648.0f;
    }
}

std::optional<Pcm> decodeWav(std::span<const std::byte> bytes, const std::string& name) {
    if (bytes.size() < 12 || !startsWith(bytes.subspan(8), "WAVE")) {
        reportFailure(name, "not a WAVE file");
        return std::nullopt;
    }
    int format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::span<const std::byte> data;
    bool haveFormat = false;
    bool haveData = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const auto id = bytes.subspan(at, 4);
        const std::size_t size = readLe(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        const std::size_t available = std::min(size, bytes.size() - body);
        if (startsWith(id, "fmt ") && available >= 16) {
            format = static_cast<int>(readLe(bytes, body, 2));
            channels = static_cast<int>(readLe(bytes, body + 2, 2));
            rate = static_cast<int>(readLe(bytes, body + 4, 4));
            bits = static_cast<int>(readLe(bytes, body + 14, 2));
            if (format == 0xFFFE && available >= 26) { // extensible: the real format is in the GUID
                format = static_cast<int>(readLe(bytes, body + 24, 2));
            }
            haveFormat = true;
        } else if (startsWith(id, "data")) {
            data = bytes.subspan(body, available);
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    const bool isFloat = format == 3 && bits == 32;
    const bool isPcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!haveFormat || !haveData) {
        reportFailure(name, "WAVE file without format or data");
        return std::nullopt;
    }
    if (!(isFloat || isPcm) || channels < 1 || channels > 2 || rate <= 0) {
        reportFailure(name, "unsupported WAVE format " + std::to_string(format) + " with " + std::to_string(bits) +
                                " bits, " + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz");
        return std::nullopt;
    }
    const std::size_t step = static_cast<std::size_t>(bits / 8);
    const std::size_t count = data.size() / step / static_cast<std::size_t>(channels) * static_cast<std::size_t>(channels);
    Pcm pcm{std::vector<std::int16_t>(count), channels, rate};
    for (std::size_t i = 0; i < count; ++i) {
        const float value = std::clamp(wavSample(data, i * step, bits, isFloat), -1.0f, 1.0f);
        pcm.samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
    }
    return pcm;
}

} // namespace

std::shared_ptr<const AudioClip> decodeClip(std::span<const std::byte> bytes, const std::string& name) {
    std::optional<Pcm> pcm;
    if (startsWith(bytes, "OggS")) {
        pcm = decodeVorbis(bytes, name);
    } else if (startsWith(bytes, "RIFF")) {
        pcm = decodeWav(bytes, name);
    } else {
        reportFailure(name, "neither Ogg Vorbis nor WAV");
    }
    if (!pcm) {
        return AudioClip::silent(name);
    }
    return AudioClip::fromPcm(name, std::move(pcm->samples), pcm->channels, pcm->rate);
}

std::shared_ptr<const AudioClip> loadClip(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::write("audio: cannot open '" + name + "'; it plays as silence");
        return AudioClip::silent(name);
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodeClip(std::as_bytes(std::span(bytes)), name);
}

} // namespace platform
