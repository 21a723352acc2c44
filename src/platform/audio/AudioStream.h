#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Sound made while it plays (a video's track): a bounded ring of interleaved stereo 16-bit
// PCM at kOutputRate. One producer thread writes what it decodes; the mixer's callback reads.
// Neither side locks, waits or allocates: the ring is sized once, when it is made.
class AudioStream {
public:
    explicit AudioStream(std::int64_t capacityFrames);
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // --- producer ---
    // Appends what fits of STEREO (left/right pairs); returns the frames taken. What does not
    // fit is the caller's to drop: a full ring means nobody is listening.
    std::int64_t write(std::span<const std::int16_t> stereo);
    std::int64_t freeFrames() const;

    // --- consumer (the audio callback) ---
    // Adds up to out.size() / 2 frames, times SCALE, into INTERLEAVED; returns the frames read.
    // Frames the producer has not made yet are silence, not waited for.
    std::int64_t mixInto(std::span<float> interleaved, float scale);

    // Frames read so far by the consumer.
    std::int64_t framesRead() const { return head_.load(std::memory_order_acquire); }

private:
    std::vector<std::int16_t> samples_;
    std::int64_t capacity_;
    alignas(64) std::atomic<std::int64_t> head_{0}; // frames read
    alignas(64) std::atomic<std::int64_t> tail_{0}; // frames written
};

} // namespace platform
