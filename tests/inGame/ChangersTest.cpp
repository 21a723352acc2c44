/*
 * Tests the components that change fog, lights, images and materials when the line enters their
 * volume. The usual path is to build the level, add a changer, set its fields, start the run and
 * enter the volume, then compare the target at entry, partway through the fade and after it. Some
 * fog and material tests also revive the line to see what is put back and what stays. Two tests
 * need no run: one checks the look a material gets when its changer is created, the other the
 * commands that copy scene values into a changer's fields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "SceneryScene.h"
#include "inGame/CameraChanger.h"
#include "inGame/FogChanger.h"
#include "inGame/ImageChanger.h"
#include "inGame/LightChanger.h"
#include "inGame/MaterialChanger.h"
#include "main/PlayerRecords.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/Texture.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"

namespace Tessaro::inGame {
namespace {

using namespace testing_support;
using platform::Color;

// The value a fade should have at FRACTION of its time. At 0.25 the eased share is about 0.146, so
// a fade from 0 to 1 stands at 0.146 where a linear one would be at 0.25.
float inOutSine(float from, float to, float fraction) {
    return from + (to - from) * platform::ease(platform::Ease::InOutSine, fraction);
}

// A one-pixel picture made in memory. The tests compare which texture or sprite resource is in
// use, not its pixels, so the content doesn't matter.
std::shared_ptr<const platform::Texture> texture(const char* name) {
    return platform::Texture::fromPixels(name, 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
}

class Changers : public SceneryScene {
protected:
    FogChanger& fogChanger(float x) { return volume(x, "FogChanger").addComponent<FogChanger>(); }

    // Both tests that use this call it before makeLevel(), so the preference is stored by the time
    // the level is built.
    void setPlayingMode(int mode) { prefs().setInt(main::PreferenceKeys::NowPlayingMode, mode); }

    // A MaterialChanger made with its fields set before its creation, as level data sets them.
    MaterialChanger& materialChanger(platform::GameObject& object, const platform::MaterialRef& material,
                                     const std::function<void(MaterialChanger&)>& configure = {}) {
        // Volumes and checkpoints are passed in here too, so the whole object, with whatever else
        // sits on it, is switched off and on again around the setup.
        object.setActive(false);
        auto& changer = object.addComponent<MaterialChanger>();
        changer.Material = material;
        // An empty std::function throws when called, so the default argument has to be skipped.
        if (configure) {
            configure(changer);
        }
        object.setActive(true);
        return changer;
    }
};

TEST_F(Changers, AFogChangerSwitchesTheFogAtEntryAndFadesItsValuesTogether) {
    makeLevel();
    // Off at first, so the check after the entry shows the changer turning the fog on; EnableFog
    // keeps its default here.
    fog().enabled = false;
    fog().density = 0.01f;
    FogChanger& changer = fogChanger(30);
    changer.Mode = FogChanger::FogMode::ExponentialSquared;
    changer.FogColor = {1, 1, 1, 1};
    changer.FogStart = 0;
    changer.FogEnd = 60;
    changer.FogDensity = 0.05f;
    changer.Time = 2;
    startRun();
    enter(changer.gameObject());
    EXPECT_TRUE(fog().enabled);
    EXPECT_EQ(fog().mode, platform::SceneFogMode::ExponentialSquared);

    // A quarter of the 2 s, where the easing differs from a straight line. The next half second
    // leads to the midpoint, where the density, for example, is (0.01 + 0.05) / 2 = 0.03.
    untilTweenTime(0.5);
    EXPECT_NEAR(fog().end, inOutSine(kFogEnd, 60, 0.25f), 1e-3f);
    seconds(0.5);
    expectNear(fog().color, mid(kFogColor, changer.FogColor));
    EXPECT_NEAR(fog().start, mid(kFogStart, 0), 1e-3f);
    EXPECT_NEAR(fog().end, mid(kFogEnd, 60), 1e-3f);
    EXPECT_NEAR(fog().density, mid(0.01f, 0.05f), 1e-5f);
    seconds(1);
    // One frame beyond the 2 s, since summed frame times can fall just short of the end, and the
    // checks below are exact.
    frame();
    expectNear(fog().color, changer.FogColor, 0);
    EXPECT_EQ(fog().start, 0);
    EXPECT_EQ(fog().end, 60);
    EXPECT_EQ(fog().density, 0.05f);
}

// One row of the table below: the stored playing mode, the FogEnd given to the changer, and the
// end expected afterwards in both the changer and the fog.
struct NearFogCase {
    int mode;
    float fogEnd;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup to describe a case, so it must stay in the
// namespace of NearFogCase; without it the parameter is printed as raw bytes.
void PrintTo(const NearFogCase& c, std::ostream* out) {
    *out << "NowPlayingMode " << c.mode << ", FogEnd " << c.fogEnd;
}

// Adds the parameter to the fixture, which TEST_P and GetParam() need.
class NearFog : public Changers, public testing::WithParamInterface<NearFogCase> {};

TEST_P(NearFog, TheNearFogPlayingModePullsTheFogEndInBy30WhileItIsAbove45) {
    setPlayingMode(GetParam().mode);
    makeLevel();
    FogChanger& changer = fogChanger(30);
    changer.FogEnd = GetParam().fogEnd;
    startRun();
    enter(changer.gameObject());
    // The shortened end is written back into the changer's own field, not just to the fog, which
    // matters when the same changer is passed twice.
    EXPECT_EQ(changer.FogEnd, GetParam().expected);
    EXPECT_EQ(fog().end, GetParam().expected);
}

// 46 and 45 mark the strict bound: 46 becomes 46 - 30 = 16, while 45 is not above 45 and stays.
// The rows for modes 0 and 2 show ends of 75 and 100 left alone.
INSTANTIATE_TEST_SUITE_P(Cases, NearFog,
                         testing::Values(NearFogCase{3, 75, 45}, NearFogCase{3, 100, 70},
                                         NearFogCase{3, 46, 16}, NearFogCase{3, 45, 45},
                                         NearFogCase{0, 75, 75}, NearFogCase{2, 100, 100}));

TEST_F(Changers, ARevivalPutsBackTheFogsColourAndDistancesOnlyAndAReentryPullsTheFogInAgain) {
    setPlayingMode(3);
    makeLevel();
    checkpoint(20);
    FogChanger& changer = fogChanger(30);
    changer.Mode = FogChanger::FogMode::Exponential;
    changer.FogColor = {1, 0, 0, 1};
    changer.FogStart = 5;
    changer.FogEnd = 100;
    changer.FogDensity = 0.05f;
    startRun();
    enter(changer.gameObject());
    EXPECT_EQ(fog().end, 70);
    reviveAfter(45);

    // Colour and distances get 0.75 s to return and are compared with a tolerance; mode and
    // density must still be exactly what the changer set.
    seconds(0.75);
    expectNear(fog().color, kFogColor);
    EXPECT_NEAR(fog().start, kFogStart, 1e-3f);
    EXPECT_NEAR(fog().end, kFogEnd, 1e-3f);
    EXPECT_EQ(fog().mode, platform::SceneFogMode::Exponential);
    EXPECT_EQ(fog().density, 0.05f);

    // The changer keeps its pulled-in end: passing it again pulls it in once more.
    EXPECT_EQ(changer.FogEnd, 70);
    seconds(0.5);
    frame(main::testing_support::press());
    enter(changer.gameObject());
    // 70 is still above 45, so the second pass gives 70 - 30 = 40. A third would leave it there,
    // as 40 is below the bound.
    EXPECT_EQ(fog().end, 40);
}

TEST_F(Changers, ALightChangerSwitchesKindAndShadowsAtEntryAndFadesTheRest) {
    makeLevel();
    auto& light = world.createObject("Lamp").addComponent<platform::Light>();
    light.type = platform::LightType::Point;
    light.range = 10;
    light.spotAngle = 30;
    light.color = {0, 0, 0, 1};
    light.intensity = 1;
    light.shadows = platform::LightShadows::None;
    light.shadowStrength = 1;
    auto& changer = volume(30).addComponent<LightChanger>();
    changer.Light = &light;
    changer.Type = LightChanger::LightType::Spot;
    changer.LightRange = 30;
    changer.SpotAngle = 90;
    changer.LightColor = {1, 0.5f, 0, 1};
    changer.Intensity = 3;
    changer.shadowType = LightChanger::ShadowType::SoftShadow;
    changer.ShadowStrength = 0;
    changer.Time = 2;
    startRun();
    enter(changer.gameObject());
    EXPECT_EQ(light.type, platform::LightType::Spot);
    EXPECT_EQ(light.shadows, platform::LightShadows::Soft);

    // Half of the 2 s, where InOutSine gives 0.5, so each value is the mean of its ends: range (10
    // + 30) / 2 = 20, cone (30 + 90) / 2 = 60, intensity (1 + 3) / 2 = 2.
    untilTweenTime(1);
    EXPECT_NEAR(light.range, 20, 1e-3f);
    EXPECT_NEAR(light.spotAngle, 60, 1e-3f);
    expectNear(light.color, {0.5f, 0.25f, 0, 1});
    EXPECT_NEAR(light.intensity, 2, 1e-3f);
    EXPECT_NEAR(light.shadowStrength, 0.5f, 1e-3f);
    seconds(1);
    frame();
    EXPECT_EQ(light.range, 30);
    EXPECT_EQ(light.spotAngle, 90);
    expectNear(light.color, changer.LightColor, 0);
    EXPECT_EQ(light.intensity, 3);
    EXPECT_EQ(light.shadowStrength, 0);
}

TEST_F(Changers, ALightChangerWithoutTimeSetsEveryValueInTheFrameOfEntry) {
    makeLevel();
    auto& light = world.createObject("Lamp").addComponent<platform::Light>();
    auto& changer = volume(30).addComponent<LightChanger>();
    changer.Light = &light;
    changer.Type = LightChanger::LightType::Spot;
    changer.SpotAngle = 45;
    changer.Intensity = 2;
    startRun();
    enter(changer.gameObject());
    EXPECT_EQ(light.type, platform::LightType::Spot);
    // Hard shadows and the strength of 0.5 below come from the changer's defaults, as the test
    // sets neither. No time is stepped after enter(), so everything must be in place when it
    // returns.
    EXPECT_EQ(light.shadows, platform::LightShadows::Hard);
    EXPECT_EQ(light.spotAngle, 45);
    EXPECT_EQ(light.intensity, 2);
    EXPECT_EQ(light.shadowStrength, 0.5f);
}

TEST_F(Changers, AnImageChangerSwapsPictureAndDrawTypeAtEntryAndFadesItsTintInOutSine) {
    makeLevel();
    auto& image = world.createObject("Image").addComponent<platform::Image>();
    image.color = {1, 1, 1, 1};
    auto& changer = volume(30).addComponent<ImageChanger>();
    changer.Image = &image;
    changer.MainSprite = {"sprites/star.png", platform::Sprite::whole(texture("star"))};
    changer.MainType = platform::ImageDrawType::Sliced;
    changer.MainColor = {0, 0, 0, 0};
    changer.Time = 2;
    startRun();
    enter(changer.gameObject());
    EXPECT_EQ(image.sprite.resource, changer.MainSprite.resource);
    EXPECT_EQ(image.type, platform::ImageDrawType::Sliced);

    // Alpha falls from 1 to 0, so at a quarter of the time it should be about 1 - 0.146 = 0.854.
    untilTweenTime(0.5);
    EXPECT_NEAR(image.color.a, inOutSine(1, 0, 0.25f), 1e-3f);
    seconds(1.5);
    frame();
    expectNear(image.color, changer.MainColor, 0);
}

TEST_F(Changers, AMaterialChangerGivesItsMaterialTheStartLookWhenCreated) {
    // The look expected after creation. The start colour goes to one of two places: with glow it
    // becomes the emission and the main colour turns white; without glow it is the main colour and
    // the emission stays black.
    struct Case {
        bool glow;
        Color mainColor;
        Color emission;
    };
    const Color start{0.2f, 0.4f, 0.6f, 1};
    for (const Case& c : {Case{true, Color::white(), start}, Case{false, start, {0, 0, 0, 1}}}) {
        SCOPED_TRACE(c.glow ? "glowing start" : "plain start");
        const auto material = std::make_shared<platform::Material>("Road");
        material->setColor(platform::Material::kEmissionColor, {0, 0, 0, 1});
        // The glow is on beforehand, so the plain case shows it being turned off.
        material->enableKeyword(platform::Material::kEmissionKeyword);
        const auto startTexture = texture("start");
        // Activating the object at the end of materialChanger() is enough to apply the start look;
        // no level is built and no line runs.
        materialChanger(world.createObject("Changer"), material, [&](MaterialChanger& changer) {
            changer.OriginOnStart = true;
            changer.DoTexture = true;
            changer.StartTexture = {"textures/start.png", startTexture};
            changer.StartLightMaterial = c.glow;
            changer.StartColor = start;
        });
        expectNear(material->color(), c.mainColor, 0);
        expectNear(material->emissionColor(), c.emission, 0);
        EXPECT_EQ(material->emissionEnabled(), c.glow);
        EXPECT_EQ(material->mainTexture(), startTexture);
    }

    // StartColor is set but OriginOnStart is not, so the material should keep the white it was
    // made with.
    const auto untouched = std::make_shared<platform::Material>("Untouched");
    materialChanger(world.createObject("Changer"), untouched, [](MaterialChanger& changer) {
        changer.StartColor = {1, 0, 0, 1};
    });
    SCOPED_TRACE("without OriginOnStart");
    expectNear(untouched->color(), Color::white(), 0);
}

TEST_F(Changers, AMaterialChangerFadesAPlainColourAfterTurningTheGlowOffAtEntry) {
    makeLevel();
    const auto material = std::make_shared<platform::Material>("Road");
    // Starting from black, the red channel rises from 0 to 1 and so reads directly as the eased
    // share of the fade.
    material->setColor({0, 0, 0, 1});
    material->enableKeyword(platform::Material::kEmissionKeyword);
    const auto entryTexture = texture("entry");
    MaterialChanger& changer = materialChanger(volume(30), material, [&](MaterialChanger& c) {
        c.DoTexture = true;
        c.Texture = {"textures/entry.png", entryTexture};
        c.Color = {1, 1, 0, 1};
        c.Time = 2;
    });
    startRun();
    enter(changer.gameObject());
    EXPECT_FALSE(material->emissionEnabled());
    EXPECT_EQ(material->mainTexture(), entryTexture);

    untilTweenTime(0.5);
    EXPECT_NEAR(material->color().r, inOutSine(0, 1, 0.25f), 1e-3f);
    seconds(1.5);
    frame();
    expectNear(material->color(), changer.Color, 0);
}

TEST_F(Changers, AGlowingMaterialChangerSetsItsWholeLookAtEntryAndIgnoresTime) {
    makeLevel();
    const auto material = std::make_shared<platform::Material>("Road");
    const auto keptTexture = texture("kept");
    material->setColor({0, 0, 1, 1});
    material->setMainTexture(keptTexture);
    MaterialChanger& changer = materialChanger(volume(30), material, [](MaterialChanger& c) {
        c.LightMaterial = true;
        c.Color = {1, 0.5f, 0, 1};
        // If these 5 s were used, the look would still be on its way at both checks, the one at
        // entry and the one a second later.
        c.Time = 5;
    });
    startRun();
    enter(changer.gameObject());
    const auto expectGlow = [&] {
        expectNear(material->color(), Color::white(), 0);
        expectNear(material->emissionColor(), changer.Color, 0);
        EXPECT_TRUE(material->emissionEnabled());
        EXPECT_EQ(material->mainTexture(), keptTexture) << "DoTexture is clear";
    };
    expectGlow();
    seconds(1);
    expectGlow();
}

TEST_F(Changers, AMaterialChangerOnACheckpointActsForTheLineARevivalPutsThere) {
    makeLevel();
    const auto material = std::make_shared<platform::Material>("Road");
    Collections::CheckPointTrigger& point = checkpoint(20);
    // The changer sits on the checkpoint's own object, so the line passes it once on the run and
    // arrives in it again when it is revived there.
    materialChanger(point.gameObject(), material, [](MaterialChanger& c) { c.Color = {1, 0, 0, 1}; });
    startRun();
    runTo(25);
    expectNear(material->color(), {1, 0, 0, 1}, 0);

    material->setColor({0, 0, 1, 1}); // a later changer's look
    // The count has to rise after the revival as proof that the volume was entered. Without it, a
    // wrong colour could not be told from a line that never arrived.
    const int picked = gemsPicked;
    reviveAfter(45);
    frames(3); // the next physics step reports the line's arrival in the volume
    // The line is still stopped here, yet the material changer acts on its entry; an
    // AnimatorPlayer ignores an entry in that state.
    ASSERT_TRUE(line->Is_Stop);
    ASSERT_GT(gemsPicked, picked) << "the revived line entered the checkpoint";
    expectNear(material->color(), {1, 0, 0, 1}, 0);
}

TEST_F(Changers, ARevivalPutsBackTheLinesColourButNotTheGlowAChangerGaveIt) {
    makeLevel();
    line->LineMaterial->setColor({0, 1, 0, 1});
    checkpoint(20);
    // The changer works on the line's own material. The entry makes the main colour white and the
    // emission magenta; the revival then restores the green main colour and leaves the emission as
    // it is.
    MaterialChanger& changer = materialChanger(volume(30), line->LineMaterial, [](MaterialChanger& c) {
        c.LightMaterial = true;
        c.Color = {1, 0, 1, 1};
    });
    startRun();
    enter(changer.gameObject());
    reviveAfter(45);

    expectNear(line->LineMaterial->color(), {0, 1, 0, 1}, 0);
    EXPECT_TRUE(line->LineMaterial->emissionEnabled());
    expectNear(line->LineMaterial->emissionColor(), changer.Color, 0);
}

TEST_F(Changers, TheAuthoringCommandsCopyTheSceneOrSayWhatIsMissing) {
    makeLevel();
    fog().mode = platform::SceneFogMode::Exponential;
    fog().density = 0.3f;
    FogChanger& fogCopy = fogChanger(30);
    fogCopy.Get();
    EXPECT_TRUE(fogCopy.EnableFog);
    EXPECT_EQ(fogCopy.Mode, FogChanger::FogMode::Exponential);
    expectNear(fogCopy.FogColor, kFogColor, 0);
    EXPECT_EQ(fogCopy.FogStart, kFogStart);
    EXPECT_EQ(fogCopy.FogEnd, kFogEnd);
    EXPECT_EQ(fogCopy.FogDensity, 0.3f);

    // Get2() takes its colour from a CameraChanger on the same object. The first call finds none,
    // logs that and leaves FogColor white; the second finds the one added in between.
    FogChanger& alone = fogChanger(40);
    alone.Get2();
    expectNear(alone.FogColor, Color::white(), 0);
    EXPECT_TRUE(logged("无CameraChanger脚本！"));
    alone.gameObject().addComponent<CameraChanger>().BackgroundColor = {0.5f, 0, 0, 1};
    alone.Get2();
    expectNear(alone.FogColor, {0.5f, 0, 0, 1}, 0);

    auto& light = world.createObject("Lamp").addComponent<platform::Light>();
    // Differs from the Type of Point that the changer starts with, so a copied value can be told
    // from a field left alone.
    light.type = platform::LightType::Directional;
    light.range = 7;
    light.spotAngle = 12;
    light.color = {0, 1, 0, 1};
    light.intensity = 4;
    light.shadows = platform::LightShadows::None;
    light.shadowStrength = 0.9f;
    LightChanger& lightCopy = volume(50).addComponent<LightChanger>();
    // Without a Light the call keeps Type as it was and logs that no light is selected. Once Light
    // is set, the same call copies the values.
    lightCopy.Get();
    EXPECT_EQ(lightCopy.Type, LightChanger::LightType::Point);
    EXPECT_TRUE(logged("未选择光照！"));
    lightCopy.Light = &light;
    lightCopy.Get();
    EXPECT_EQ(lightCopy.Type, LightChanger::LightType::Directional);
    EXPECT_EQ(lightCopy.LightRange, 7);
    EXPECT_EQ(lightCopy.SpotAngle, 12);
    expectNear(lightCopy.LightColor, light.color, 0);
    EXPECT_EQ(lightCopy.Intensity, 4);
    EXPECT_EQ(lightCopy.shadowType, LightChanger::ShadowType::NoShadow);
    EXPECT_EQ(lightCopy.ShadowStrength, 0.9f);
}

} // namespace
} // namespace Tessaro::inGame
