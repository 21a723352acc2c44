/*
 * Wraps a Bullet dynamics world behind BodyId handles. Impl::find resolves a handle to a
 * heap-allocated BodyRecord that owns the shape and the rigid body; a stale handle finds nothing,
 * and the methods then do nothing or return a default. Poses passed in and out are those of the
 * owning object, while Bullet holds the centre of the shape, so bodyTransform and objectPose
 * convert between them. Changes of kind, trigger flag or shape type go through rebuild; lighter
 * changes are made in place. After simulating, step collects the touching pairs and ContactTracker
 * turns them into reports.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/physics/ContactTracker.h"
#include "platform/physics/bullet/SparseDynamicsWorld.h"
#include "platform/physics/bullet/StaticBatchBroadphase.h"

namespace platform {
namespace {

// Smallest edge or radius a shape keeps, so zero, negative or broken sizes still give a
// valid shape instead of a degenerate one.
constexpr float kMinimumExtent = 1e-4f;

btVector3 toBullet(const PhysicsVector& v) { return {v[0], v[1], v[2]}; }
PhysicsVector fromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBullet(const PhysicsQuaternion& q) { return {q[0], q[1], q[2], q[3]}; }
PhysicsQuaternion fromBullet(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

bool allFinite(const PhysicsVector& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool allFinite(const PhysicsQuaternion& q) {
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
}

// Gives 2 for -2, and 0.0001 for 0, NaN or infinity.
float safeExtent(float value) {
    return std::isfinite(value) ? std::max(std::fabs(value), kMinimumExtent) : kMinimumExtent;
}

// Cleans a shape before it is stored or compared. Without it a NaN size would never equal the
// stored one, and setShape would swap the shape on every call.
BodyShape sanitised(BodyShape shape) {
    for (float& edge : shape.size) {
        edge = safeExtent(edge);
    }
    shape.radius = safeExtent(shape.radius);
    if (!allFinite(shape.centre)) {
        shape.centre = {};
    }
    return shape;
}

// Zero must not get through, because Bullet treats a mass of 0 as static. NaN, infinity and
// negative values become 1 as well.
float sanitisedMass(float mass) {
    if (std::isfinite(mass) && mass > 0.0f) {
        return mass;
    }
    Log::write("Physics: a dynamic body needs a positive mass, got " + std::to_string(mass) + "; using 1");
    return 1.0f;
}

std::unique_ptr<btCollisionShape> makeShape(const BodyShape& shape) {
    if (shape.kind == ShapeKind::Sphere) {
        return std::make_unique<btSphereShape>(shape.radius);
    }
    // btBoxShape takes half extents: a size of (2, 4, 6) becomes (1, 2, 3).
    return std::make_unique<btBoxShape>(toBullet(shape.size) * btScalar(0.5));
}

// A frozen axis gets 0 and a free one 1. Bullet multiplies by these factors per axis, so freezing
// y alone gives (1, 0, 1).
btVector3 lockFactor(const std::array<bool, 3>& frozen) {
    return {frozen[0] ? 0.0f : 1.0f, frozen[1] ? 0.0f : 1.0f, frozen[2] ? 0.0f : 1.0f};
}

// Zero-length rotations mean "unset"; anything else is normalised. Empty when not finite.
std::optional<btQuaternion> usableRotation(const PhysicsQuaternion& rotation) {
    if (!allFinite(rotation)) {
        return std::nullopt;
    }
    btQuaternion q = toBullet(rotation);
    const btScalar length = q.length();
    // A rotation of (0, 0, 0, 2) ends up as (0, 0, 0, 1), while one of length 1e-6 or less is
    // never divided by its length.
    if (!(length > btScalar(1e-6))) {
        return btQuaternion::getIdentity();
    }
    return q / length;
}

// Holds what is needed to set a body up anew: rebuild changes a field and configure reads the
// fields back. collisionShape is declared before rigidBody, so the rigid body, which points to the
// shape, is destroyed first.
struct BodyRecord {
    BodyId id;
    BodyKind kind = BodyKind::Static;
    BodyShape shape;
    bool trigger = false;
    bool enabled = true;
    bool useGravity = true;
    float mass = 1.0f;
    AxisLocks locks;
    std::uint64_t key = 0;
    bool badPoseLogged = false; // one log line per body, not one per frame
    std::unique_ptr<btCollisionShape> collisionShape;
    std::unique_ptr<btRigidBody> rigidBody;
};

// Relies on addBody storing the record's address as the user pointer. Records are heap-allocated,
// so the address holds while the slot vector grows.
const BodyRecord& recordOf(const btCollisionObject* object) {
    return *static_cast<const BodyRecord*>(object->getUserPointer());
}

// Static pairs never meet; solid pairs matter only with a dynamic body, trigger pairs with any
// body that moves.
bool pairMatters(const BodyRecord& a, const BodyRecord& b) {
    if (a.trigger || b.trigger) {
        return a.kind != BodyKind::Static || b.kind != BodyKind::Static;
    }
    return a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic;
}

// Bullet asks this when two boxes begin to overlap, and the answer stands while the pair exists. A
// kind or trigger flag changed on a body inside the world would therefore go unnoticed, which is
// why rebuild takes the body out first.
class PairFilter : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        return pairMatters(recordOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject)),
                           recordOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject)));
    }
};

// A trigger overlap needs real penetration; a solid contact counts while Bullet keeps its
// contact points, which stay through the small gaps of a body resting on the floor.
bool manifoldTouches(const btPersistentManifold& manifold, bool trigger) {
    if (!trigger) {
        return manifold.getNumContacts() > 0;
    }
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        // Distance is negative when the shapes overlap: -0.01 touches, 0.01 is only near.
        if (manifold.getContactPoint(i).getDistance() <= btScalar(0)) {
            return true;
        }
    }
    return false;
}

class TriggerAwareRay : public btCollisionWorld::ClosestRayResultCallback {
public:
    TriggerAwareRay(const btVector3& from, const btVector3& to, bool hitTriggers)
        : ClosestRayResultCallback(from, to), hitTriggers_(hitTriggers) {}

    // Keeps the base test and then drops triggers unless they are wanted; a trigger is known by
    // the no-contact-response flag that configure sets.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!ClosestRayResultCallback::needsCollision(proxy)) {
            return false;
        }
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return hitTriggers_ || object->hasContactResponse();
    }

private:
    bool hitTriggers_;
};

} // namespace

// Owns the Bullet objects and the body slots. The world is given pointers to the dispatcher,
// broadphase, solver and configuration, so these are declared before it and outlive it; slots come
// after it, so the records are destroyed first.
struct PhysicsWorld::Impl {
    struct Slot {
        std::uint32_t generation = 0;
        std::unique_ptr<BodyRecord> record;
    };

    Settings settings;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    StaticBatchBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    SparseDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots; // reused last-in first-out, the same on every run
    std::size_t liveBodies = 0;
    ContactTracker tracker;
    std::vector<ContactReport> pending; // reports made between steps, handed out by the next one
    std::vector<ContactReport> reports;

    explicit Impl(const Settings& initial) : settings(initial) {
        // The filter has to be in place before the first body enters, so that it judges every
        // pair.
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        if (!allFinite(settings.gravity)) {
            settings.gravity = Settings{}.gravity;
        }
        world.setGravity(toBullet(settings.gravity));
    }

    // slots is destroyed before world, so enabled bodies leave the world here while they still
    // exist; disabled ones are not in it.
    ~Impl() {
        for (Slot& slot : slots) {
            if (slot.record && slot.record->enabled) {
                world.removeRigidBody(slot.record->rigidBody.get());
            }
        }
    }

    // Compares the generation: after slot 4 is reused, a kept {4, 1} no longer matches generation
    // 2 and gives null. An emptied slot gives null through its missing record.
    BodyRecord* find(BodyId id) const {
        if (!id.isSet() || id.index >= slots.size()) {
            return nullptr;
        }
        const Slot& slot = slots[id.index];
        return slot.generation == id.generation ? slot.record.get() : nullptr;
    }

    // The body sits at the shape's centre, whose offset turns with the object: position (5, 0, 0),
    // a quarter turn about y and centre (0, 0, 1) give an origin of (6, 0, 0).
    btTransform bodyTransform(const BodyRecord& record, const btVector3& position, const btQuaternion& rotation) const {
        const btVector3 origin = position + quatRotate(rotation, toBullet(record.shape.centre));
        return btTransform(rotation, origin);
    }

    // Undoes bodyTransform with the centre held in the record, so that centre must still be the
    // one the transform was built with.
    BodyPose objectPose(const BodyRecord& record) const {
        const btTransform& transform = record.rigidBody->getWorldTransform();
        const btQuaternion rotation = transform.getRotation();
        const btVector3 position = transform.getOrigin() - quatRotate(rotation, toBullet(record.shape.centre));
        return BodyPose{fromBullet(position), fromBullet(rotation)};
    }

    // Mass, flags, gravity and locks for the record's kind; only while out of the world.
    void configure(BodyRecord& record) {
        btRigidBody& body = *record.rigidBody;
        // The flags are worked out here but written after the mass: setMassProps with mass 0
        // raises the static flag by itself, which would otherwise stay on a kinematic body.
        int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                                 btCollisionObject::CF_KINEMATIC_OBJECT |
                                                 btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (record.kind == BodyKind::Dynamic) {
            refreshMass(record);
        } else {
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            flags |= record.kind == BodyKind::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                                        : btCollisionObject::CF_STATIC_OBJECT;
        }
        if (record.trigger) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        }
        body.setCollisionFlags(flags);
        body.updateInertiaTensor();
        applyLocks(record);
        // Gravity comes after the mass, because Bullet turns the acceleration into a force with
        // the mass the body has at that moment.
        applyGravity(record);
    }

    // Mass and inertia of a dynamic body from its mass and current shape.
    void refreshMass(BodyRecord& record) {
        btVector3 inertia(0, 0, 0);
        record.collisionShape->calculateLocalInertia(record.mass, inertia);
        record.rigidBody->setMassProps(record.mass, inertia);
        record.rigidBody->updateInertiaTensor();
    }

    void applyLocks(BodyRecord& record) {
        btRigidBody& body = *record.rigidBody;
        const btVector3 linear = lockFactor(record.locks.position);
        body.setLinearFactor(linear);
        body.setAngularFactor(lockFactor(record.locks.rotation));
        // The present speed is cut too, not just later changes: with y frozen, (2, -3, 1) becomes
        // (2, 0, 1).
        body.setLinearVelocity(body.getLinearVelocity() * linear);
        body.setAngularVelocity(body.getAngularVelocity() * lockFactor(record.locks.rotation));
    }

    void applyGravity(BodyRecord& record) {
        btRigidBody& body = *record.rigidBody;
        const bool pulled = record.useGravity && record.kind == BodyKind::Dynamic;
        // The flag stops the Bullet world from giving its own gravity to this body on entry or in
        // setGravity; a zero gravity alone would be overwritten.
        body.setFlags(pulled ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(pulled ? toBullet(settings.gravity) : btVector3(0, 0, 0));
    }

    void enterWorld(BodyRecord& record) {
        btRigidBody* body = record.rigidBody.get();
        world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        // Static bodies rest for good; moving ones never sleep, which keeps the step free of
        // island bookkeeping and the results independent of sleep timers.
        body->forceActivationState(record.kind == BodyKind::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }

    void leaveWorld(BodyRecord& record) {
        world.removeRigidBody(record.rigidBody.get());
    }

    // Runs `change` with the body out of the world, so its pairs are found anew afterwards.
    template <typename Change>
    void rebuild(BodyRecord& record, Change change) {
        // A disabled body is already out, so it is only changed and configured. The tracker is
        // left alone: a pair that still touches after the next step, with the same trigger flag,
        // reports neither an end nor a new begin.
        if (record.enabled) {
            leaveWorld(record);
        }
        change();
        configure(record);
        if (record.enabled) {
            enterWorld(record);
        }
    }

    void logBadPose(BodyRecord& record) {
        if (!record.badPoseLogged) {
            record.badPoseLogged = true;
            Log::write("Physics: ignored a non-finite pose for body " + std::to_string(record.key));
        }
    }

    void collectReports() {
        std::vector<ContactTracker::Pair> touching;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
            // Bullet can keep a manifold for two overlapping boxes whose shapes have no contact.
            if (manifold.getNumContacts() == 0) {
                continue;
            }
            const BodyRecord& a = recordOf(manifold.getBody0());
            const BodyRecord& b = recordOf(manifold.getBody1());
            const bool trigger = a.trigger || b.trigger;
            if (pairMatters(a, b) && manifoldTouches(manifold, trigger)) {
                // Manifold order does not matter, nor does a pair found twice, as update sorts and
                // removes duplicates.
                touching.push_back(ContactTracker::makePair(a.id, a.key, b.id, b.key, trigger));
            }
        }
        tracker.update(std::move(touching), reports);
    }
};

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Settings{}) {}

PhysicsWorld::PhysicsWorld(const Settings& settings) : impl_(std::make_unique<Impl>(settings)) {}

PhysicsWorld::~PhysicsWorld() = default;

// The record is finished, with its id and pose, before it enters the world, since PairFilter and
// the contact reports read it from then on.
BodyId PhysicsWorld::addBody(const BodyDesc& desc) {
    auto record = std::make_unique<BodyRecord>();
    record->kind = desc.kind;
    record->shape = sanitised(desc.shape);
    record->trigger = desc.trigger;
    record->enabled = desc.enabled;
    record->useGravity = desc.useGravity;
    record->mass = desc.kind == BodyKind::Dynamic ? sanitisedMass(desc.mass) : desc.mass;
    record->locks = desc.locks;
    record->key = desc.key;
    record->collisionShape = makeShape(record->shape);

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, record->collisionShape.get());
    record->rigidBody = std::make_unique<btRigidBody>(info);
    record->rigidBody->setUserPointer(record.get());

    BodyPose pose = desc.pose;
    const std::optional<btQuaternion> rotation = usableRotation(pose.rotation);
    // A bad position or rotation does not refuse the body: it is placed at the origin, still
    // turned if its rotation was usable.
    if (!allFinite(pose.position) || !rotation) {
        impl_->logBadPose(*record);
        pose = BodyPose{};
    }
    const btTransform transform =
        impl_->bodyTransform(*record, toBullet(pose.position), rotation.value_or(btQuaternion::getIdentity()));
    record->rigidBody->setWorldTransform(transform);
    // Both poses start equal, so a kinematic body has no velocity until it is moved.
    record->rigidBody->setInterpolationWorldTransform(transform);

    std::uint32_t index = 0;
    if (!impl_->freeSlots.empty()) {
        index = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    Impl::Slot& slot = impl_->slots[index];
    // A fresh slot goes from 0 to 1, so generation 0 never names a body; a reused one moves past
    // the handle given out before.
    ++slot.generation;
    record->id = BodyId{index, slot.generation};
    impl_->configure(*record);
    if (record->enabled) {
        impl_->enterWorld(*record);
    }
    slot.record = std::move(record);
    ++impl_->liveBodies;
    return slot.record->id;
}

// The body leaves the world before its record is destroyed, and its pairs are forgotten without
// reports. The old handle stops resolving at once because the slot is empty.
void PhysicsWorld::removeBody(BodyId body) {
    BodyRecord* record = impl_->find(body);
    if (!record) {
        return;
    }
    if (record->enabled) {
        impl_->leaveWorld(*record);
    }
    impl_->tracker.forget(body);
    Impl::Slot& slot = impl_->slots[body.index];
    slot.record.reset();
    // Generation 0 means "no body", so a wrapped counter skips it.
    if (slot.generation == UINT32_MAX) {
        slot.generation = 0;
    }
    impl_->freeSlots.push_back(body.index);
    --impl_->liveBodies;
}

bool PhysicsWorld::contains(BodyId body) const { return impl_->find(body) != nullptr; }

std::size_t PhysicsWorld::bodyCount() const { return impl_->liveBodies; }

void PhysicsWorld::setKind(BodyId body, BodyKind kind) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->kind == kind) {
        return;
    }
    impl_->rebuild(*record, [&] {
        record->kind = kind;
        if (kind == BodyKind::Dynamic) {
            // setMass stores the mass of a body that is not dynamic unchecked, so it is checked
            // here.
            record->mass = sanitisedMass(record->mass);
        }
    });
}

void PhysicsWorld::setTrigger(BodyId body, bool trigger) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->trigger == trigger) {
        return;
    }
    // The flag decides both the pairs and the contact response, so a full rebuild is needed.
    impl_->rebuild(*record, [&] { record->trigger = trigger; });
}

void PhysicsWorld::setEnabled(BodyId body, bool enabled) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->enabled == enabled) {
        return;
    }
    record->enabled = enabled;
    if (enabled) {
        impl_->enterWorld(*record);
    } else {
        impl_->leaveWorld(*record);
        // The ends wait in pending until the next step, which hands them out ahead of its own
        // reports.
        impl_->tracker.endPairsOf(body, impl_->pending);
    }
}

void PhysicsWorld::setShape(BodyId body, const BodyShape& shape) {
    BodyRecord* record = impl_->find(body);
    if (!record) {
        return;
    }
    const BodyShape clean = sanitised(shape);
    if (clean.kind == record->shape.kind && clean.size == record->shape.size && clean.radius == record->shape.radius &&
        clean.centre == record->shape.centre) {
        return;
    }
    // The object's pose is read with the old centre and applied again with the new one below. For
    // an unturned object at x = 10 whose centre moves from 0 to 1, the body goes from 10 to 11 and
    // the object stays.
    const BodyPose pose = impl_->objectPose(*record);
    const bool newType = clean.kind != record->shape.kind;
    auto swapShape = [&] {
        record->shape = clean;
        std::unique_ptr<btCollisionShape> next = makeShape(clean);
        // The rigid body is pointed at the new shape before the move below frees the old one.
        record->rigidBody->setCollisionShape(next.get());
        record->collisionShape = std::move(next);
    };
    if (newType) {
        // Bullet picks the collision routine per pair by shape type, so a new type re-pairs.
        impl_->rebuild(*record, swapShape);
    } else {
        swapShape();
        if (record->kind == BodyKind::Dynamic) {
            impl_->refreshMass(*record);
        }
    }
    const std::optional<btQuaternion> rotation = usableRotation(pose.rotation);
    const btTransform transform =
        impl_->bodyTransform(*record, toBullet(pose.position), rotation.value_or(btQuaternion::getIdentity()));
    record->rigidBody->setWorldTransform(transform);
    // The previous pose is set as well, so a shifted centre gives a kinematic body no velocity.
    record->rigidBody->setInterpolationWorldTransform(transform);
    if (record->enabled) {
        // Refreshes the box for the new size and place; after a rebuild it was still made from the
        // old transform.
        impl_->world.updateSingleAabb(record->rigidBody.get());
    }
}

void PhysicsWorld::setMass(BodyId body, float mass) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->mass == mass) {
        return;
    }
    record->mass = record->kind == BodyKind::Dynamic ? sanitisedMass(mass) : mass;
    if (record->kind == BodyKind::Dynamic) {
        impl_->refreshMass(*record);
    }
}

void PhysicsWorld::setUseGravity(BodyId body, bool useGravity) {
    BodyRecord* record = impl_->find(body);
    if (!record) {
        return;
    }
    record->useGravity = useGravity;
    impl_->applyGravity(*record);
}

void PhysicsWorld::setLocks(BodyId body, const AxisLocks& locks) {
    BodyRecord* record = impl_->find(body);
    if (!record) {
        return;
    }
    record->locks = locks;
    impl_->applyLocks(*record);
}

// Places the body so that its object has the given pose. An unknown body or a non-finite pose
// returns false and changes no pose; the velocity of a dynamic body is kept.
bool PhysicsWorld::setPose(BodyId body, const BodyPose& pose) {
    BodyRecord* record = impl_->find(body);
    if (!record) {
        return false;
    }
    const std::optional<btQuaternion> rotation = usableRotation(pose.rotation);
    if (!allFinite(pose.position) || !rotation) {
        impl_->logBadPose(*record);
        return false;
    }
    btRigidBody& rigidBody = *record->rigidBody;
    const btTransform transform = impl_->bodyTransform(*record, toBullet(pose.position), *rotation);
    const btTransform& current = rigidBody.getWorldTransform();
    if (transform.getOrigin() == current.getOrigin() && transform.getRotation() == current.getRotation()) {
        return true; // an unmoved static body must not wake the broad phase
    }
    // A sphere's box follows its centre only: spinning gems never wake the broad phase.
    const bool boxMoved = record->shape.kind != ShapeKind::Sphere || transform.getOrigin() != current.getOrigin();
    rigidBody.setWorldTransform(transform);
    if (record->kind != BodyKind::Kinematic) {
        // Kinematic bodies keep their previous pose here: the step derives their velocity from it.
        rigidBody.setInterpolationWorldTransform(transform);
    }
    if (record->enabled && boxMoved) {
        impl_->world.updateSingleAabb(&rigidBody);
    }
    return true;
}

std::optional<BodyPose> PhysicsWorld::pose(BodyId body) const {
    const BodyRecord* record = impl_->find(body);
    if (!record) {
        return std::nullopt;
    }
    return impl_->objectPose(*record);
}

BodyKind PhysicsWorld::kind(BodyId body) const {
    const BodyRecord* record = impl_->find(body);
    // An unknown body reads as static, so call contains first where the difference matters.
    return record ? record->kind : BodyKind::Static;
}

PhysicsVector PhysicsWorld::velocity(BodyId body) const {
    const BodyRecord* record = impl_->find(body);
    return record ? fromBullet(record->rigidBody->getLinearVelocity()) : PhysicsVector{};
}

void PhysicsWorld::setVelocity(BodyId body, const PhysicsVector& velocity) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->kind != BodyKind::Dynamic || !allFinite(velocity)) {
        return;
    }
    // A frozen axis has factor 0, so a velocity set on it is dropped.
    record->rigidBody->setLinearVelocity(toBullet(velocity) * record->rigidBody->getLinearFactor());
}

void PhysicsWorld::changeVelocity(BodyId body, const PhysicsVector& change) {
    BodyRecord* record = impl_->find(body);
    if (!record || record->kind != BodyKind::Dynamic || !allFinite(change)) {
        return;
    }
    btRigidBody& rigidBody = *record->rigidBody;
    // The change is a difference in speed whatever the mass: (1, 0, 0) plus (0, 2, 0) gives (1, 2,
    // 0) when no axis is frozen.
    rigidBody.setLinearVelocity(rigidBody.getLinearVelocity() + toBullet(change) * rigidBody.getLinearFactor());
}

void PhysicsWorld::setGravity(const PhysicsVector& gravity) {
    if (!allFinite(gravity)) {
        Log::write("Physics: ignored a non-finite gravity");
        return;
    }
    // Kept in settings too, because applyGravity reads it when a body is configured.
    impl_->settings.gravity = gravity;
    impl_->world.setGravity(toBullet(gravity));
}

PhysicsVector PhysicsWorld::gravity() const { return impl_->settings.gravity; }

void PhysicsWorld::setRaysHitTriggers(bool hit) { impl_->settings.raysHitTriggers = hit; }

bool PhysicsWorld::raysHitTriggers() const { return impl_->settings.raysHitTriggers; }

void PhysicsWorld::step(float seconds) {
    // A refused step leaves pending alone, so those reports wait for a step that runs.
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        return;
    }
    impl_->reports = std::move(impl_->pending);
    impl_->pending.clear();
    // No sub-steps: the caller owns the fixed-rate clock and asks for each step itself.
    impl_->world.stepSimulation(seconds, 0);
    impl_->collectReports();
}

const std::vector<ContactReport>& PhysicsWorld::reports() const { return impl_->reports; }

std::uint64_t PhysicsWorld::broadphaseUpdates() const { return impl_->broadphase.boxUpdates(); }

std::optional<RayHit> PhysicsWorld::rayTest(const PhysicsVector& origin, const PhysicsVector& direction,
                                            float length) const {
    if (!allFinite(origin) || !allFinite(direction) || !std::isfinite(length) || length <= 0.0f) {
        return std::nullopt;
    }
    btVector3 unit = toBullet(direction);
    const btScalar norm = unit.length();
    // A direction of almost no length cannot be normalised and counts as a miss.
    if (!(norm > btScalar(1e-12))) {
        return std::nullopt;
    }
    unit /= norm;
    const btVector3 from = toBullet(origin);
    const btVector3 to = from + unit * length;
    TriggerAwareRay callback(from, to, impl_->settings.raysHitTriggers);
    impl_->world.rayTest(from, to, callback);
    if (!callback.hasHit()) {
        return std::nullopt;
    }
    const BodyRecord& record = recordOf(callback.m_collisionObject);
    // The fraction is a share of the whole ray: direction (0, 0, 4) with length 10 makes a ray 10
    // long, and a hit at 0.25 gives distance 2.5.
    return RayHit{record.id, record.key, fromBullet(callback.m_hitPointWorld),
                  fromBullet(callback.m_hitNormalWorld.normalized()), callback.m_closestHitFraction * length};
}

} // namespace platform
