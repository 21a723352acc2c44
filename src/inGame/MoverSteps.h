#pragma once

#include "platform/core/Contact.h"
#include "platform/core/World.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenSpec.h"

namespace Tessaro::main {
class MainLine;
}

namespace Tessaro::inGame {

// A step shorter than this takes effect at entry, before the timed steps play.
inline constexpr float kShortestTimedStep = 0.001f;
inline bool isInstantStep(float seconds) { return seconds < kShortestTimedStep; }

// The line, when the body that entered is the player's line; else null.
main::MainLine* lineOf(const platform::Contact& other);

// The tween sequence a mover builds at entry: its timed steps back to back, each followed by
// its pause. It plays by itself from the next frame; empty, it finishes there.
class StepChain {
public:
    explicit StepChain(platform::World& world);

    void append(platform::TweenSpec tween, float waitSeconds);
    platform::TweenHandle handle() const { return sequence_; }

private:
    platform::World& world_;
    platform::TweenHandle sequence_;
};

// Stops what a mover started, where it stands; a finished or absent one is left alone.
void killTween(platform::World& world, platform::TweenHandle tween);

} // namespace Tessaro::inGame
