/*
 * Groups unmoving mesh instances by grid cell and hands each cell to the renderer as one static
 * group. registerScene() snapshots the members and marks their cells dirty; nothing reaches the
 * renderer until endFrame() rebuilds those cells. Each frame keep() compares a renderer with its
 * snapshot and releases it on a difference, which marks its cell dirty again. Cells and slots
 * refer to members by index, so released members stay in the vector, inactive, until clear().
 */
#include "platform/present/StaticGeometry.h"

#include <cmath>

#include "platform/core/ComponentType.h"
#include "platform/core/World.h"
#include "platform/present/Conversions.h"
#include "platform/present/RenderResources.h"

namespace platform::present {

namespace {

constexpr float kCellSize = 32.0f;

// Matches the exact type by address. A null TYPE, as when no such kind is registered, matches
// nothing, so no object is excluded.
bool hasComponentOfType(const GameObject& object, const ComponentType* type) {
    if (!type) {
        return false;
    }
    for (const auto& component : object.components()) {
        if (&component->componentType() == type) {
            return true;
        }
    }
    return false;
}

bool drawsOpaque(const MaterialRef& material) { return !material || !material->transparent(); }

} // namespace

// Negative coordinates wrap to unsigned, -1 becoming 4294967295, so the arithmetic is well
// defined. Cells that collide are still told apart by operator==.
std::size_t StaticGeometry::CellKeyHash::operator()(const CellKey& key) const {
    const auto x = static_cast<std::uint32_t>(key.x);
    const auto y = static_cast<std::uint32_t>(key.y);
    const auto z = static_cast<std::uint32_t>(key.z);
    return (static_cast<std::size_t>(x) * 73856093u) ^ (static_cast<std::size_t>(y) * 19349663u) ^
           (static_cast<std::size_t>(z) * 83492791u);
}

StaticGeometry::StaticGeometry(gfx::Renderer& renderer, RenderResources& resources)
    : renderer_(renderer), resources_(resources) {}

// Removes the groups from the renderer, which must therefore still be alive.
StaticGeometry::~StaticGeometry() { clear(); }

bool StaticGeometry::eligible(const MeshRenderer& renderer, const ComponentType* rigidbody) const {
    return renderer.enabled() && drawsOpaque(renderer.sharedMaterial()) &&
           !hasComponentOfType(renderer.gameObject(), rigidbody);
}

void StaticGeometry::registerScene(const World& world) {
    // The physics kind is not linked here: its bodies are known by their registered name.
    const ComponentType* rigidbody = ComponentRegistry::instance().find("Rigidbody");
    for (MeshRenderer* renderer : world.findComponents<MeshRenderer>()) {
        if (!eligible(*renderer, rigidbody)) {
            continue;
        }
        const gfx::MeshId mesh = resources_.mesh(renderer->mesh.name);
        if (mesh == gfx::kNoMesh) {
            continue;
        }
        const Transform& transform = renderer->transform();
        Member member;
        member.handle = renderer->handle();
        // The snapshot unchanged() compares against; a field that affects drawing but is missing
        // there would leave stale merged geometry on screen.
        member.worldVersion = transform.worldVersion();
        member.material = renderer->sharedMaterial().get();
        member.mesh = renderer->mesh.name;
        member.instance = {mesh, worldMatrix(transform), keyFor(renderer->sharedMaterial()), renderer->castShadows};
        const CellKey key = cellOf(transform.position());
        cells_[key].members.push_back(members_.size());
        touch(key);
        // Runs before the push_back, while size() is still the index the new member will get.
        mark(member.handle, members_.size());
        members_.push_back(std::move(member));
        ++memberCount_;
    }
}

bool StaticGeometry::unchanged(const Member& member, const MeshRenderer& renderer) const {
    return renderer.enabled() && renderer.transform().worldVersion() == member.worldVersion &&
           renderer.sharedMaterial().get() == member.material && drawsOpaque(renderer.sharedMaterial()) &&
           renderer.castShadows == member.instance.castShadows && renderer.mesh.name == member.mesh;
}

// Call at most once per renderer and frame: a second call for a kept member would count it twice
// and could hide one that was not seen.
bool StaticGeometry::keep(const MeshRenderer& renderer) {
    const Handle handle = renderer.handle();
    // The slot index alone is not enough, since another component may occupy it by now; the whole
    // handle must match.
    if (handle.index >= memberSlots_.size() || memberSlots_[handle.index].handle != handle) {
        return false;
    }
    const std::size_t index = memberSlots_[handle.index].member;
    Member& member = members_[index];
    member.seenInFrame = frame_;
    // Counted before the check, so released members count too. With 10 members at frame start and
    // one moved, 10 are seen and endFrame() can skip its walk.
    ++seenThisFrame_;
    if (!unchanged(member, renderer)) {
        release(index);
        return false;
    }
    return true;
}

void StaticGeometry::endFrame() {
    // Usually every member was seen, and the set need not be walked again.
    const bool allSeen = seenThisFrame_ == membersAtFrameStart_;
    for (std::size_t i = 0; !allSeen && i < members_.size(); ++i) {
        if (members_[i].active && members_[i].seenInFrame != frame_) {
            release(i);
        }
    }
    for (const CellKey& key : dirtyCells_) {
        rebuild(cells_[key]);
    }
    dirtyCells_.clear();
}

// Leaves the index in the cell's list; rebuild() drops it there. Clearing the slot makes later
// keep() calls return false.
void StaticGeometry::release(std::size_t index) {
    Member& member = members_[index];
    member.active = false;
    memberSlots_[member.handle.index] = {};
    --memberCount_;
    // Elements 12 to 14 of the registered matrix are its translation. The object may have moved
    // on: registered at x = 40 it belongs to cell 1, and at x = 70 its current position would name
    // cell 2, leaving its old picture in cell 1.
    const auto& m = member.instance.world.m;
    touch(cellOf({m[12], m[13], m[14]}));
}

// Rounds down rather than toward zero: x = -5 gives cell -1 and x = 5 gives cell 0, where
// truncation would put both in 0.
StaticGeometry::CellKey StaticGeometry::cellOf(Vec3 position) {
    return {static_cast<std::int32_t>(std::floor(position.x / kCellSize)),
            static_cast<std::int32_t>(std::floor(position.y / kCellSize)),
            static_cast<std::int32_t>(std::floor(position.z / kCellSize))};
}

void StaticGeometry::touch(const CellKey& key) {
    Cell& cell = cells_[key];
    // The flag keeps a cell from being listed, and so rebuilt, more than once however many members
    // it loses.
    if (!cell.dirty) {
        cell.dirty = true;
        dirtyCells_.push_back(key);
    }
}

void StaticGeometry::rebuild(Cell& cell) {
    // A group is replaced whole, so the old one goes first. Group 0 means the renderer holds
    // nothing for this cell, which is how an emptied cell ends up.
    if (cell.group != 0) {
        renderer_.removeStaticGeometry(cell.group);
        cell.group = 0;
    }
    std::erase_if(cell.members, [this](std::size_t index) { return !members_[index].active; });
    std::vector<gfx::StaticInstance> instances;
    instances.reserve(cell.members.size());
    for (std::size_t index : cell.members) {
        instances.push_back(members_[index].instance);
    }
    if (!instances.empty()) {
        cell.group = renderer_.addStaticGeometry(instances);
    }
    cell.dirty = false;
}

void StaticGeometry::clear() {
    for (auto& [key, cell] : cells_) {
        if (cell.group != 0) {
            renderer_.removeStaticGeometry(cell.group);
        }
    }
    cells_.clear();
    dirtyCells_.clear();
    members_.clear();
    memberCount_ = 0;
    // Cleared together with keys_, whose raw addresses are only reliable while these references
    // hold the materials.
    materials_.clear();
    keys_.clear();
    memberSlots_.clear();
}

void StaticGeometry::mark(Handle handle, std::size_t member) {
    if (handle.index >= memberSlots_.size()) {
        memberSlots_.resize(handle.index + 1);
    }
    memberSlots_[handle.index] = {handle, member};
}

gfx::MaterialKey StaticGeometry::keyFor(const MaterialRef& material) {
    if (!material) {
        return 0;  // no binding: drawn white, as a renderer without a material is
    }
    auto [found, added] = keys_.try_emplace(material.get(), 0);
    if (added) {
        materials_.push_back(material);
        // Taken after the push, so the first material gets key 1 and 0 stays free for none.
        found->second = static_cast<gfx::MaterialKey>(materials_.size());
    }
    return found->second;
}

// Looks are resolved at each call, so a new colour on a registered material shows without merging
// any cell again.
void StaticGeometry::appendBindings(std::vector<gfx::StaticMaterialBinding>& out) const {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        out.push_back({static_cast<gfx::MaterialKey>(i + 1), resources_.material(materials_[i].get())});
    }
}

} // namespace platform::present
