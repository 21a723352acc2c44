/*
 * Measures real frame times and cuts long frames into equal world steps.
 */
#include "platform/core/Clock.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace platform {

double RealTimeClock::nextFrameDelta() {
    auto now = SteadyClock::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return 1.0 / 60.0;
    }
    double delta = std::chrono::duration<double>(now - last_).count();
    // Set to the unclamped time, so the cut-off part of a stall is dropped, not carried into the
    // next frame.
    last_ = now;
    return std::clamp(delta, 0.0, maxDelta_);
}

void stepFrame(World& world, double deltaSeconds, const InputFrame& input) {
    // 0.25 s gives 3 slices of about 0.083 s; a zero delta still gives one step.
    const double slices = std::max(1.0, std::ceil(deltaSeconds / kMaxFrameSeconds));
    world.step(deltaSeconds / slices, input);
    InputFrame held;
    held.pointerHeld = input.pointerHeld;
    held.pointerX = input.pointerX;
    held.pointerY = input.pointerY;
    held.pointerHasPosition = input.pointerHasPosition;
    for (double slice = 1; slice < slices; ++slice) {
        world.step(deltaSeconds / slices, held);
    }
}

} // namespace platform
