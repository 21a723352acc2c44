#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/math/Vec3.h"
#include "platform/render/MeshDraw.h"
#include "platform/render/Renderer.h"
#include "platform/scene3d/MeshRenderer.h"

namespace platform {
class ComponentType;
class World;
} // namespace platform

namespace platform::present {

class RenderResources;

// The scene's unmoving geometry, registered with the renderer once so it can merge it.
// Candidates are the mesh renderers present when a scene has loaded, on objects without a
// Rigidbody, drawn opaque. One that moves, hides, or changes its mesh or material leaves
// the set for good (it is then drawn like any other object), and only its cell (a 32-unit
// grid square, the renderer's merge cell) is merged again, so a moving block costs one cell.
class StaticGeometry {
public:
    StaticGeometry(gfx::Renderer& renderer, RenderResources& resources);
    ~StaticGeometry();
    StaticGeometry(const StaticGeometry&) = delete;
    StaticGeometry& operator=(const StaticGeometry&) = delete;

    // Takes the eligible renderers of WORLD into an empty set.
    void registerScene(const World& world);

    // Once a frame, before drawing: beginFrame(), then keep() for every renderer on an active
    // object, then endFrame(). keep() is true for a member that is still as registered (the
    // renderer draws it); a member that changed leaves the set and is drawn like any other.
    // Members that keep() did not see (inactive, destroyed) leave at endFrame(), where the
    // cells that lost members are merged again.
    void beginFrame() {
        ++frame_;
        seenThisFrame_ = 0;
        membersAtFrameStart_ = memberCount_;
    }
    bool keep(const MeshRenderer& renderer);
    void endFrame();
    // Forgets everything (the scene is going); the renderer lets go of the merged geometry.
    void clear();

    std::size_t size() const { return memberCount_; }
    // The looks of the registered material keys, for RenderFrame::staticMaterials.
    void appendBindings(std::vector<gfx::StaticMaterialBinding>& out) const;

private:
    struct CellKey {
        std::int32_t x = 0, y = 0, z = 0;
        bool operator==(const CellKey&) const = default;
    };
    struct CellKeyHash {
        std::size_t operator()(const CellKey& key) const;
    };
    struct Member {
        Handle handle;
        std::uint64_t worldVersion = 0;
        const Material* material = nullptr;  // identity only; the key's binding holds it
        std::string mesh;
        gfx::StaticInstance instance;
        bool active = true;
        std::uint64_t seenInFrame = 0;
    };
    struct Cell {
        std::vector<std::size_t> members;
        gfx::StaticGroupId group = 0;
        bool dirty = false;  // listed in dirtyCells_, merged again at the next refresh
    };

    static CellKey cellOf(Vec3 position);
    void touch(const CellKey& key);
    bool eligible(const MeshRenderer& renderer, const ComponentType* rigidbody) const;
    bool unchanged(const Member& member, const MeshRenderer& renderer) const;
    gfx::MaterialKey keyFor(const MaterialRef& material);
    void release(std::size_t index);
    void rebuild(Cell& cell);
    void mark(Handle handle, std::size_t member);

    gfx::Renderer& renderer_;
    RenderResources& resources_;
    std::vector<Member> members_;
    std::size_t memberCount_ = 0;
    std::unordered_map<CellKey, Cell, CellKeyHash> cells_;
    std::vector<CellKey> dirtyCells_;
    // The materials by key (index + 1); holding them keeps an address from being reused.
    std::vector<MaterialRef> materials_;
    std::unordered_map<const Material*, gfx::MaterialKey> keys_;
    // By component slot: the handle and index of the member in that slot, so membership is
    // one look.
    struct Slot {
        Handle handle;
        std::size_t member = 0;
    };
    std::vector<Slot> memberSlots_;
    std::uint64_t frame_ = 0;
    std::size_t seenThisFrame_ = 0;  // members kept or released by keep() this frame
    std::size_t membersAtFrameStart_ = 0;
};

} // namespace platform::present
