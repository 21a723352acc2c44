/*
 * Passes stereo frames from a producer thread to the audio callback through a fixed ring. head_
 * and tail_ count frames since the start and are not wrapped themselves, only the index into
 * samples_ is; their difference is therefore the fill level, 0 when empty and capacity_ when full.
 * Each side stores its own counter and merely reads the other's.
 */
#include "platform/audio/AudioStream.h"

#include <algorithm>

namespace platform {

// A capacity below 1 is raised to 1, because the ring index is taken modulo it.
AudioStream::AudioStream(std::int64_t capacityFrames)
    : samples_(static_cast<std::size_t>(std::max<std::int64_t>(capacityFrames, 1) * 2)),
      capacity_(std::max<std::int64_t>(capacityFrames, 1)) {}

std::int64_t AudioStream::freeFrames() const {
    // Written for the producer, which owns tail_ and can read it relaxed. The acquire on head_
    // pairs with the release in mixInto(), so a slot counted as free is one the reader has
    // finished with.
    return capacity_ - (tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire));
}

std::int64_t AudioStream::write(std::span<const std::int16_t> stereo) {
    const std::int64_t tail = tail_.load(std::memory_order_relaxed);
    const std::int64_t count = std::min(static_cast<std::int64_t>(stereo.size() / 2), freeFrames());
    for (std::int64_t i = 0; i < count; ++i) {
        // With a capacity of 4 and a tail of 6, the next frame goes to slot 2, which is samples 4
        // and 5.
        const auto at = static_cast<std::size_t>(((tail + i) % capacity_) * 2);
        samples_[at] = stereo[static_cast<std::size_t>(i * 2)];
        samples_[at + 1] = stereo[static_cast<std::size_t>(i * 2 + 1)];
    }
    // Stored after the samples: the release makes them visible to a reader that sees the new tail.
    // Stored earlier, it would let the callback read half-written frames.
    tail_.store(tail + count, std::memory_order_release);
    return count;
}

std::int64_t AudioStream::mixInto(std::span<float> interleaved, float scale) {
    const std::int64_t head = head_.load(std::memory_order_relaxed);
    const std::int64_t available = tail_.load(std::memory_order_acquire) - head;
    const std::int64_t count = std::min(static_cast<std::int64_t>(interleaved.size() / 2), available);
    for (std::int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(((head + i) % capacity_) * 2);
        // Adds to what the buffer already holds. Frames beyond COUNT are left untouched, so a late
        // producer contributes nothing to them.
        interleaved[static_cast<std::size_t>(i * 2)] += static_cast<float>(samples_[at]) * scale;
        interleaved[static_cast<std::size_t>(i * 2 + 1)] += static_cast<float>(samples_[at + 1]) * scale;
    }
    head_.store(head + count, std::memory_order_release);
    return count;
}

} // namespace platform
