#include "platform/scene3d/QualitySettings.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/core/Log.h"

namespace platform {

namespace {
// Written on the frame thread; atomic so a loader thread reading it is still well defined.
std::atomic<int> currentLevel{QualitySettings::kLowest};
} // namespace

int QualitySettings::level() { return currentLevel.load(std::memory_order_relaxed); }

void QualitySettings::setLevel(int level) {
    const int clamped = std::clamp(level, kLowest, kHighest);
    if (clamped != level) {
        Log::write("quality: level " + std::to_string(level) + " is outside 0..4, using " + std::to_string(clamped));
    }
    currentLevel.store(clamped, std::memory_order_relaxed);
}

} // namespace platform
