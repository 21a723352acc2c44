#pragma once

#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// Keeps every active trail's point history, once a frame after late frame ticks and
// before the frame is drawn. Made by the first TrailRenderer of a World.
class TrailSystem : public WorldSystem {
public:
    explicit TrailSystem(World& world) : world_(world) {}
    // Just before drawing (1000), so the ribbon reaches where the object ended the frame.
    int order() const override { return 900; }
    void render() override;

private:
    World& world_;
};

} // namespace platform
