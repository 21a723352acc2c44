#include "platform/core/Clock.h"

#include <algorithm>

namespace platform {

double RealTimeClock::nextFrameDelta() {
    auto now = SteadyClock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 1.0 / 60.0;
    }
    double delta = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return std::clamp(delta, 0.0, maxDelta_);
}

} // namespace platform
