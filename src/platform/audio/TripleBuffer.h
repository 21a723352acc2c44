#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace platform {

// Wait-free hand-over of the latest value from one writer thread to one reader thread.
// Each side owns one of three slots; they trade through a shared "middle" slot, so neither
// side ever waits and the reader always sees a complete value (the audio callback publishes
// its state here for the frame thread).
template <typename T>
class TripleBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied across threads");

public:
    // Writer side: fill the slot returned by back(), then publish() it.
    T& back() { return slots_[backIndex_]; }
    void publish() {
        const auto previous = middle_.exchange(static_cast<std::uint8_t>(backIndex_ | kFresh), std::memory_order_acq_rel);
        backIndex_ = previous & kIndexMask;
    }

    // Reader side: the most recently published value (the initial value until the first publish).
    const T& read() {
        if (middle_.load(std::memory_order_relaxed) & kFresh) {
            const auto previous = middle_.exchange(static_cast<std::uint8_t>(frontIndex_), std::memory_order_acq_rel);
            frontIndex_ = previous & kIndexMask;
        }
        return slots_[frontIndex_];
    }

private:
    static constexpr std::uint8_t kFresh = 0x4;
    static constexpr std::uint8_t kIndexMask = 0x3;

    std::array<T, 3> slots_{};
    std::uint8_t backIndex_ = 0;  // writer-owned
    std::uint8_t frontIndex_ = 1; // reader-owned
    std::atomic<std::uint8_t> middle_{2};
};

} // namespace platform
