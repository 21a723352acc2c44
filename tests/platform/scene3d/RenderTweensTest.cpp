/*
 * Plays tweens on fog, camera, light and material values and steps the world by hand to see where
 * they stand. Each factory function returns a spec that does nothing until the world's TweenSystem
 * plays it and the world is stepped. The tests cover arrival at the end value, targets that vanish
 * midway, and killing by the owning object's key.
 */
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenProperty.h"
#include "platform/tween/TweenSystem.h"

using namespace platform;

TEST(RenderTweens, DriveFogCameraLightAndMaterialValues) {
    World world;
    auto& tweens = world.system<TweenSystem>();
    GameObject& object = world.createObject("camera");
    auto& camera = object.addComponent<Camera>();
    auto& light = object.addComponent<Light>();
    auto material = std::make_shared<Material>();
    material->setColor({1, 0, 0, 1});

    tweens.play(tweenFogEnd(world, 0.1f, 1.0f).withEase(Ease::Linear));
    tweens.play(tweenFogColor(world, Color::black(), 1.0f).withEase(Ease::Linear));
    tweens.play(tweenFarClip(camera, 1.1f, 1.0f).withEase(Ease::Linear));
    tweens.play(tweenLightIntensity(light, 3.0f, 1.0f).withEase(Ease::Linear));
    tweens.play(tweenMaterialAlpha(material, 0.0f, 1.0f).withEase(Ease::Linear));

    world.step(0.5);
    // Half of a linear one-second tween has run: fog end goes from 300 to 0.1 and passes 150.05,
    // intensity goes from 1 to 3 and passes 2, alpha goes from 1 to 0 and passes 0.5.
    EXPECT_NEAR(renderSettings(world).fog.end, (300.0f + 0.1f) / 2, 1e-3);
    EXPECT_NEAR(light.intensity, 2.0f, 1e-4);
    EXPECT_NEAR(material->color().a, 0.5f, 1e-4);
    EXPECT_EQ(material->color().r, 1.0f) << "an alpha tween keeps the colour";

    world.step(0.5);
    EXPECT_FLOAT_EQ(renderSettings(world).fog.end, 0.1f);
    EXPECT_EQ(renderSettings(world).fog.color, Color::black());
    EXPECT_FLOAT_EQ(camera.farClipPlane, 1.1f);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST(RenderTweens, StopQuietlyWhenTheirTargetIsGone) {
    World world;
    auto& tweens = world.system<TweenSystem>();
    GameObject& object = world.createObject("camera");
    auto& camera = object.addComponent<Camera>();
    auto material = std::make_shared<Material>();

    tweens.play(tweenFieldOfView(camera, 90.0f, 1.0f));
    tweens.play(tweenMaterialColor(material, Color::black(), 1.0f));
    world.step(0.1);
    world.destroy(object);
    // Dropping the last reference here must end the colour tween, so the tween may not keep the
    // material alive itself. Only 0.3 of its 1 second has run by the final check, so it cannot
    // have ended by finishing.
    material.reset();
    world.step(0.1);
    world.step(0.1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST(RenderTweens, KillTargetOfTheObjectStopsItsCameraTweens) {
    World world;
    auto& tweens = world.system<TweenSystem>();
    auto& camera = world.createObject("camera").addComponent<Camera>();
    tweens.play(tweenNearClip(camera, 1.0f, 1.0f));
    tweens.play(tweenOrthographicSize(camera, 17.5f, 1.0f));
    world.step(0.1);
    const float nearAtKill = camera.nearClipPlane;
    // The tweens were made from the camera component, yet the key of its game object reaches them.
    tweens.killTarget(tweenTargetKey(&camera.gameObject()));
    world.step(0.5);
    EXPECT_EQ(camera.nearClipPlane, nearAtKill);
    EXPECT_EQ(tweens.activeCount(), 0u);
}
