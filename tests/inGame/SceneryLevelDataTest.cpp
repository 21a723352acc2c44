/*
 * Loads a small level from JSON text and checks that its trigger components receive their field
 * values, enums, object references and assets. The fixture points the asset roots at one directory
 * before the load, since the level names materials and textures by relative path, and puts the
 * former roots back afterwards. The test then looks each trigger component up in the world and
 * compares a sample of its fields with the literals in the JSON, so the two have to be edited
 * together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "inGame/CameraChanger.h"
#include "inGame/CameraShakeTrigger.h"
#include "inGame/CameraTrigger.h"
#include "inGame/FogChanger.h"
#include "inGame/ImageChanger.h"
#include "inGame/LightChanger.h"
#include "inGame/MaterialChanger.h"
#include "main/CameraFollower.h"
#include "main/CameraShake.h"
#include "platform/core/Asset.h"
#include "platform/core/World.h"
#include "platform/scene/SceneLoader.h"

namespace Tessaro::inGame {
namespace {

// Looks a component up by type for the checks. It does not count matches: the name holds because
// the level has one component of each type asked for, and a second one would leave open which of
// them is checked. The reference points into the world and lasts only as long as the component
// does.
template <class T> T& only(const platform::World& world) {
    T* found = world.findComponent<T>();
    EXPECT_NE(found, nullptr);
    return *found;
}

class SceneryLevelData : public testing::Test {
protected:
    void SetUp() override {
        // The roots are static state that outlives the fixture, so they must be read before they
        // are replaced, or TearDown would restore the replacement.
        savedRoots_ = platform::AssetPaths::roots();
        platform::AssetPaths::setRoots({CORVALIS_ASSET_DIR});
    }
    void TearDown() override { platform::AssetPaths::setRoots(savedRoots_); }

    platform::World world;

private:
    std::vector<std::filesystem::path> savedRoots_;
};

// Level data names every field and enum value letter for letter; enums also go by number.
TEST_F(SceneryLevelData, EveryKindLoadsItsFieldsByName) {
    // The ids cam, rig, lamp and img exist to be the targets of the refs in the trigger fields.
    // Most enums are given by name, while shadowType is given as 2 to cover the numeric form.
    // materials/Road.json appears twice on purpose, for the sharing check at the end.
    const auto scene = nlohmann::json::parse(R"({"objects": [
      {"id": "cam", "name": "MainCamera", "components": [{"type": "Camera"}, {"type": "CameraShake"}]},
      {"id": "rig", "name": "Rig", "components": [{"type": "CameraFollower"}]},
      {"id": "lamp", "name": "Lamp", "components": [{"type": "Light"}]},
      {"id": "img", "name": "Image", "components": [{"type": "Image"}]},
      {"name": "Triggers", "components": [
        {"type": "CameraChanger", "fields": {"Camera": {"ref": "cam"}, "clearFlags": "Skybox",
          "BackgroundColor": [0.1, 0.2, 0.3, 1], "NearPlane": 0.5, "FarPlane": 80, "projection": "Orthographic",
          "SkyBoxMaterial": "materials/Road.json", "FieldOfView": 70, "CameraSize": 12, "Ease": 1, "Time": 2}},
        {"type": "CameraTrigger", "fields": {"SetCamera": {"ref": "rig"}, "ActivePosition": false,
          "NewAddPosition": [1, 2, 3], "ActiveRotate": false, "NewRotate": [10, 20, 30], "ActiveDistance": false,
          "NewDistance": 40, "ActiveSpeed": false, "NewFollowSpeed": 3, "Ease": 7, "Following": false,
          "NeedTime": 1.5}},
        {"type": "CameraShakeTrigger", "fields": {"CameraShake": {"ref": "cam"}, "seconds": 2, "quake": 4}},
        {"type": "FogChanger", "fields": {"EnableFog": false, "Mode": "ExponentialSquared",
          "FogColor": [1, 0, 0, 1], "FogStart": 5, "FogEnd": 50, "FogDensity": 0.1, "Ease": 2, "Time": 3}},
        {"type": "LightChanger", "fields": {"Light": {"ref": "lamp"}, "Type": "Spot", "LightRange": 20,
          "SpotAngle": 60, "LightColor": [0, 1, 0, 1], "Intensity": 2, "shadowType": 2,
          "ShadowStrength": 0.7, "Ease": 3, "Time": 4}},
        {"type": "ImageChanger", "fields": {"Image": {"ref": "img"}, "MainSprite": "textures/Crown.png",
          "MainColor": [0, 0, 1, 1], "MainType": "Filled", "Time": 5}},
        {"type": "MaterialChanger", "fields": {"Material": "materials/Road.json", "OriginOnStart": false,
          "DoTexture": true, "StartLightMaterial": true, "StartColor": [1, 1, 0, 1],
          "StartTexture": "textures/Crown.png", "LightMaterial": true, "Color": [0, 1, 1, 1],
          "Texture": "textures/CrownGold.png", "Time": 6}}]}]})");
    // A failed load ends the test here and prints the loader's issues, as the lookups below would
    // only report missing components.
    const auto result = platform::SceneLoader::loadScene(world, scene, "scenery.json");
    ASSERT_TRUE(result.ok()) << platform::describeIssues(result.issues);

    const auto& camera = only<CameraChanger>(world);
    // A ref names an object, but the field receives the component of its own type on that object:
    // the same id cam gives a Camera here and a CameraShake further down.
    EXPECT_EQ(camera.Camera.get(), world.findComponent<platform::Camera>());
    EXPECT_EQ(camera.clearFlags, CameraChanger::ClearFlags::Skybox);
    EXPECT_EQ(camera.projection, CameraChanger::Projection::Orthographic);
    // Asserted because the next line dereferences it.
    ASSERT_TRUE(camera.SkyBoxMaterial);
    EXPECT_EQ(camera.SkyBoxMaterial->assetPath(), "materials/Road.json");
    EXPECT_EQ(camera.FarPlane, 80);
    EXPECT_EQ(camera.CameraSize, 12);
    EXPECT_EQ(camera.Ease, 1);

    const auto& retarget = only<CameraTrigger>(world);
    EXPECT_EQ(retarget.SetCamera.get(), world.findComponent<main::CameraFollower>());
    EXPECT_FALSE(retarget.ActiveSpeed);
    EXPECT_EQ(retarget.NewRotate, (platform::Vec3{10, 20, 30}));
    EXPECT_EQ(retarget.NeedTime, 1.5f);

    const auto& shake = only<CameraShakeTrigger>(world);
    EXPECT_EQ(shake.CameraShake.get(), world.findComponent<main::CameraShake>());
    EXPECT_EQ(shake.quake, 4);

    const auto& fog = only<FogChanger>(world);
    EXPECT_FALSE(fog.EnableFog);
    EXPECT_EQ(fog.Mode, FogChanger::FogMode::ExponentialSquared);
    // The float literal matters: 0.1 as a double differs from 0.1f, so an exact comparison without
    // the suffix would fail.
    EXPECT_EQ(fog.FogDensity, 0.1f);

    const auto& light = only<LightChanger>(world);
    EXPECT_EQ(light.Type, LightChanger::LightType::Spot);
    // The JSON says 2 here, so this pins the number of SoftShadow as well as the numeric form.
    EXPECT_EQ(light.shadowType, LightChanger::ShadowType::SoftShadow);
    EXPECT_EQ(light.ShadowStrength, 0.7f);

    const auto& image = only<ImageChanger>(world);
    EXPECT_TRUE(image.MainSprite);
    EXPECT_EQ(image.MainType, platform::ImageDrawType::Filled);

    const auto& material = only<MaterialChanger>(world);
    ASSERT_TRUE(material.Material);
    // Compares the two handles, not the contents: both fields name materials/Road.json and must
    // end up with the same material object.
    EXPECT_EQ(material.Material, camera.SkyBoxMaterial) << "one material per asset path";
    EXPECT_TRUE(material.StartTexture);
    EXPECT_TRUE(material.Texture);
    EXPECT_TRUE(material.LightMaterial);
}

} // namespace
} // namespace Tessaro::inGame
