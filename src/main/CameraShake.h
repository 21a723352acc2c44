#pragma once

#include <cstdint>
#include <random>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Routine.h"
#include "platform/math/Vec3.h"

namespace Tessaro::main {

// Jitters the local position of its object for a while. Each frame's offset replaces the
// previous one, so a shake never drifts; the last offset stays until the next shake begins.
class CameraShake : public platform::Component {
public:
    bool startShake = false;
    float seconds = 0;
    bool started = false;
    float quake = 0.2f;

    // Called by the camera-shake trigger; a shake already running takes the new strength
    // at once and its earlier timer still ends it.
    void ShakeFor(float secondsCount, float quakeCount);
    void onLateUpdate() override;
    platform::Routine WaitForSecond(float duration);

    static void describe(platform::Describer<CameraShake>& d);

private:
    platform::Vec3 randomInUnitBall();

    platform::Vec3 deltaPos;
    // Seeded the same for every shake component, so deterministic runs shake identically.
    std::mt19937 random_{0x5eedu};
};

} // namespace Tessaro::main
