/*
 * Runs whole worlds of game objects, colliders, rigid bodies, tweens and level data, and checks
 * what physics does to the transforms and which contact callbacks the components get. The
 * fixture's helpers build objects that carry a ContactLog; a test then steps the world in frames
 * and reads those logs, the transforms or ray tests. Several tests move a transform between
 * frames, so the order of moving, testing and stepping is part of what they check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneLoader.h"
#include "platform/tween/TransformTweens.h"
#include "platform/tween/TweenSystem.h"

namespace platform {
namespace {

// Seconds per world step, so frames(60) simulates one second.
constexpr double kFrame = 1.0 / 60.0;

// Records every report its object gets, with the frame it came in; tests hook reactions in.
class ContactLog : public Component {
public:
    struct Entry {
        char kind; // 'T' trigger entry, 'B' collision start, 'E' collision end
        std::string other;
        std::string tag;
        std::uint64_t frame;
    };
    std::vector<Entry> entries;
    // Optional. It runs after the entry is stored, so a reaction already finds its own report in
    // entries.
    std::function<void(ContactLog&, const Contact&)> reaction;

    void onTriggerEnter(const Contact& other) override { record('T', other); }
    void onCollisionEnter(const Contact& other) override { record('B', other); }
    void onCollisionExit(const Contact& other) override { record('E', other); }

    // An empty name matches every object: count('T') totals the trigger entries, while count('T',
    // "player") takes those with the player.
    int count(char kind, const std::string& other = {}) const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.kind == kind && (other.empty() || e.other == other);
        }));
    }

private:
    void record(char kind, const Contact& other) {
        // A failed ASSERT returns from this function, so the lines below never follow a null
        // collider.
        ASSERT_NE(other.collider, nullptr);
        ASSERT_EQ(&other.collider->gameObject(), other.gameObject);
        // Name and tag are stored as strings of the log's own, so an entry stays readable after
        // the other object has been destroyed.
        entries.push_back({kind, other.gameObject->name(), std::string(other.tag), world().time().frameCount});
        if (reaction) {
            reaction(*this, other);
        }
    }
};
const RegisterComponent<ContactLog> contactLogRegistration{"TestContactLog"};

class PhysicsScene : public testing::Test {
protected:
    World world;

    // A box collider sized by the object's scale, as level geometry usually is.
    GameObject& box(const std::string& name, Vec3 position, Vec3 scale, const std::string& tag = "Untagged") {
        GameObject& object = world.createObject(name);
        object.setTag(tag);
        // A floor at y = -0.5 with a y scale of 1 has its top face at y = 0. A unit body resting
        // on it therefore has its centre at 0.5, the height the tests expect.
        object.transform().setPosition(position);
        object.transform().setLocalScale(scale);
        object.addComponent<BoxCollider>();
        object.addComponent<ContactLog>();
        return object;
    }

    // A unit box body that stays upright, like the line.
    GameObject& body(const std::string& name, Vec3 position, float mass = 1.0f) {
        GameObject& object = box(name, position, Vec3::one(), "Player");
        Rigidbody& rigidbody = object.addComponent<Rigidbody>();
        rigidbody.setMass(mass);
        // Without the locks a body could tip over an edge, and half its height and width would no
        // longer be the plain 0.5 that the expected numbers rest on.
        rigidbody.setFreezeRotation({true, true, true});
        return object;
    }

    // The object gets no Rigidbody, so its entries come from touching an object that has one, such
    // as the player or a kinematic mover.
    GameObject& sphereTrigger(const std::string& name, Vec3 position, float radius) {
        GameObject& object = world.createObject(name);
        object.transform().setPosition(position);
        SphereCollider& sphere = object.addComponent<SphereCollider>();
        sphere.setRadius(radius);
        sphere.setTrigger(true);
        object.addComponent<ContactLog>();
        return object;
    }

    // Dereferences unchecked, so the object must carry a ContactLog, as those from box, body and
    // sphereTrigger do.
    static ContactLog& log(GameObject& object) { return *object.getComponent<ContactLog>(); }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            world.step(kFrame);
        }
    }

    // The ray starts at the object's centre and ends 0.1 below its underside: 0.6 for a unit box.
    // It starts inside the object's own collider and must not count that as ground.
    bool grounded(const GameObject& object) {
        const Transform& transform = object.transform();
        return world.system<PhysicsSystem>()
            .rayTest(transform.position(), Vec3::down(), 0.5f * transform.localScale().y + 0.1f)
            .has_value();
    }
};

TEST_F(PhysicsScene, BodyFallsOntoTheFloorAndBothHearOneCollisionStart) {
    GameObject& floor = box("floor", {0, -0.5f, 0}, {10, 1, 10}, "Floor");
    GameObject& player = body("player", {0, 3, 0});
    // Falling from 3 to 0.5 takes about 0.7 seconds, so most of these four seconds check that
    // lying on the floor adds no further reports.
    frames(4 * 60);

    ASSERT_EQ(log(player).entries.size(), 1u);
    EXPECT_EQ(log(player).entries[0].kind, 'B');
    EXPECT_EQ(log(player).entries[0].other, "floor");
    EXPECT_EQ(log(player).entries[0].tag, "Floor");
    ASSERT_EQ(log(floor).entries.size(), 1u);
    EXPECT_EQ(log(floor).entries[0].tag, "Player");
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.02f) << "the body is written back to its transform";
    EXPECT_TRUE(grounded(player));
}

TEST_F(PhysicsScene, SlidingAlongAChainOfFloorBoxesReportsEachBoxInTurn) {
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 6; ++i) {
        // Tiles 2 wide and 2 apart meet without a gap: tile i covers x from 2i - 1 to 2i + 1.
        tiles.push_back(&box("tile" + std::to_string(i), {2.0f * static_cast<float>(i), -0.5f, 0}, {2, 1, 2}));
    }
    GameObject& player = body("player", {0, 0.5f, 0});
    frames(10);
    for (int frame = 0; frame < 100; ++frame) { // 0.1 per frame to x = 10, on the last tile alone
        // Adds to the position read back from the transform, so the height that physics wrote
        // there is kept.
        player.transform().setPosition(player.transform().position() + Vec3{0.1f, 0, 0});
        frames(1);
    }
    EXPECT_NEAR(player.transform().position().x, 10.0f, 1e-3f);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const std::string name = tiles[i]->name();
        EXPECT_EQ(log(player).count('B', name), 1) << name;
        // At x = 10 the player covers 9.5 to 10.5, wholly on the last tile (9 to 11), so each
        // earlier contact has ended and the last one has not.
        EXPECT_EQ(log(player).count('E', name), i + 1 < tiles.size() ? 1 : 0) << name;
        EXPECT_EQ(log(*tiles[i]).count('B'), 1) << name;
    }
}

// Moves forward on every frame tick and tests the ground as the line does; records when the
// ground went and when the floor contact ended.
class EdgeRunner : public Component {
public:
    // The x after each move, paired with a ground test made in the same onUpdate, so it shows
    // whether rays already see a position that has just been set.
    std::vector<std::pair<float, bool>> groundByX;
    // This and groundedAtExit stay empty until a collision ends, which lets the test tell a
    // missing exit from one at x = 0.
    std::optional<float> exitX;
    std::optional<bool> groundedAtExit;

    void onUpdate() override {
        transform().setPosition(transform().position() + Vec3{0.03f, 0, 0});
        groundByX.emplace_back(transform().position().x, grounded());
    }
    void onCollisionExit(const Contact&) override {
        exitX = transform().position().x;
        groundedAtExit = grounded();
    }

private:
    bool grounded() {
        // 0.6 is half the height of the unit box plus 0.1, the same reach as the fixture's own
        // ground test.
        return world().system<PhysicsSystem>().rayTest(transform().position(), Vec3::down(), 0.6f).has_value();
    }
};
const RegisterComponent<EdgeRunner> edgeRunnerRegistration{"TestEdgeRunner"};

TEST_F(PhysicsScene, RunningOffAnEdgeLosesTheGroundAtTheEdgeAndEndsTheContact) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10}); // its top ends at x = 5
    GameObject& player = body("player", {3, 0.5f, 0});
    EdgeRunner& runner = player.addComponent<EdgeRunner>();
    // At 0.03 a frame the centre passes x = 5 after about 67 frames and the trailing face after
    // about 84, so the rest of the 150 frames are left for the fall.
    frames(150);

    ASSERT_FALSE(runner.groundByX.empty());
    for (const auto& [x, ground] : runner.groundByX) {
        // A sample right on the edge is skipped, since rounding decides there whether the ray
        // hits.
        if (std::fabs(x - 5.0f) > 1e-3f) {
            ASSERT_EQ(ground, x < 5.0f) << "at x = " << x;
        }
    }
    ASSERT_TRUE(runner.exitX) << "the floor contact ended";
    // The trailing face is half a unit behind the centre, so it leaves the edge at 5.5; 0.06
    // allows two moves of 0.03.
    EXPECT_NEAR(*runner.exitX, 5.5f, 0.06f) << "once the body's footprint left the floor";
    EXPECT_EQ(runner.groundedAtExit, false);
    EXPECT_LT(player.transform().position().y, 0.0f) << "and it falls";
}

TEST_F(PhysicsScene, AVelocityChangeThrowsAnyMassToTheSameHeight) {
    std::vector<float> peaks;
    for (float mass : {0.1f, 1.0f, 70.0f}) {
        // A fresh world for each mass keeps the runs alike in everything but the mass, so their
        // peaks can be compared closely.
        World scene;
        GameObject& floor = scene.createObject("floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.transform().setLocalScale({10, 1, 10});
        floor.addComponent<BoxCollider>();
        GameObject& thrown = scene.createObject("thrown");
        thrown.transform().setPosition({0, 0.5f, 0});
        thrown.addComponent<BoxCollider>();
        Rigidbody& rigidbody = thrown.addComponent<Rigidbody>();
        rigidbody.setMass(mass);
        rigidbody.setFreezeRotation({true, true, true});
        // Half a second of rest first, so that each throw starts from a settled body.
        for (int i = 0; i < 30; ++i) {
            scene.step(kFrame);
        }
        rigidbody.changeVelocity({0, 10, 0});
        EXPECT_NEAR(rigidbody.velocity().y, 10.0f, 0.05f);
        float peak = 0;
        // The rise takes about 10 / 9.81, or 1.02 seconds, so two seconds are sure to include the
        // top.
        for (int i = 0; i < 120; ++i) {
            scene.step(kFrame);
            peak = std::max(peak, thrown.transform().position().y);
        }
        peaks.push_back(peak);
    }
    // The rise is v squared over 2g: 100 / 19.62 is about 5.1, on top of the resting centre at
    // 0.5. Stepping and sampling once a frame cost some accuracy against the formula, hence 0.15
    // here but 1e-3 between masses.
    EXPECT_NEAR(peaks[0], 0.5f + 100.0f / (2 * 9.81f), 0.15f);
    EXPECT_NEAR(peaks[1], peaks[0], 1e-3f);
    EXPECT_NEAR(peaks[2], peaks[0], 1e-3f);
}

TEST_F(PhysicsScene, KinematicBodyThroughASphereTriggerEntersOnceOnBothObjects) {
    GameObject& gem = sphereTrigger("gem", {0, 0, 0}, 0.5f);
    GameObject& mover = box("mover", {-4, 0, 0}, Vec3::one(), "Player");
    mover.addComponent<Rigidbody>().setKinematic(true);
    // Eighty moves of 0.1 take the box from x = -4 to 4. Box and sphere each reach 0.5 from their
    // centres, so they overlap while x is between -1 and 1: one way in, one way out, and the way
    // out must add no entry.
    for (int frame = 0; frame < 80; ++frame) {
        mover.transform().setPosition(mover.transform().position() + Vec3{0.1f, 0, 0});
        frames(1);
    }
    EXPECT_EQ(mover.transform().position().y, 0.0f) << "a kinematic body ignores gravity";
    ASSERT_EQ(log(gem).entries.size(), 1u);
    EXPECT_EQ(log(gem).entries[0].kind, 'T');
    EXPECT_EQ(log(gem).entries[0].other, "mover");
    EXPECT_EQ(log(gem).entries[0].tag, "Player");
    ASSERT_EQ(log(mover).entries.size(), 1u);
    EXPECT_EQ(log(mover).entries[0].other, "gem");
}

TEST_F(PhysicsScene, TriggersMovedByATweenOrAParentStillReport) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& player = body("player", {0, 0.5f, 0});
    GameObject& tweened = sphereTrigger("tweened", {0, 6, 0}, 0.5f);
    GameObject& carrier = world.createObject("carrier");
    carrier.transform().setPosition({6, 0.5f, 0});
    GameObject& carried = sphereTrigger("carried", {0, 0, 0}, 0.5f);
    // The carried sphere is not moved itself from here on; its parent's tween has to bring it to
    // the player.
    carried.transform().setParent(&carrier, false);
    frames(10);

    TweenSystem& tweens = world.system<TweenSystem>();
    tweens.play(tweenPosition(tweened.ref(), {0, 0.5f, 0}, 1.0f));
    tweens.play(tweenLocalPosition(carrier.ref(), {0, 0.5f, 0}, 1.0f));
    // Ninety frames are a second and a half, longer than both tweens, so each sphere has arrived
    // at the player.
    frames(90);

    EXPECT_EQ(log(tweened).count('T', "player"), 1);
    EXPECT_EQ(log(carried).count('T', "player"), 1);
    EXPECT_EQ(log(player).count('T'), 2);
}

// A level spins thousands of gems every frame. An object whose every body is a centred sphere,
// static or a trigger, is not mirrored while it only turns: the turn changes nothing the physics
// holds. Whatever a turn can change (a body off centre, a box, a body with a velocity, a child)
// is, and a body that skipped its turns catches up once a new shape or role makes them count.
TEST_F(PhysicsScene, TurnsThatChangeNoBodyAreNotMirroredAndSkippedTurnsCatchUp) {
    const auto sphere = [&](const std::string& name, float x, bool trigger) -> GameObject& {
        // The helper makes a trigger and the next line sets the wanted role, so one function
        // serves both gems and solid balls.
        GameObject& object = sphereTrigger(name, {x, 0, 0}, 0.5f);
        object.getComponent<SphereCollider>()->setTrigger(trigger);
        return object;
    };
    const auto withBody = [](GameObject& object, bool kinematic) -> GameObject& {
        Rigidbody& rigidbody = object.addComponent<Rigidbody>();
        rigidbody.setKinematic(kinematic);
        rigidbody.setUseGravity(false);
        return object;
    };
    GameObject& gem = sphere("gem", 0, true);
    GameObject& ball = sphere("ball", 10, false);
    GameObject& offCentre = sphere("off-centre gem", 30, true);
    offCentre.getComponent<SphereCollider>()->setCenter({0, 0, 1});
    // Pairs an object with whether turning it must put it on the world's list of moved objects.
    struct Case {
        GameObject* object;
        bool mirrored;
    };
    // The three spheres with a Rigidbody show where the line is drawn: the kinematic trigger may
    // skip its turns, while the kinematic sphere made solid and the dynamic one may not.
    const Case cases[] = {
        {&gem, false},
        {&ball, false},
        {&withBody(sphere("carried gem", 20, true), true), false},
        {&offCentre, true},
        {&box("crate", {40, 0, 0}, {3, 1, 1}), true},
        {&withBody(sphere("pushing ball", 50, false), true), true},
        {&withBody(sphere("rolling ball", 60, false), false), true},
    };
    GameObject& shifted = sphere("shifted gem", 70, true);
    GameObject& child = box("child of the gem", {0, 0, 0}, Vec3::one());
    child.transform().setParent(&gem, false);
    child.transform().setLocalPosition({2, 0, 0});
    // Building the scene has marked objects as moved. Taking the list empties it, so the next one
    // holds the turns alone.
    world.takeMovedObjects();

    const Quat quarter = Quat::angleAxis(90, Vec3::up());
    for (const Case& c : cases) {
        c.object->transform().setLocalRotation(quarter);
    }
    // Taken once and kept, since a second call would no longer return the same objects.
    const std::vector<Handle> moved = world.takeMovedObjects();
    const auto mirrored = [&](const GameObject& object) {
        return std::find(moved.begin(), moved.end(), object.handle()) != moved.end();
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mirrored(*c.object), c.mirrored) << c.object->name();
    }
    EXPECT_TRUE(mirrored(child)) << "a child turned round its parent moves";
    shifted.transform().setPosition({70, 1, 0});
    // Comparing the whole list shows both that a shifted sphere is mirrored and that nothing else
    // has been marked since the last take.
    EXPECT_EQ(world.takeMovedObjects(), std::vector<Handle>{shifted.handle()});

    // The gem's new centre lies ahead of it as it now faces (+x), not as its body last faced (+z).
    gem.getComponent<SphereCollider>()->setCenter({0, 0, 1});
    PhysicsSystem& physics = world.system<PhysicsSystem>();
    // A quarter turn about y carries the centre from z = 1 to x = 1, right under this ray. With
    // the skipped turn still missing, the sphere would lie at z = 1 and the ray would pass it.
    const std::optional<RaycastHit> hit = physics.rayTest({1, 5, 0}, Vec3::down(), 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject, &gem);
    // A body given to the ball takes its turn with it, so writing it back keeps the turn.
    withBody(ball, false);
    frames(1);
    EXPECT_LT(angleBetween(ball.transform().rotation(), quarter), 0.5f);
}

TEST_F(PhysicsScene, RayTestsFollowTheTriggerSetting) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    sphereTrigger("gem", {0, 2, 0}, 0.5f);
    PhysicsSystem& physics = world.system<PhysicsSystem>();
    EXPECT_TRUE(physics.raysHitTriggers());
    const std::optional<RaycastHit> gem = physics.rayTest({0, 5, 0}, Vec3::down(), 10);
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->gameObject->name(), "gem");
    // The sphere's centre at 2 plus its radius of 0.5 is the first surface on the way down from 5.
    EXPECT_NEAR(gem->point.y, 2.5f, 1e-3f);

    // The same ray is cast again, so the change of target comes from the setting alone.
    physics.setRaysHitTriggers(false);
    const std::optional<RaycastHit> floor = physics.rayTest({0, 5, 0}, Vec3::down(), 10);
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->gameObject->name(), "floor");
    EXPECT_NEAR(floor->distance, 5.0f, 1e-3f);
    EXPECT_NEAR(floor->normal.y, 1.0f, 1e-3f);
}

TEST_F(PhysicsScene, DisablingOrDeactivatingEndsContactsAndComingBackBeginsAnew) {
    GameObject& floor = box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject& player = body("player", {0, 0.5f, 0});
    frames(5);
    ASSERT_EQ(log(floor).count('B'), 1);

    player.setActive(false);
    frames(1);
    EXPECT_EQ(log(floor).count('E', "player"), 1);
    EXPECT_EQ(log(player).count('E'), 0) << "an inactive object hears nothing";
    player.setActive(true);
    frames(1);
    EXPECT_EQ(log(floor).count('B', "player"), 2);

    BoxCollider& floorCollider = *floor.getComponent<BoxCollider>();
    // Off and on with no frame between leaves the collider as it was, yet the contact must still
    // end and begin again.
    floorCollider.setEnabled(false);
    floorCollider.setEnabled(true);
    frames(1);
    EXPECT_EQ(log(player).count('E', "floor"), 1);
    // Three starts: the first touch, the player's return and the return of the floor's collider.
    // The single end belongs to the collider, since the player heard nothing while inactive.
    EXPECT_EQ(log(player).count('B', "floor"), 3);
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsScene, GrowingSegmentsCollideAtTheirScaledSize) {
    // A body segment: a kinematic box that grows along its local z while its front runs on.
    GameObject& segment = box("segment", {0, 0, 0}, {1, 1, 0.01f}, "LineTail");
    segment.addComponent<Rigidbody>().setKinematic(true);
    GameObject& gem = sphereTrigger("gem", {0, 0, 4}, 0.25f);
    std::optional<float> lengthAtHit;
    std::optional<float> lengthAtEntry;
    for (int frame = 0; frame < 100 && !lengthAtEntry; ++frame) {
        Vec3 scale = segment.transform().localScale();
        scale.z += 0.1f;
        segment.transform().setLocalScale(scale);
        // Placing the centre at half the length keeps the back face at z = 0 while the front face
        // runs to z = scale.z.
        segment.transform().setPosition({0, 0, scale.z / 2});
        // Cast before the frame is stepped, at z = 3, which the front face reaches once the box is
        // 3 long.
        if (!lengthAtHit && world.system<PhysicsSystem>().rayTest({0, 2, 3}, Vec3::down(), 3)) {
            lengthAtHit = scale.z;
        }
        frames(1);
        if (log(gem).count('T') > 0) {
            lengthAtEntry = scale.z;
        }
    }
    ASSERT_TRUE(lengthAtHit);
    EXPECT_NEAR(*lengthAtHit, 3.0f, 0.11f) << "the ray sees the grown box in the same frame";
    ASSERT_TRUE(lengthAtEntry);
    // The front face meets the sphere at 4 - 0.25 = 3.75; the tolerance covers the 0.1 by which
    // one frame's growth can overshoot.
    EXPECT_NEAR(*lengthAtEntry, 3.75f, 0.11f);
    EXPECT_EQ(log(gem).entries[0].tag, "LineTail");
}

TEST_F(PhysicsScene, KinematicSwitchAndRemovedRigidbodyStopTheBody) {
    GameObject& player = body("player", {0, 10, 0});
    Rigidbody& rigidbody = *player.getComponent<Rigidbody>();
    frames(30);
    const float fallen = player.transform().position().y;
    // Half a second of free fall covers about 1.2, which puts the body near 8.8.
    EXPECT_LT(fallen, 9.0f);

    rigidbody.setKinematic(true);
    frames(30);
    EXPECT_EQ(player.transform().position().y, fallen);
    EXPECT_EQ(rigidbody.velocity(), Vec3{});

    rigidbody.setKinematic(false);
    rigidbody.setUseGravity(false);
    // Sets every axis, so with gravity off the body moves along z alone: 2 per second for 30
    // frames makes 1.
    rigidbody.setVelocity({0, 0, 2});
    frames(30);
    EXPECT_NEAR(player.transform().position().z, 1.0f, 1e-3f);
    EXPECT_EQ(player.transform().position().y, fallen);
    player.transform().setPosition(player.transform().position() + Vec3{5, 0, 0});
    frames(1);
    EXPECT_NEAR(player.transform().position().x, 5.0f, 1e-5f) << "a direct displacement teleports the body";
    EXPECT_NEAR(rigidbody.velocity().z, 2.0f, 1e-5f) << "and keeps its velocity";

    world.destroy(rigidbody);
    frames(1);
    // Read one frame after the destroy, so the removal has taken effect. A body still alive would
    // drift by about 1 along z in the next 30 frames.
    const Vec3 left = player.transform().position();
    frames(30);
    EXPECT_EQ(player.transform().position(), left) << "without a rigid body the collider is static";
}

TEST_F(PhysicsScene, BadSizesPositionsAndDestructionInReportsNeverCrash) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    // Degenerate inputs from here on: a scale with zeros and a negative, a position with NaN, and
    // a negative radius. They share the world with a busy pile, so harm done to the simulation
    // would spread to bodies checked below.
    box("flat", {3, 1, 0}, {0, -1, 0});
    GameObject& lost = box("lost", {std::numeric_limits<float>::quiet_NaN(), 1, 0}, Vec3::one());
    lost.addComponent<Rigidbody>();
    sphereTrigger("negative", {-3, 0.5f, 0}, -2.0f);

    // A pile where every collision start destroys one side or the other, or both.
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 6; ++i) {
        // Neighbours are 1 apart in both x and y, so the unit boxes start corner to corner, with
        // b0 lowest at y = 2 and b5 highest at y = 7.
        bodies.push_back(&body("b" + std::to_string(i), {static_cast<float>(i) - 2.5f, 2.0f + static_cast<float>(i), 0}));
    }
    log(*bodies[0]).reaction = [&](ContactLog& self, const Contact&) { world.destroy(self.gameObject()); };
    // The other object may be a neighbour or the floor itself; the reaction does not ask which.
    log(*bodies[1]).reaction = [&](ContactLog&, const Contact& other) { world.destroy(*other.gameObject); };
    log(*bodies[2]).reaction = [&](ContactLog& self, const Contact& other) {
        world.destroy(self.gameObject());
        world.destroy(*other.gameObject);
    };
    log(*bodies[3]).reaction = [&](ContactLog& self, const Contact&) { self.getComponent<BoxCollider>()->setEnabled(false); };
    log(*bodies[4]).reaction = [&](ContactLog& self, const Contact&) {
        self.gameObject().setTag("Retagged");
        // Creates an object while reports are being delivered, far enough off at x = 20 to stay
        // clear of the pile.
        box("spawned", {20, 0, 0}, Vec3::one());
    };
    frames(5 * 60);

    EXPECT_EQ(world.findObject("b0"), nullptr);
    EXPECT_EQ(world.findObject("b2"), nullptr);
    EXPECT_NE(world.findObject("spawned"), nullptr);
    EXPECT_NE(world.findObject("lost"), nullptr);
    // Asks for finite heights and no more, because a reaction may have destroyed the floor and
    // left the survivors falling.
    for (GameObject* object : {world.findObject("b4"), world.findObject("b5")}) {
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(std::isfinite(object->transform().position().y));
    }
}

TEST(PhysicsSceneFile, CollidersRigidbodiesAndSettingsLoadFromLevelData) {
    const auto scene = nlohmann::json::parse(R"({
        "settings": {"gravity": [0, -20, 0], "physicsRate": 60, "rayHitsTriggers": false},
        "objects": [
            {"id": "floor", "name": "floor", "position": [0, -0.5, 0], "components": [
                {"type": "BoxCollider", "fields": {"size": [10, 1, 10]}}]},
            {"id": "gem", "name": "gem", "position": [0, 3, 0], "components": [
                {"type": "SphereCollider", "fields": {"radius": 0.25, "isTrigger": true, "center": [0, 0.5, 0]}}]},
            {"id": "line", "name": "line", "position": [2, 4, 0], "components": [
                {"type": "BoxCollider", "fields": {}},
                {"type": "Rigidbody", "fields": {"mass": 2, "isKinematic": false, "useGravity": true,
                    "freezePosition": {"x": true}, "freezeRotation": {"x": true, "y": true, "z": true}}}]}
        ]})");
    World world;
    const LoadResult result = SceneLoader::loadScene(world, scene, "physics.json");
    ASSERT_TRUE(result.ok()) << (result.issues.empty() ? std::string() : result.issues.front().describe());

    PhysicsSystem& physics = world.system<PhysicsSystem>();
    EXPECT_EQ(physics.gravity(), (Vec3{0, -20, 0}));
    EXPECT_NEAR(physics.rate(), 60.0, 1e-9);
    EXPECT_FALSE(physics.raysHitTriggers());
    // With triggers ignored, the ray passes through the gem on its way to the floor.
    const std::optional<RaycastHit> hit = physics.rayTest({0, 10, 0}, Vec3::down(), 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject->name(), "floor");

    GameObject& line = *world.findObject("line");
    // The push along the frozen x must have no effect. The fall of 3.5 under a gravity of 20 takes
    // about 0.6 seconds, so one second is enough to come to rest.
    line.getComponent<Rigidbody>()->setVelocity({3, 0, 0});
    for (int i = 0; i < 60; ++i) {
        world.step(kFrame);
    }
    EXPECT_EQ(line.transform().position().x, 2.0f) << "x is frozen";
    EXPECT_NEAR(line.transform().position().y, 0.5f, 0.02f);
    physics.setRaysHitTriggers(true);
    const std::optional<RaycastHit> gem = physics.rayTest({0, 10, 0}, Vec3::down(), 20);
    ASSERT_TRUE(gem);
    // Object height 3, centre offset 0.5 and radius 0.25 add up to 3.75.
    EXPECT_NEAR(gem->point.y, 3.75f, 1e-3f) << "centre and radius from level data";
}

} // namespace
} // namespace platform
