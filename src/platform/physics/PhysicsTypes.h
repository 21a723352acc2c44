#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Plain float triples and quaternions (x, y, z, w) keep both Bullet and the engine's math
// types out of the physics world's interface; the components convert at the edge.
using PhysicsVector = std::array<float, 3>;
using PhysicsQuaternion = std::array<float, 4>;

// Static bodies never move by themselves, kinematic ones follow the pose they are given
// and push dynamic ones, dynamic ones are moved by the simulation.
enum class BodyKind : std::uint8_t { Static, Kinematic, Dynamic };

enum class ShapeKind : std::uint8_t { Box, Sphere };

// A handle with a generation: once its body is removed, a kept handle reads as absent even
// after the slot is reused.
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0; // 0 never names a body

    bool isSet() const { return generation != 0; }
    friend bool operator==(const BodyId&, const BodyId&) = default;
};

// The shape in world units (the caller applies the object's scale). Sizes are taken as
// absolute values and kept above a small minimum, so bad data never makes a broken shape.
struct BodyShape {
    ShapeKind kind = ShapeKind::Box;
    PhysicsVector size{1.0f, 1.0f, 1.0f}; // full edge lengths of a box
    float radius = 0.5f;                  // of a sphere
    PhysicsVector centre{};               // offset from the body's pose, in its own frame
};

// Per-axis locks in world axes: a frozen position axis keeps its speed at zero on that axis,
// a frozen rotation axis never turns.
struct AxisLocks {
    std::array<bool, 3> position{};
    std::array<bool, 3> rotation{};
};

struct BodyPose {
    PhysicsVector position{};
    PhysicsQuaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct BodyDesc {
    BodyKind kind = BodyKind::Static;
    BodyShape shape;
    BodyPose pose;
    bool trigger = false;
    bool enabled = true;
    bool useGravity = true;
    float mass = 1.0f; // dynamic bodies only
    AxisLocks locks;
    std::uint64_t key = 0; // the owner's own identifier, handed back in reports and ray hits
};

enum class ContactEvent : std::uint8_t { CollisionEnd, CollisionBegin, TriggerEnter };

// One report about a pair; `first` is the body added earlier, so the order never depends
// on addresses.
struct ContactReport {
    ContactEvent event = ContactEvent::CollisionBegin;
    BodyId first;
    BodyId second;
    std::uint64_t firstKey = 0;
    std::uint64_t secondKey = 0;

    friend bool operator==(const ContactReport&, const ContactReport&) = default;
};

struct RayHit {
    BodyId body;
    std::uint64_t key = 0;
    PhysicsVector point{};
    PhysicsVector normal{};
    float distance = 0.0f;
};

} // namespace platform
