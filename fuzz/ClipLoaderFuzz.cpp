// Fuzz target: the clip loader on any bytes. Beyond the sanitizers' faults, a clip must come back
// within the loader's bounds.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/audio/ClipLoader.h"
#include "platform/core/Log.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// Gives every whole Ogg page in DATA its right checksum.
void sealOggPages(std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 27 <= size; ++at) {
        if (std::memcmp(data + at, "OggS", 4) != 0) {
            continue;
        }
        const std::size_t segments = data[at + 26];
        if (at + 27 + segments > size) {
            return;
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += data[at + 27 + i];
        }
        if (at + 27 + segments + body > size) {
            return;
        }
        ogg_page page{data + at, static_cast<long>(27 + segments), data + at + 27 + segments, static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        at += 27 + segments + body - 1;
    }
}

} // namespace

// libvorbisfile 1.3.7 leaks its list of stream serial numbers (8 bytes a stream) when a chained
// stream's later link has broken headers: its error return skips the free. Our own use of it
// is leak-checked, unsuppressed, by the clip loader's tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log::setStderrEnabled(false); // a line per bad input would drown the fuzzer's own
    return 0;
}

// The reader drops an Ogg page whose checksum is wrong, so nearly every mutant of an Ogg file
// would stop there: most mutants get their pages sealed again, to reach the Vorbis decoder.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 != 0) {
        sealOggPages(data, size);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto clip = platform::decodeClip(std::as_bytes(std::span(data, size)), "fuzz input");
    if (clip->frames() > platform::kMaxClipFrames || clip->samples().size() != 2 * static_cast<std::size_t>(clip->frames())) {
        std::fprintf(stderr, "fuzz: a clip of %lld frames is out of bounds\n", static_cast<long long>(clip->frames()));
        std::abort();
    }
    return 0;
}
