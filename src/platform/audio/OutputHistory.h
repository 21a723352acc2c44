#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

// The last few hundred milliseconds of mixed output, kept for spectrum analysis. The audio
// callback writes, the frame thread reads; samples are relaxed atomics so a read racing a
// write is defined, and a read that was overtaken by the writer is detected and redone.
class OutputHistory {
public:
    static constexpr std::int64_t kFrames = 1 << 16;
    // Longest stretch the writer fills before publishing it; reads reach kFrames - this far back.
    static constexpr std::int64_t kMaxUnpublished = 1 << 13;

    OutputHistory();

    // Audio thread: appends FRAMES interleaved stereo frames.
    void append(const float* interleaved, std::int64_t frames);
    // Frame thread: channel CHANNEL of the frames [END - out.size(), END). Frames never
    // written, or already overwritten, read as 0.
    void read(int channel, std::int64_t end, std::span<float> out) const;

private:
    std::unique_ptr<std::atomic<float>[]> samples_; // kFrames * 2, interleaved
    std::atomic<std::int64_t> written_{0};
};

} // namespace platform
