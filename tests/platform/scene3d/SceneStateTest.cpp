/*
 * Checks scene-wide settings and the frame-by-frame state of particle and trail components.
 * Settings are found by key, applied from JSON to a given world and reset again, with problems
 * gathered in the reader's error text. Particle tests share a three-level family of effects, so
 * that calls passed down the hierarchy can be told from calls on one effect. Time moves only
 * through world.step, which makes lifetimes and point ages exact enough to count.
 */
#include <gtest/gtest.h>

#include "platform/core/SceneSetting.h"
#include "platform/core/World.h"
#include "platform/scene3d/AssetFileReader.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/TrailRenderer.h"

using namespace platform;

TEST(QualitySettings, LevelStaysWithinZeroToFour) {
    const struct {
        int requested;
        int stored;
    } cases[] = {{-1, 0}, {0, 0}, {3, 3}, {4, 4}, {5, 4}, {1000, 4}};
    for (const auto& c : cases) {
        QualitySettings::setLevel(c.requested);
        EXPECT_EQ(QualitySettings::level(), c.stored) << c.requested;
    }
    // The level is static, so the last value tried above would otherwise carry over into later
    // tests.
    QualitySettings::setLevel(0);
}

TEST(RenderSettingsScene, SettingsKeysFillTheWorldsSettingsAndResetToDefaults) {
    World world;
    AssetFileReader context("scene.json");
    const SceneSetting* fog = SceneSettings::find("fog");
    const SceneSetting* ambient = SceneSettings::find("ambientLight");
    ASSERT_NE(fog, nullptr);
    ASSERT_NE(ambient, nullptr);
    ASSERT_NE(SceneSettings::find("skybox"), nullptr);

    fog->apply(world, Json::parse(R"({"enabled": true, "mode": "ExponentialSquared", "color": "#FF0000", "end": 60})"),
               context);
    ambient->apply(world, Json::array({0.5, 0.5, 0.5}), context);
    EXPECT_TRUE(context.errorText().empty()) << context.errorText();
    const FogSettings& applied = renderSettings(world).fog;
    EXPECT_TRUE(applied.enabled);
    EXPECT_EQ(applied.mode, SceneFogMode::ExponentialSquared);
    EXPECT_EQ(applied.color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(applied.end, 60.0f);
    EXPECT_EQ(applied.start, FogSettings{}.start) << "fields left out take their defaults";

    // The error text was empty up to this call, so the message found next comes from the unknown
    // mode.
    fog->apply(world, Json::parse(R"({"mode": "Foggy"})"), context);
    EXPECT_NE(context.errorText().find("mode: expected one of"), std::string::npos) << context.errorText();

    fog->reset(world);
    ambient->reset(world);
    EXPECT_FALSE(renderSettings(world).fog.enabled);
    EXPECT_EQ(renderSettings(world).ambientLight, RenderSettings{}.ambientLight);
}

// A parent effect, a child and an inactive grandchild in one world. The world is declared before
// the two references because members are initialised in declaration order and both references come
// from it.
class ParticleFamily : public testing::Test {
protected:
    ParticleFamily()
        : parent(world.createObject("effect").addComponent<ParticleSystem>()),
          child(world.createObject("sparks", &parent.gameObject()).addComponent<ParticleSystem>()) {
        GameObject& hidden = world.createObject("hidden", &child.gameObject());
        hidden.setActive(false);
        grandchild = &hidden.addComponent<ParticleSystem>();
        // One frame passes before each test body, so the parent is already playing and has
        // particles out.
        world.step(1.0 / 60);
    }

    World world;
    ParticleSystem& parent;
    ParticleSystem& child;
    ParticleSystem* grandchild = nullptr;
};

TEST_F(ParticleFamily, StopAndPlayReachEveryChildEffect) {
    EXPECT_TRUE(parent.isPlaying()) << "play on awake";
    parent.stop();
    // The grandchild sits on an inactive object, so this also shows that stop and play pass
    // through inactive parts of the hierarchy.
    for (ParticleSystem* system : {&parent, &child, grandchild}) {
        EXPECT_FALSE(system->isPlaying());
        EXPECT_FALSE(system->isEmitting());
    }
    EXPECT_TRUE(parent.isAlive()) << "particles already out live on";

    parent.play();
    for (ParticleSystem* system : {&parent, &child, grandchild}) {
        EXPECT_TRUE(system->isEmitting());
    }

    parent.stop();
    parent.play(false);
    EXPECT_TRUE(parent.isPlaying());
    EXPECT_FALSE(child.isPlaying()) << "without children only the effect itself plays";
}

TEST_F(ParticleFamily, NonLoopingEffectEndsAfterItsLastParticleDies) {
    // Stopping first lets the new duration and lifetime apply to a fresh start. An explicit stop
    // ends isPlaying at once, whereas an effect that runs out by itself, as below, counts as
    // playing until its last particle dies.
    parent.stop();
    parent.looping = false;
    parent.duration = 1.0f;
    parent.startLifetime = 0.5f;
    parent.play(false);
    const std::uint32_t plays = parent.playCount();

    // Emission ends at 1.0 s, so at 1.1 s particles born after 0.6 s are still out. The last ones
    // die by 1.5 s, and the next step reaches 1.6 s.
    world.step(1.1);
    EXPECT_FALSE(parent.isEmitting());
    EXPECT_TRUE(parent.isPlaying()) << "its particles are still out";
    world.step(0.5);
    EXPECT_FALSE(parent.isPlaying());
    EXPECT_FALSE(parent.isAlive());

    parent.play(false);
    EXPECT_EQ(parent.playCount(), plays + 1) << "a fresh start for the simulation";
}

TEST(TrailRenderer, KeepsRecentPointsNewestFirstWhileEmitting) {
    World world;
    GameObject& line = world.createObject("line");
    auto& trail = line.addComponent<TrailRenderer>();
    trail.time = 1.0f;
    trail.minVertexDistance = 0.5f;

    for (int frame = 0; frame < 4; ++frame) {
        line.transform().setPosition({static_cast<float>(frame), 0, 0});
        world.step(0.25);
    }
    line.transform().setPosition({3.2f, 0, 0});  // too close to the last point
    world.step(0.25);
    // The points are at x = 0, 1, 2 and 3. The move to 3.2 covers 0.2, less than the 0.5 minimum,
    // so it adds none, and the first point is now exactly 1 second old and still kept.
    ASSERT_EQ(trail.points().size(), 4u);
    EXPECT_EQ(trail.points().front().position, (Vec3{3, 0, 0}));
    EXPECT_EQ(trail.points().back().position, (Vec3{0, 0, 0}));

    trail.emitting = false;
    line.transform().setPosition({9, 0, 0});
    world.step(0.5);
    // Another 0.5 s makes the four ages 1.5, 1.25, 1.0 and 0.75 s, so the points at x = 0 and 1 go
    // and those at 2 and 3 stay. The jump to 9 leaves no point because emitting is off.
    ASSERT_EQ(trail.points().size(), 2u) << "no new points, and those older than a second drop";
    EXPECT_EQ(trail.points().front().position, (Vec3{3, 0, 0}));
}
