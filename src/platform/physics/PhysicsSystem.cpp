/*
 * Connects colliders, rigidbodies and transforms to the simulated bodies in physics_. A fixed step
 * copies moved transforms in, steps the simulation, copies dynamic poses out and then sends the
 * contact reports. A collider holds the BodyId of its body, and the body holds the collider's
 * handle as its key, so either can be found from the other without a stored pointer. The transform
 * version kept in the collider tells whether its body is up to date. When colliders come or go,
 * assignRoles picks the leading collider again and sets the kind of the object's bodies.
 */
#include "platform/physics/PhysicsSystem.h"

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsConversions.h"
#include "platform/physics/Rigidbody.h"

namespace platform {
namespace {

// Bodies carry their collider's component handle, so a report or a ray hit finds the
// collider again, or finds it gone.
std::uint64_t keyOf(Handle handle) { return (std::uint64_t{handle.index} << 32) | handle.generation; }
// Reverses keyOf: index 3 with generation 7 packs to 12884901895, whose high half is 3 and low
// half 7.
Handle handleOf(std::uint64_t key) {
    return Handle{static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xffffffffu)};
}

AxisLocks locksOf(const Rigidbody& rigidbody) {
    const FrozenAxes position = rigidbody.freezePosition();
    const FrozenAxes rotation = rigidbody.freezeRotation();
    return AxisLocks{{position.x, position.y, position.z}, {rotation.x, rotation.y, rotation.z}};
}

const RegisterSceneSetting<Vec3> gravitySetting{
    "gravity", Vec3{0, -9.81f, 0}, [](World& world, const Vec3& g) { world.system<PhysicsSystem>().setGravity(g); }};
const RegisterSceneSetting<float> rateSetting{
    "physicsRate", static_cast<float>(PhysicsSystem::kDefaultRate),
    [](World& world, const float& rate) { world.system<PhysicsSystem>().setRate(rate); }};
const RegisterSceneSetting<bool> raySetting{
    "rayHitsTriggers", true, [](World& world, const bool& hit) { world.system<PhysicsSystem>().setRaysHitTriggers(hit); }};

} // namespace

PhysicsSystem::PhysicsSystem(World& world) : world_(world) {}

// Syncing first lets the step see moves made since the last one. Write-back comes before the
// reports, so handlers find transforms where the step left them; objects that handlers move are
// picked up by the sync of the next step.
void PhysicsSystem::fixedStep(double stepSeconds) {
    syncMovedObjects();
    physics_.step(static_cast<float>(stepSeconds));
    writeBackDynamicBodies();
    deliverReports();
}

Vec3 PhysicsSystem::gravity() const { return fromPhysics(physics_.gravity()); }

void PhysicsSystem::setGravity(Vec3 gravity) { physics_.setGravity(toPhysics(gravity)); }

bool PhysicsSystem::raysHitTriggers() const { return physics_.raysHitTriggers(); }

void PhysicsSystem::setRaysHitTriggers(bool hit) { physics_.setRaysHitTriggers(hit); }

void PhysicsSystem::setRate(double stepsPerSecond) {
    // The check keeps the division below from giving an infinite, negative or NaN step; 120 steps
    // per second give about 0.00833 s.
    if (!std::isfinite(stepsPerSecond) || stepsPerSecond <= 0.0) {
        Log::write("Physics: the physics rate must be positive, got " + std::to_string(stepsPerSecond) + "; using " +
                   std::to_string(kDefaultRate));
        stepsPerSecond = kDefaultRate;
    }
    world_.setFixedStep(1.0 / stepsPerSecond);
}

double PhysicsSystem::rate() const { return 1.0 / world_.time().fixedDeltaTime; }

std::optional<RaycastHit> PhysicsSystem::rayTest(Vec3 origin, Vec3 direction, float length) {
    // Moves made since the last step are copied in first, otherwise the ray would test old poses.
    syncMovedObjects();
    const std::optional<platform::RayHit> hit = physics_.rayTest(toPhysics(origin), toPhysics(direction), length);
    if (!hit) {
        return std::nullopt;
    }
    Collider* collider = colliderOf(hit->key);
    // The key may no longer resolve to a collider; that counts as a miss.
    if (!collider) {
        return std::nullopt;
    }
    return RaycastHit{collider, &collider->gameObject(), fromPhysics(hit->point), fromPhysics(hit->normal),
                      hit->distance};
}

// The body starts out static and disabled. body_ and syncedVersion_ are stored before assignRoles
// runs, because it skips colliders without a body and then sets the real kind.
void PhysicsSystem::attach(Collider& collider) {
    const Transform& transform = collider.transform();
    BodyDesc desc;
    desc.shape = collider.worldShape(transform.lossyScale());
    desc.pose = BodyPose{toPhysics(transform.position()), toPhysics(transform.rotation())};
    desc.trigger = collider.isTrigger();
    desc.enabled = false; // enabled by onEnable, which follows creation on an active object
    desc.key = keyOf(collider.handle());
    collider.body_ = physics_.addBody(desc);
    collider.syncedVersion_ = transform.worldVersion();
    assignRoles(collider.gameObject());
}

// removeBody drops the body's pairs without reports. Passing the collider as the leaving one lets
// the next collider of an object with a Rigidbody take the lead.
void PhysicsSystem::detach(Collider& collider) {
    physics_.removeBody(collider.body_);
    collider.body_ = {};
    assignRoles(collider.gameObject(), &collider);
}

void PhysicsSystem::setColliderEnabled(Collider& collider, bool enabled) {
    if (enabled) {
        sync(collider); // it may have moved while it was out
    }
    physics_.setEnabled(collider.body_, enabled);
}

void PhysicsSystem::reshape(Collider& collider) {
    // A body that skipped its turns (see turnMoves) catches up before its shape is placed anew.
    syncObject(collider.gameObject());
    physics_.setTrigger(collider.body_, collider.isTrigger());
    physics_.setShape(collider.body_, collider.worldShape(collider.transform().lossyScale()));
    // A new trigger flag or centre can change whether turns matter, so the listener is set again.
    listenForMoves(collider.gameObject());
}

void PhysicsSystem::assignRoles(GameObject& object, const Component* leaving) {
    syncObject(object); // likewise before its roles change
    Rigidbody* rigidbody = nullptr;
    // The first Rigidbody that is not leaving decides for the whole object.
    for (Rigidbody* candidate : object.getComponents<Rigidbody>()) {
        if (candidate != leaving) {
            rigidbody = candidate;
            break;
        }
    }
    Collider* lead = nullptr;
    for (Collider* collider : object.getComponents<Collider>()) {
        if (collider == leaving || !physics_.contains(collider->body_)) {
            continue;
        }
        const BodyId body = collider->body_;
        if (!rigidbody) {
            physics_.setKind(body, BodyKind::Static);
        } else if (!lead) {
            lead = collider;
            // Set before the kind, so that a body rebuilt by setKind already has the right mass,
            // gravity and locks. setKind does nothing when the kind is unchanged, and these calls
            // still take effect.
            physics_.setMass(body, rigidbody->mass());
            physics_.setUseGravity(body, rigidbody->useGravity());
            physics_.setLocks(body, locksOf(*rigidbody));
            physics_.setKind(body, rigidbody->isKinematic() ? BodyKind::Kinematic : BodyKind::Dynamic);
        } else {
            physics_.setKind(body, BodyKind::Kinematic);
        }
    }
    if (rigidbody) {
        // lead is null when no collider with a body remains; velocityOf then returns zero and the
        // velocity setters do nothing.
        rigidbody->body_.reset(lead);
    }
    listenForMoves(object);
}

void PhysicsSystem::listenForMoves(GameObject& object) {
    bool listening = false;
    bool turnsMatter = false;
    for (const Collider* collider : object.getComponents<Collider>()) {
        if (physics_.contains(collider->body_)) {
            listening = true;
            // One collider that can tell a turn is enough for the whole object.
            turnsMatter = turnsMatter || turnMoves(*collider);
        }
    }
    object.transform().setMoveListener(listening, turnsMatter);
}

// A sphere turned about its centre keeps its place and box; a static body or a trigger has no
// velocity that the turn could give it. So a spinning gem, a static trigger sphere, is never
// synced while it only spins, and costs the physics nothing however many a level holds.
bool PhysicsSystem::turnMoves(const Collider& collider) const {
    const bool centredSphere =
        collider.worldShape(Vec3::one()).kind == ShapeKind::Sphere && collider.center() == Vec3{};
    switch (physics_.kind(collider.body_)) {
    case BodyKind::Static:
        return !centredSphere;
    case BodyKind::Kinematic:
        // The turn of a solid kinematic sphere becomes an angular velocity, which friction can
        // pass on to dynamic bodies.
        return !centredSphere || !collider.isTrigger();
    case BodyKind::Dynamic:
        // A dynamic body has to hear of turns too, or the next write-back would put its old
        // rotation over the new one.
        break;
    }
    return true;
}

// Only adds; entries whose Rigidbody is gone are dropped in writeBackDynamicBodies.
void PhysicsSystem::track(Rigidbody& rigidbody) { rigidbodies_.emplace_back(&rigidbody); }

Vec3 PhysicsSystem::velocityOf(const Rigidbody& rigidbody) const {
    const Collider* body = rigidbody.body_.get();
    return body ? fromPhysics(physics_.velocity(body->body_)) : Vec3{};
}

void PhysicsSystem::setVelocityOf(const Rigidbody& rigidbody, Vec3 velocity) {
    if (const Collider* body = rigidbody.body_.get()) {
        physics_.setVelocity(body->body_, toPhysics(velocity));
    }
}

void PhysicsSystem::changeVelocityOf(const Rigidbody& rigidbody, Vec3 change) {
    if (const Collider* body = rigidbody.body_.get()) {
        physics_.changeVelocity(body->body_, toPhysics(change));
    }
}

// Copies the transform into the body only if its version differs from the one last copied. The
// shape goes first: a changed shape also resets the previous pose from which a kinematic body gets
// its velocity, so setting the pose afterwards keeps the move in that velocity.
void PhysicsSystem::sync(Collider& collider) {
    const Transform& transform = collider.transform();
    const std::uint64_t version = transform.worldVersion();
    if (version == collider.syncedVersion_) {
        return;
    }
    collider.syncedVersion_ = version;
    physics_.setShape(collider.body_, collider.worldShape(transform.lossyScale()));
    physics_.setPose(collider.body_, BodyPose{toPhysics(transform.position()), toPhysics(transform.rotation())});
}

void PhysicsSystem::syncObject(GameObject& object) {
    for (Collider* collider : object.getComponents<Collider>()) {
        if (physics_.contains(collider->body_)) {
            sync(*collider);
        }
    }
}

void PhysicsSystem::syncMovedObjects() {
    for (const Handle handle : world_.takeMovedObjects()) {
        // An object destroyed since it moved no longer resolves and is skipped.
        if (GameObject* object = world_.resolveObject(handle)) {
            syncObject(*object);
        }
    }
}

void PhysicsSystem::writeBackDynamicBodies() {
    std::erase_if(rigidbodies_, [](const Ref<Rigidbody>& rigidbody) { return !rigidbody; });
    for (const Ref<Rigidbody>& rigidbody : rigidbodies_) {
        Collider* lead = rigidbody->body_.get();
        // Kinematic objects are moved by their transforms and disabled bodies stand still, so
        // neither has a pose to copy back.
        if (!lead || rigidbody->isKinematic() || !lead->isActiveAndEnabled()) {
            continue;
        }
        const std::optional<BodyPose> pose = physics_.pose(lead->body_);
        if (!pose) {
            continue;
        }
        Transform& transform = rigidbody->transform();
        const Vec3 position = fromPhysics(pose->position);
        const Quat rotation = fromPhysics(pose->rotation);
        if (position != transform.position() || rotation != transform.rotation()) {
            transform.setPositionAndRotation(position, rotation);
        }
        // The body is where the transform now says: no teleport back at the next sync.
        lead->syncedVersion_ = transform.worldVersion();
        // The other colliders are kinematic and ride along: they get the new pose now, and the
        // next step derives their velocity from it.
        for (Collider* follower : rigidbody->gameObject().getComponents<Collider>()) {
            if (follower != lead && physics_.contains(follower->body_)) {
                sync(*follower);
            }
        }
    }
}

void PhysicsSystem::deliverReports() {
    const std::vector<ContactReport> reports = physics_.reports(); // handlers may add bodies
    for (const ContactReport& report : reports) {
        // These references are read again inside deliver, because the first handler can destroy
        // either collider.
        const Ref<Collider> first(colliderOf(report.firstKey));
        const Ref<Collider> second(colliderOf(report.secondKey));
        // Each side hears of the other; a side destroyed by the first delivery hears nothing.
        const auto deliver = [&](const Ref<Collider>& to, const Ref<Collider>& from) {
            Collider* receiver = to.get();
            Collider* other = from.get();
            if (!receiver || !other) {
                return;
            }
            const std::string tag = other->gameObject().tag(); // a handler may retag the object
            const Contact contact{other, &other->gameObject(), tag};
            switch (report.event) {
            case ContactEvent::TriggerEnter:
                world_.sendTriggerEnter(receiver->gameObject(), contact);
                break;
            case ContactEvent::CollisionBegin:
                world_.sendCollisionEnter(receiver->gameObject(), contact);
                break;
            case ContactEvent::CollisionEnd:
                world_.sendCollisionExit(receiver->gameObject(), contact);
                break;
            }
        };
        deliver(first, second);
        deliver(second, first);
    }
}

// Gives null when the handle no longer resolves or names another kind of component.
Collider* PhysicsSystem::colliderOf(std::uint64_t key) const {
    return dynamic_cast<Collider*>(world_.resolveComponent(handleOf(key)));
}

} // namespace platform
