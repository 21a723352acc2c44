#pragma once

#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// Advances every active, enabled Animator once a frame in the animation phase, after tweens
// (so an animated value wins over a tween of it) and before audio. Made by the first Animator.
class AnimationSystem : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}
    int order() const override { return 200; }
    void animate(double deltaSeconds) override;

private:
    World& world_;
};

} // namespace platform
