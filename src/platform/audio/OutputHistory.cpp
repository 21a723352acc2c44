/*
 * A lock-free ring of stereo frames between one writer and a reader. The writer stores samples and
 * then moves the total count forward; the reader copies by absolute frame number and looks at the
 * count before and after, blanking what falls outside the range it accepts.
 */
#include "platform/audio/OutputHistory.h"

#include <algorithm>

namespace platform {

OutputHistory::OutputHistory() : samples_(std::make_unique<std::atomic<float>[]>(kFrames * 2)) {}

void OutputHistory::append(const float* interleaved, std::int64_t frames) {
    // Published in chunks, so a reader never trusts frames within kMaxUnpublished of the write head.
    for (std::int64_t done = 0; done < frames; done += kMaxUnpublished) {
        const std::int64_t chunk = std::min(kMaxUnpublished, frames - done);
        // Relaxed is enough here because append() is the only place that changes the count.
        const std::int64_t first = written_.load(std::memory_order_relaxed);
        for (std::int64_t i = 0; i < chunk * 2; ++i) {
            // The mask wraps the index because the ring's length is a power of two: frame 65536
            // lands on the slots of frame 0.
            samples_[static_cast<std::size_t>((first * 2 + i) & (kFrames * 2 - 1))].store(interleaved[done * 2 + i],
                                                                                         std::memory_order_relaxed);
        }
        // Release makes the samples stored above visible to a reader whose acquire load sees this
        // count.
        written_.store(first + chunk, std::memory_order_release);
    }
}

void OutputHistory::read(int channel, std::int64_t end, std::span<float> out) const {
    const auto count = static_cast<std::int64_t>(out.size());
    const std::int64_t begin = end - count;
    std::int64_t written = written_.load(std::memory_order_acquire);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t frame = begin + i;
        const bool held = frame >= 0 && frame < written && frame >= written - kFrames;
        out[static_cast<std::size_t>(i)] =
            held ? samples_[static_cast<std::size_t>((frame * 2 + channel) & (kFrames * 2 - 1))].load(std::memory_order_relaxed)
                 : 0.0f;
    }
    // Frames the writer may have reached while we copied may hold newer output: blank them.
    written = written_.load(std::memory_order_acquire);
    // The writer may be up to kMaxUnpublished frames past the published count, over the oldest
    // slots. With 100000 frames written, everything before frame 42656 is blanked, even if no
    // write is under way.
    const std::int64_t oldestValid = written + kMaxUnpublished - kFrames;
    for (std::int64_t i = 0; i < count && begin + i < oldestValid; ++i) {
        out[static_cast<std::size_t>(i)] = 0.0f;
    }
}

} // namespace platform
