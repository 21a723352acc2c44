/*
 * Moves the object by a fresh random offset in each late update while a shake is on. ShakeFor only
 * stores the values and raises two flags; the next late update applies the first offset and starts
 * the timer routine, whose end clears startShake and so stops the jitter.
 */
#include "main/CameraShake.h"

#include "platform/core/World.h"

namespace Tessaro::main {

namespace {

const platform::RegisterComponent<CameraShake> registration{"CameraShake"};

} // namespace

void CameraShake::ShakeFor(float secondsCount, float quakeCount) {
    seconds = secondsCount;
    started = true;
    startShake = true;
    quake = quakeCount;
}

void CameraShake::onLateUpdate() {
    if (startShake) {
        platform::Transform& shaken = transform();
        // Only this component's own last offset is taken off, so a position other code has set
        // since then is kept.
        const platform::Vec3 withoutShake = shaken.localPosition() - deltaPos;
        // The random point is at most 1 long, so the offset is at most quake / 5: a quake of 0.2
        // moves the object by no more than 0.04.
        deltaPos = randomInUnitBall() * (quake / 5.0f);
        shaken.setLocalPosition(withoutShake + deltaPos);
    }
    if (started) {
        startRoutine(WaitForSecond(seconds));
        // Cleared at once, so that one ShakeFor starts one timer and not one per frame.
        started = false;
    }
}

platform::Routine CameraShake::WaitForSecond(float duration) {
    co_await platform::WaitSeconds{duration};
    startShake = false;
}

platform::Vec3 CameraShake::randomInUnitBall() {
    // The top 24 bits of the engine's output give the same floats on every standard library,
    // unlike std::uniform_real_distribution.
    auto coordinate = [this] { return static_cast<float>(random_() >> 8) * (2.0f / 16777216.0f) - 1.0f; };
    // Points in the cube's corners are drawn again. The ball fills about 52 % of the cube, so two
    // draws are enough on average.
    for (;;) {
        const platform::Vec3 point{coordinate(), coordinate(), coordinate()};
        if (point.lengthSquared() <= 1.0f) {
            return point;
        }
    }
}

void CameraShake::describe(platform::Describer<CameraShake>& d) {
    d.field("startShake", &CameraShake::startShake)
        .field("seconds", &CameraShake::seconds)
        .field("started", &CameraShake::started)
        .field("quake", &CameraShake::quake);
}

} // namespace Tessaro::main
