#include "platform/core/Application.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace platform {

void Application::requestFrameRate(int framesPerSecond) {
    const int clamped = std::clamp(framesPerSecond, kMinFrameRate, kMaxFrameRate);
    if (clamped != framesPerSecond) {
        Log::write("application: frame rate " + std::to_string(framesPerSecond) + " is outside " +
                   std::to_string(kMinFrameRate) + ".." + std::to_string(kMaxFrameRate) + ", using " +
                   std::to_string(clamped));
    }
    frameRate_ = clamped;
}

} // namespace platform
