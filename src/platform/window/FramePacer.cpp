#include "platform/window/FramePacer.h"

#include <string>
#include <thread>

#include "platform/core/Log.h"

namespace platform {

PacingTimer::TimePoint SteadyPacingTimer::now() { return std::chrono::steady_clock::now(); }
void SteadyPacingTimer::sleepUntil(TimePoint when) { std::this_thread::sleep_until(when); }
void SteadyPacingTimer::yield() { std::this_thread::yield(); }

namespace {

FramePacer::Duration periodOf(int framesPerSecond) {
    return FramePacer::Duration(std::chrono::seconds(1)) / framesPerSecond;
}

} // namespace

FramePacer::FramePacer(PacingTimer& timer, bool vsync, int refreshHz, int targetFramesPerSecond)
    : timer_(timer),
      pacedByDisplay_(vsync),
      refreshInterval_(periodOf(refreshHz > 0 ? refreshHz : 60)),
      targetPeriod_(periodOf(targetFramesPerSecond)) {}

void FramePacer::setTargetRate(int framesPerSecond) { targetPeriod_ = periodOf(framesPerSecond); }

void FramePacer::endFrame(bool presented) {
    const PacingTimer::TimePoint now = timer_.now();
    if (presented && lastFrameEnd_) {
        judgeVsync(now - *lastFrameEnd_);
    }
    lastFrameEnd_ = presented ? std::optional(now) : std::nullopt;
    if (presented && pacedByDisplay_ && targetPeriod_ <= refreshInterval_) {
        lastDue_ = now;
        return;
    }
    // Due one period after the previous frame was due, so the average rate is the target's: a
    // frame a little late is made up by the next one's shorter sleep. A frame later than a
    // whole period is not caught up on (that would be a burst); the next one counts from it.
    const PacingTimer::TimePoint due = lastDue_ ? *lastDue_ + targetPeriod_ : now;
    if (due <= now) {
        lastDue_ = now - due < targetPeriod_ ? due : now;
        return;
    }
    sleepUntil(due);
    lastDue_ = due;
}

void FramePacer::judgeVsync(Duration framePeriod) {
    if (!pacedByDisplay_) {
        return;
    }
    if (framePeriod >= std::chrono::duration_cast<Duration>(refreshInterval_ * kFastFrameShare)) {
        fastFramesInARow_ = 0;
        return;
    }
    if (++fastFramesInARow_ >= kFastFramesToGiveUp) {
        pacedByDisplay_ = false;
        Log::write("frames: the swap does not wait for the display, sleeping to the frame rate instead");
    }
}

void FramePacer::sleepUntil(PacingTimer::TimePoint due) {
    if (due - timer_.now() > kSpin) {
        timer_.sleepUntil(due - kSpin);
    }
    while (timer_.now() < due) {
        timer_.yield();
    }
}

} // namespace platform
