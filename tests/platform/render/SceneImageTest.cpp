/*
 * Draws small hand-built scenes off screen and checks single pixels, so a change in how a frame
 * looks fails a test. A test takes a RenderFrame from blackStage, adds meshes, lights or camera
 * settings, draws it and compares a few pixels or the counters in lastFrameStats. The renderer
 * keeps its quality level, textures and static geometry from one draw to the next, while
 * everything else travels in the frame, so later steps in a test build on earlier ones. Sample
 * positions assume a 64 x 64 image with row 0 at the top, and they depend on the camera distances
 * and object sizes used here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <fstream>

#include <stb_image.h>

#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "OffscreenRenderer.h"

namespace platform::gfx::test {
namespace {

// Used both as the background and as the expected colour wherever nothing should have been drawn.
constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// A camera 5 units behind the origin looking along +z over a black background.
RenderFrame blackStage() {
    // At z -5 the camera is 5 units from anything placed at the origin, and the far plane lies at
    // world z 95. Rotation and field of view keep their defaults, so changing those defaults moves
    // the sample points of many tests.
    RenderFrame frame;
    frame.camera.position = {0.0f, 0.0f, -5.0f};
    frame.camera.clearMode = ClearMode::SolidColor;
    frame.camera.backgroundColor = kBlack;
    frame.camera.nearClip = 0.1f;
    frame.camera.farClip = 100.0f;
    return frame;
}

// Takes lighting out of the result, so a pixel can be compared with the material's own colour
// without adding a light. An alpha below 1 is not enough for blending: the tests that need it also
// set transparent.
Material unlit(Color color) {
    Material material;
    material.color = color;
    material.unlit = true;
    return material;
}

// The empty middle argument of trs leaves the rotation at its default, so meshes face the way they
// were modelled and only move and scale.
MeshDraw drawAt(MeshId mesh, Vec3 position, Material material, Vec3 scale = {1.0f, 1.0f, 1.0f}) {
    return {mesh, Mat4::trs(position, {}, scale), material, true};
}

// Alpha is not compared, so the fourth component of an expected colour has no effect. The checks
// are EXPECT rather than ASSERT, so all three channels are reported and the test goes on to its
// next sample.
void expectColor(const Color& actual, const Color& expected, float tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

using SceneImageTest = OffscreenRendererTest;

// Looking along +z with +x on the right is a left-handed view. A mirrored image would move the red
// cube from column 14 to column 49, next to the sample at column 50 that must stay black, and an
// upside-down one would take the green cube away from row 14.
TEST_F(SceneImageTest, LeftHandedCameraPutsXRightYUpAndHidesBackFaces) {
    const MeshId cube = renderer->loadMesh("cube");
    ASSERT_NE(cube, kNoMesh);
    RenderFrame frame = blackStage();
    frame.meshes.push_back(drawAt(cube, {-1.5f, 0.0f, 0.0f}, unlit({1, 0, 0, 1})));
    frame.meshes.push_back(drawAt(cube, {0.0f, 1.5f, 0.0f}, unlit({0, 1, 0, 1})));
    const Image image = draw(frame);
    expectColor(image.pixel(14, 32), {1, 0, 0, 1}, 0.01f, "red cube on the left");
    expectColor(image.pixel(32, 14), {0, 1, 0, 1}, 0.01f, "green cube at the top");
    expectColor(image.pixel(50, 32), kBlack, 0.01f, "nothing on the right");

    // From inside a cube only its back faces face the camera: nothing is drawn.
    frame.meshes = {drawAt(cube, {0.0f, 0.0f, -5.0f}, unlit({1, 1, 1, 1}), {4, 4, 4})};
    // The camera sits at the centre of the enlarged cube, whose wall ahead is well beyond the 0.1
    // near clip. The black pixel therefore comes from back-face culling and not from clipping.
    expectColor(draw(frame).pixel(32, 32), kBlack, 0.01f, "inside the cube");
}

TEST_F(SceneImageTest, PerspectiveAndOrthographicFrameTheViewAsConfigured) {
    const MeshId quad = renderer->loadMesh("quad");
    RenderFrame frame = blackStage();
    // A 2-unit quad 5 units away: orthographic size 2 shows it across half the height.
    frame.meshes.push_back(drawAt(quad, {0, 0, 0}, unlit({1, 1, 1, 1}), {2, 2, 1}));
    // The orthographic size is half the view height: size 2 shows 4 units over 64 rows, or 16 rows
    // per unit. The quad reaches 1 unit up, so its top edge is at row 16, between the samples at
    // rows 17 and 14.
    frame.camera.projection = ProjectionKind::Orthographic;
    frame.camera.orthographicSize = 2.0f;
    Image image = draw(frame);
    EXPECT_GT(brightness(image.pixel(32, 17)), 0.9f);
    EXPECT_LT(brightness(image.pixel(32, 14)), 0.1f);
    // Perspective with a 90 degree field of view: half-height 5 at that distance.
    frame.camera.projection = ProjectionKind::Perspective;
    // The view is now 10 units high at the quad, 6.4 rows per unit, which puts the top edge at 32
    // - 6.4 = 25.6, between rows 27 and 24. The orthographic size is still set and must not
    // matter.
    frame.camera.fieldOfView = 90.0f;
    image = draw(frame);
    EXPECT_GT(brightness(image.pixel(32, 27)), 0.9f);
    EXPECT_LT(brightness(image.pixel(32, 24)), 0.1f);
}

// Blue fog over a red quad lets one pixel show both shares: red is what remains of the surface,
// blue is what the fog added, and together they make 1.
TEST_F(SceneImageTest, FogFollowsTheStandardFormulas) {
    const MeshId quad = renderer->loadMesh("quad");
    struct Case {
        FogMode mode;
        float start, end, density;
        float expectedSurfaceShare;  // at the quad, 10 units from the camera
    };
    // Linear fog leaves (end - distance) / (end - start) of the surface, clamped to 0..1. At
    // distance 10 the rows give (8 - 10) / 8, clamped to 0, then (15 - 10) / 10 = 0.5, then (20 -
    // 10) / 8 = 1.25, clamped to 1.
    const Case cases[] = {
        {FogMode::Linear, 0.0f, 8.0f, 0.0f, 0.0f},  // beyond the end: fog colour only
        {FogMode::Linear, 5.0f, 15.0f, 0.0f, 0.5f},
        {FogMode::Linear, 12.0f, 20.0f, 0.0f, 1.0f},  // before the start: no fog
        {FogMode::Exponential, 0.0f, 0.0f, 0.1f, std::exp(-1.0f)},
        {FogMode::ExponentialSquared, 0.0f, 0.0f, 0.1f, std::exp(-1.0f)},
        {FogMode::ExponentialSquared, 0.0f, 0.0f, 0.05f, std::exp(-0.25f)},
    };
    // With density 0.1 and distance 10 the product is 1, and its square is 1 too, so both
    // exponential modes expect 0.37. Only the 0.05 row tells them apart: squared gives exp(-0.25)
    // = 0.78, where the plain mode would give exp(-0.5) = 0.61.
    for (const Case& c : cases) {
        RenderFrame frame = blackStage();
        frame.camera.position = {0.0f, 0.0f, -10.0f};
        frame.fog = {true, c.mode, {0.0f, 0.0f, 1.0f, 1.0f}, c.start, c.end, c.density};
        frame.meshes.push_back(drawAt(quad, {0, 0, 0}, unlit({1, 0, 0, 1}), {8, 8, 1}));
        const float f = c.expectedSurfaceShare;
        expectColor(draw(frame).pixel(32, 32), {f, 0.0f, 1.0f - f, 1.0f}, 0.02f,
                    "fog mode " + std::to_string(static_cast<int>(c.mode)) + " density " + std::to_string(c.density));
    }
}

// The two cubes share base colour and ambient light, and the test adds no lamp, so a difference
// between them can only come from the emission.
TEST_F(SceneImageTest, EmissionBrightensAMaterialAboveItsTwin) {
    const MeshId cube = renderer->loadMesh("cube");
    RenderFrame frame = blackStage();
    frame.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
    Material plain;
    plain.color = {0.5f, 0.5f, 0.5f, 1.0f};
    Material glowing = plain;
    glowing.emission = true;
    glowing.emissionColor = {0.6f, 0.3f, 0.0f, 1.0f};
    frame.meshes.push_back(drawAt(cube, {-1.2f, 0, 0}, plain));
    frame.meshes.push_back(drawAt(cube, {1.2f, 0, 0}, glowing));
    const Image image = draw(frame);
    const Color dull = image.pixel(19, 32);
    const Color lit = image.pixel(45, 32);
    EXPECT_GT(brightness(lit), brightness(dull) + 0.2f);
    EXPECT_GT(lit.r, lit.g);  // the emission colour shows, not just more light

    glowing.emission = false;  // the keyword off: the twins match again
    // The frame holds its own copy of the material, so changing the local one is not enough. The
    // emission colour stays set, which shows that the flag alone switches it off.
    frame.meshes[1].material = glowing;
    const Image off = draw(frame);
    EXPECT_NEAR(brightness(off.pixel(45, 32)), brightness(off.pixel(19, 32)), 0.02f);
}

// With the camera at z -5 and a far clip of 20, the far plane is at world z 15. The cube at z 10
// lies wholly before it and the one at z 30 wholly behind it, so neither case depends on partial
// clipping.
TEST_F(SceneImageTest, ObjectsBeyondTheFarClipAreNotDrawn) {
    const MeshId cube = renderer->loadMesh("cube");
    RenderFrame frame = blackStage();
    frame.camera.farClip = 20.0f;
    frame.meshes.push_back(drawAt(cube, {0, 0, 10.0f}, unlit({1, 1, 1, 1}), {3, 3, 3}));
    EXPECT_GT(brightness(draw(frame).pixel(32, 32)), 0.9f);
    // The counters describe the latest draw, so they have to be read before the next one.
    EXPECT_EQ(renderer->lastFrameStats().culledObjects, 0u);

    frame.meshes[0].world = Mat4::trs({0, 0, 30.0f}, {}, {3, 3, 3});
    EXPECT_LT(brightness(draw(frame).pixel(32, 32)), 0.01f);
    EXPECT_EQ(renderer->lastFrameStats().culledObjects, 1u);
    // No draw call at all means the object was dropped before it reached the GPU, which a black
    // pixel alone could not prove.
    EXPECT_EQ(renderer->lastFrameStats().drawCalls, 0u);
}

// The order shows in the colour. Far to near gives red, then (0.5, 0.5, 0), then (0.25, 0.25,
// 0.5). Blending blue before green would end at (0.25, 0.5, 0.25) instead.
TEST_F(SceneImageTest, TransparentSurfacesBlendBackToFrontOverOpaqueOnes) {
    const MeshId quad = renderer->loadMesh("quad");
    Material red = unlit({1, 0, 0, 1});
    Material green = unlit({0, 1, 0, 0.5f});
    green.transparent = true;
    Material blue = unlit({0, 0, 1, 0.5f});
    blue.transparent = true;
    RenderFrame frame = blackStage();
    // Listed nearest first: the renderer must still draw far to near.
    frame.meshes.push_back(drawAt(quad, {0, 0, 0.0f}, blue, {6, 6, 1}));
    frame.meshes.push_back(drawAt(quad, {0, 0, 1.0f}, green, {6, 6, 1}));
    // The opaque quad is listed last and still has to be drawn first, or the two half-transparent
    // ones would have nothing to blend over.
    frame.meshes.push_back(drawAt(quad, {0, 0, 2.0f}, red, {6, 6, 1}));
    // red, then green at half, then blue at half over that.
    expectColor(draw(frame).pixel(32, 32), {0.25f, 0.25f, 0.5f, 1}, 0.02f, "three layers");

    // An opaque surface in front hides the transparent one behind it.
    frame.meshes = {drawAt(quad, {0, 0, 2.0f}, blue, {6, 6, 1}), drawAt(quad, {0, 0, 0.0f}, red, {6, 6, 1})};
    // Blue is listed first but lies 2 units behind red, so transparent surfaces must still be
    // tested against the depth that opaque ones leave.
    expectColor(draw(frame).pixel(32, 32), {1, 0, 0, 1}, 0.02f, "opaque in front");
}

TEST_F(SceneImageTest, SkyBoxClearsBehindTheSceneAndSolidColourReplacesIt) {
    RenderFrame frame = blackStage();
    frame.camera.clearMode = ClearMode::Skybox;
    frame.skyBox.top = {0, 0, 1, 1};
    frame.skyBox.horizon = {0, 1, 0, 1};
    frame.skyBox.bottom = {1, 0, 0, 1};
    // The camera is level, so row 32 looks almost exactly at the horizon. With 60 degrees to
    // either side, rows 1 and 62 look about 59 degrees up and down, close to the pure top and
    // bottom colours but not quite there, hence the loose limits.
    frame.camera.fieldOfView = 120.0f;
    Image image = draw(frame);
    EXPECT_GT(image.pixel(32, 1).b, 0.5f);
    EXPECT_GT(image.pixel(32, 32).g, 0.8f);
    EXPECT_GT(image.pixel(32, 62).r, 0.5f);

    // The sky colours stay in the frame, so the last check shows that the clear mode alone decides
    // what is used.
    frame.camera.clearMode = ClearMode::SolidColor;
    frame.camera.backgroundColor = {1, 1, 0, 1};
    expectColor(draw(frame).pixel(32, 1), {1, 1, 0, 1}, 0.01f, "solid colour");
}

// A plane lit from straight above with a cube floating over its middle.
RenderFrame shadowStage(Renderer& renderer, ShadowKind shadows, float strength) {
    // From (0, 6, -6), pitched down 45 degrees, the centre of the view meets the plane at the
    // origin. That line of sight passes z -1 at height 1, below the slab at height 2, so the
    // centre pixel shows the shaded ground and not the caster.
    RenderFrame frame = blackStage();
    frame.camera.position = {0, 6, -6};
    frame.camera.rotation = Quat::euler(45, 0, 0);
    frame.ambient = {0.2f, 0.2f, 0.2f, 1};
    Light sun;
    // Pointing straight down puts the shadow directly under the slab, so it covers the origin.
    sun.rotation = Quat::euler(90, 0, 0);
    sun.shadows = shadows;
    sun.shadowStrength = strength;
    frame.lights.push_back(sun);
    Material grey;
    grey.color = {0.8f, 0.8f, 0.8f, 1};
    frame.meshes.push_back(drawAt(renderer.loadMesh("plane"), {0, 0, 0}, grey));
    frame.meshes.push_back(drawAt(renderer.loadMesh("cube"), {0, 2, 0}, grey, {2, 0.2f, 2}));
    return frame;
}

// Brightness is measured at two points of the same plane for each kind of shadow. The point under
// the slab must darken and the one at the side must not, which catches shadows that are missing as
// well as a plane that shadows itself.
TEST_F(SceneImageTest, DirectionalShadowsDarkenWhatLiesUnderACaster) {
    // The level stays on the renderer until it is set again, so all four measurements below use
    // level 4.
    renderer->setQualityLevel(4);
    // The plane's centre lies under the slab; a point far to the side does not.
    const auto shade = [&](ShadowKind kind, float strength) {
        // The stage is built afresh for each measurement, so only the light's shadow settings
        // differ.
        const Image image = draw(shadowStage(*renderer, kind, strength));
        return std::pair{brightness(image.pixel(32, 32)), brightness(image.pixel(4, 32))};
    };
    const auto [noneUnder, noneSide] = shade(ShadowKind::None, 1.0f);
    const auto [hardUnder, hardSide] = shade(ShadowKind::Hard, 1.0f);
    const auto [softUnder, softSide] = shade(ShadowKind::Soft, 1.0f);
    const auto [halfUnder, halfSide] = shade(ShadowKind::Hard, 0.5f);
    // Without shadows both points are lit alike, which makes noneUnder the reference for the
    // darkening below.
    EXPECT_NEAR(noneUnder, noneSide, 0.05f);
    EXPECT_LT(hardUnder, noneUnder - 0.3f);
    EXPECT_NEAR(hardSide, noneSide, 0.05f);
    EXPECT_LT(softUnder, noneUnder - 0.3f);
    EXPECT_NEAR(softSide, noneSide, 0.05f);
    // Half strength has to land clearly between full shadow and none, so a strength that is
    // ignored fails one of these two checks.
    EXPECT_GT(halfUnder, hardUnder + 0.1f);
    EXPECT_LT(halfUnder, noneUnder - 0.1f);
    (void)halfSide;

    renderer->setQualityLevel(0);  // the lowest level draws no shadows at all
    // The light still asks for hard shadows, yet the result must match the unshadowed value
    // measured at level 4: the quality level overrides the light.
    EXPECT_NEAR(shade(ShadowKind::Hard, 1.0f).first, noneUnder, 0.05f);
}

TEST_F(SceneImageTest, PointAndSpotLightsFallOffWithRangeAndCone) {
    const MeshId plane = renderer->loadMesh("plane");
    RenderFrame frame = blackStage();
    frame.camera.position = {0, 10, 0};
    frame.camera.rotation = Quat::euler(90, 0, 0);  // looking straight down
    // With no ambient light, ground that neither lamp reaches is black, so the dark samples can
    // use a limit of 0.02.
    frame.ambient = kBlack;
    Material white;
    frame.meshes.push_back(drawAt(plane, {0, 0, 0}, white));
    Light point;
    point.kind = LightKind::Point;
    point.position = {-2.5f, 1.0f, 0.0f};
    // One unit above the plane, a range of 2 reaches sqrt(4 - 1) = 1.73 units across the ground.
    point.range = 2.0f;
    point.intensity = 2.0f;
    frame.lights.push_back(point);
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position = {2.5f, 3.0f, 0.0f};
    spot.rotation = Quat::euler(90, 0, 0);
    // The range of 10 far exceeds the height of 3, so at the samples only the cone can cut the
    // light off.
    spot.range = 10.0f;
    spot.spotAngle = 30.0f;
    spot.intensity = 2.0f;
    frame.lights.push_back(spot);
    const Image image = draw(frame);
    // Seen from above, columns follow x and rows follow z. Columns 18 and 46 lie close to the two
    // lamps, column 8 is farther out on the point light's side, and row 20 leaves the spot's
    // centre while keeping its column.
    const float underPoint = brightness(image.pixel(18, 32));
    const float pastRange = brightness(image.pixel(8, 32));
    const float underSpot = brightness(image.pixel(46, 32));
    const float outsideCone = brightness(image.pixel(46, 20));
    EXPECT_GT(underPoint, 0.3f);
    EXPECT_LT(pastRange, 0.02f);
    EXPECT_GT(underSpot, 0.3f);
    EXPECT_LT(outsideCone, 0.02f);
}

// The same 1600 blocks are drawn twice, once as separate meshes and once as static geometry. The
// pictures must agree while the number of draw calls collapses.
TEST_F(SceneImageTest, StaticGeometryMergesIntoFewDrawsAndLooksTheSame) {
    const MeshId cube = renderer->loadMesh("cube");
    RenderFrame frame = blackStage();
    frame.camera.position = {0, 20, -20};
    frame.camera.rotation = Quat::euler(45, 0, 0);
    frame.ambient = {0.3f, 0.3f, 0.3f, 1};
    Light sun;
    sun.rotation = Quat::euler(50, 30, 0);
    frame.lights.push_back(sun);
    Material red;
    red.color = {1, 0.2f, 0.2f, 1};
    Material blue;
    blue.color = {0.2f, 0.2f, 1, 1};
    std::vector<StaticInstance> blocks;
    for (int x = -20; x < 20; ++x) {
        for (int z = -20; z < 20; ++z) {
            // Gives a checkerboard of two materials. Comparing with 0 also works for negative
            // sums, where the remainder of an odd number is -1 and not 1.
            const MaterialKey key = (x + z) % 2 == 0 ? 1 : 2;
            const Mat4 world = Mat4::trs({static_cast<float>(x), 0, static_cast<float>(z)}, {}, {1, 1, 1});
            blocks.push_back({cube, world, key, true});
            frame.meshes.push_back({cube, world, key == 1 ? red : blue, true});
        }
    }
    const Image separate = draw(frame);
    // Kept now because the next draw replaces the counters.
    const std::uint32_t separateDraws = renderer->lastFrameStats().drawCalls;

    // Without clearing, the separate blocks would be drawn along with the merged ones and the
    // comparison would prove nothing.
    frame.meshes.clear();
    // The group stays in the renderer across frames until it is removed by this id. The blocks
    // carry only a material key, and each frame supplies the materials for those keys.
    const StaticGroupId group = renderer->addStaticGeometry(blocks);
    frame.staticMaterials = {{1, red}, {2, blue}};
    const Image merged = draw(frame);
    const std::uint32_t mergedDraws = renderer->lastFrameStats().drawCalls;
    EXPECT_LE(mergedDraws, 12u);
    EXPECT_GT(separateDraws, 50 * mergedDraws);
    // A few edge pixels may differ, so up to 8 of the 4096 are tolerated, each counted once its
    // brightness is off by more than 0.02.
    int different = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            different += std::abs(brightness(separate.pixel(x, y)) - brightness(merged.pixel(x, y))) > 0.02f ? 1 : 0;
        }
    }
    EXPECT_LE(different, 8);

    // A shared material changed in the frame recolours every merged block.
    int reddish = 0;
    // Walks the image row by row with one index, x being the remainder and y the quotient by 64,
    // to find a pixel that shows a red block. Index 70, for instance, is column 6 of row 1.
    // Testing the bound first stops the scan from reading past the image.
    while (reddish < 64 * 64 && merged.pixel(reddish % 64, reddish / 64).r <= merged.pixel(reddish % 64, reddish / 64).b) {
        ++reddish;
    }
    ASSERT_LT(reddish, 64 * 64);
    // Only the table in the frame changes. The geometry is not added again, so key 1 has to be
    // looked up at draw time.
    frame.staticMaterials = {{1, blue}, {2, blue}};
    const Color recoloured = draw(frame).pixel(reddish % 64, reddish / 64);
    EXPECT_GT(recoloured.b, recoloured.r);
    renderer->removeStaticGeometry(group);
    // The frame still lists materials for both keys, but with the group gone nothing uses them.
    expectColor(draw(frame).pixel(32, 40), kBlack, 0.01f, "removed");
}

TEST_F(SceneImageTest, TrailsAndParticlesShowWhereTheyAre) {
    RenderFrame frame = blackStage();
    Trail trail;
    trail.points = {{-3, -1, 0}, {0, -1, 0}, {3, -1, 0}};
    trail.headWidth = trail.tailWidth = 0.8f;
    trail.headColor = trail.tailColor = {0, 1, 0, 1};
    frame.trails.push_back(trail);
    ParticleEmitterSettings settings;
    settings.looping = false;
    settings.emissionRate = 0.0f;
    // A single burst of 50 at time 0, with no steady emission and no speed, keeps every particle
    // at the emitter, so its place in the image is known.
    settings.bursts = {{0.0f, 50}};
    settings.startSpeed = 0.0f;
    settings.startSize = 1.5f;
    settings.startColor = {1, 0, 0, 1};
    settings.colorAtEnd = {1, 1, 1, 1};
    ParticleSystem particles(settings);
    particles.play();
    // The burst is released by advancing the system after play. The matrix puts the emitter 1.2
    // units above the centre, clear of the ribbon.
    particles.update(0.1f, Mat4::trs({0, 1.2f, 0}, {}, {1, 1, 1}));
    // The frame stores a pointer, so the particle system has to outlive the draw.
    frame.particles.push_back(&particles);
    const Image image = draw(frame);
    EXPECT_GT(image.pixel(32, 43).g, 0.9f);   // the ribbon, below the centre
    EXPECT_LT(image.pixel(32, 52).g, 0.05f);  // and only as wide as it is
    EXPECT_GT(image.pixel(32, 19).r, 0.5f);   // the particles, above it
    EXPECT_LT(image.pixel(32, 19).g, 0.05f);
}

TEST_F(SceneImageTest, BloomFollowsTheCameraFlagAndTheQualityLevel) {
    const MeshId cube = renderer->loadMesh("cube");
    RenderFrame frame = blackStage();
    Material glow = unlit({0, 0, 0, 1});
    glow.emission = true;
    // A value of 3 is brighter than the display can show, so the cube has light to spread into its
    // surroundings.
    glow.emissionColor = {3, 3, 3, 1};
    frame.meshes.push_back(drawAt(cube, {0, 0, 0}, glow, {1, 1, 1}));
    frame.camera.postProcessing.enabled = true;
    renderer->setQualityLevel(2);
    const float halo = brightness(draw(frame).pixel(32, 20));  // just above the cube
    frame.camera.postProcessing.enabled = false;
    // The same pixel without post-processing is the control: it is black, so the cube itself does
    // not reach row 20 and the earlier brightness was halo.
    const float plain = brightness(draw(frame).pixel(32, 20));
    EXPECT_LT(plain, 0.01f);
    EXPECT_GT(halo, plain + 0.05f);

    frame.camera.postProcessing.enabled = true;
    // The camera still asks for bloom, and the lower quality level must refuse it.
    renderer->setQualityLevel(1);
    EXPECT_LT(brightness(draw(frame).pixel(32, 20)), 0.01f);

    // The colour grade: saturation 0 turns a red surface grey.
    renderer->setQualityLevel(2);
    frame.camera.postProcessing.bloomIntensity = 0.0f;
    frame.camera.postProcessing.saturation = 0.0f;
    frame.meshes = {drawAt(cube, {0, 0, 0}, unlit({1, 0, 0, 1}))};
    const Color grey = draw(frame).pixel(32, 32);
    EXPECT_NEAR(grey.r, grey.g, 0.02f);
    // Rules out a black pixel, which would also have equal red and green.
    EXPECT_GT(grey.r, 0.1f);
}

TEST_F(SceneImageTest, RendersToAPngOfTheChosenSize) {
    const std::string path = (std::filesystem::temp_directory_path() / "corvalis-render-test.png").string();
    RenderFrame frame = blackStage();
    frame.camera.backgroundColor = {1, 0, 0, 1};
    ASSERT_TRUE(renderer->renderToPng(frame, 40, 24, path));
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb_image return RGBA whatever the file holds. The channels
    // variable receives the file's own count and is not checked.
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    stbi_image_free(pixels);
    std::filesystem::remove(path);
    // A folder that does not exist must give false, not an exception or a crash.
    EXPECT_FALSE(renderer->renderToPng(frame, 40, 24, "/nonexistent-folder/x.png"));
}

TEST_F(SceneImageTest, TexturesMultiplyTheColourAndBadLoadsFallBackToWhite) {
    const MeshId quad = renderer->loadMesh("quad");
    // Four identical green texels keep filtering and orientation out of the result. White times
    // green stays green.
    const std::vector<std::uint8_t> pixels{0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    Material textured = unlit({1, 1, 1, 1});
    textured.texture = renderer->createTexture(2, 2, pixels);
    ASSERT_NE(textured.texture, kNoTexture);
    RenderFrame frame = blackStage();
    frame.meshes.push_back(drawAt(quad, {0, 0, 0}, textured, {4, 4, 1}));
    expectColor(draw(frame).pixel(32, 32), {0, 1, 0, 1}, 0.02f, "texture");

    // Failed loads are reported through the reserved ids, so callers compare with kNoTexture or
    // kNoMesh.
    EXPECT_EQ(renderer->loadTexture("no/such/texture.png"), kNoTexture);
    EXPECT_EQ(renderer->loadTexture("../outside.png"), kNoTexture);
    EXPECT_EQ(renderer->loadMesh("/etc/passwd.gltf"), kNoMesh);
    // A 2 x 2 RGBA texture needs 16 bytes and only 8 are passed.
    EXPECT_EQ(renderer->createTexture(2, 2, std::span(pixels).first(8)), kNoTexture);
    textured.texture = 999;
    frame.meshes[0].material = textured;
    expectColor(draw(frame).pixel(32, 32), {1, 1, 1, 1}, 0.02f, "unknown texture draws white");
}

TEST_F(SceneImageTest, ACameraIntoARenderTextureShowsOnASurfaceInTheSameFrame) {
    const MeshId cube = renderer->loadMesh("cube");
    const MeshId quad = renderer->loadMesh("quad");
    const TextureId target = renderer->createRenderTexture(32, 32);
    ASSERT_NE(target, kNoTexture);
    RenderFrame frame = blackStage();
    // Far off to the side, a second camera sees a red cube over green.
    TextureView side{target, frame.camera};
    // The view starts as a copy of the main camera and then moves 100 units aside, so each camera
    // sees only its own object.
    side.camera.position = {100, 0, -5};
    side.camera.backgroundColor = {0, 1, 0, 1};
    frame.textureViews.push_back(side);
    frame.meshes.push_back(drawAt(cube, {100, 0, 0}, unlit({1, 0, 0, 1})));
    Material screen = unlit({1, 1, 1, 1});
    screen.texture = target;
    frame.meshes.push_back(drawAt(quad, {0, 0, 0}, screen, {4, 4, 1}));
    Image image = draw(frame);
    // The main view samples a texture filled during the same draw call, so texture views must be
    // rendered before it.
    expectColor(image.pixel(32, 32), {1, 0, 0, 1}, 0.05f, "the cube, in the texture");
    expectColor(image.pixel(47, 32), {0, 1, 0, 1}, 0.05f, "the second camera's background");
    expectColor(image.pixel(60, 32), kBlack, 0.01f, "the main view's background");

    // A camera seeing the surface that shows its own texture sees it white, not itself.
    frame.textureViews[0].camera.position = {0, 0, -5};
    // The texture camera now stands where the main one does, and the quad it sees uses the very
    // texture being drawn into. OpenGL leaves reading and writing one texture at once undefined,
    // so white has to stand in. Column 40 is used because the quad fills only the middle of that
    // camera's view, with green around it.
    image = draw(frame);
    expectColor(image.pixel(32, 32), {1, 1, 1, 1}, 0.05f, "no feedback");
    expectColor(image.pixel(40, 32), {1, 1, 1, 1}, 0.05f, "the quad fills the texture camera's middle");
}

TEST_F(SceneImageTest, WrittenPixelsReplaceATexturesPictureUprightAndMayResizeIt) {
    const MeshId quad = renderer->loadMesh("quad");
    const TextureId texture = renderer->createRenderTexture(8, 8);
    Material screen = unlit({1, 1, 1, 1});
    screen.texture = texture;
    RenderFrame frame = blackStage();
    // Grey keeps the black of an unwritten texture distinct from the background.
    frame.camera.backgroundColor = {0.5f, 0.5f, 0.5f, 1};
    frame.meshes.push_back(drawAt(quad, {0, 0, 0}, screen, {4, 4, 1}));
    expectColor(draw(frame).pixel(32, 32), kBlack, 0.01f, "a new render texture is black");

    // 4 x 4 pixels, top row first: red top-left, green top-right, blue bottom-left, white.
    const auto quadrants = [](int width, int height) {
        // Rows are written top first, 4 bytes a pixel. For size 4, x = 3 and y = 0 is right and
        // not bottom, giving (0, 255, 0). Four different corners expose any flip or rotation.
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool right = x >= width / 2;
                const bool bottom = y >= height / 2;
                const std::uint8_t r = !bottom ? (right ? 0 : 255) : (right ? 255 : 0);
                const std::uint8_t g = !bottom ? (right ? 255 : 0) : (right ? 255 : 0);
                const std::uint8_t b = bottom ? 255 : 0;
                rgba.insert(rgba.end(), {r, g, b, 255});
            }
        }
        return rgba;
    };
    for (const int size : {4, 8}) {  // a new size, then the texture's own
        ASSERT_TRUE(renderer->writeTexturePixels(texture, size, size, quadrants(size, size)));
        const Image image = draw(frame);
        const std::string where = std::to_string(size) + " pixels a side: ";
        expectColor(image.pixel(20, 20), {1, 0, 0, 1}, 0.05f, where + "top left");
        expectColor(image.pixel(44, 20), {0, 1, 0, 1}, 0.05f, where + "top right");
        expectColor(image.pixel(20, 44), {0, 0, 1, 1}, 0.05f, where + "bottom left");
        expectColor(image.pixel(44, 44), {1, 1, 1, 1}, 0.05f, where + "bottom right");
    }

    const std::vector<std::uint8_t> one{0, 0, 0, 255};
    const TextureId cube = renderer->createCubemap(1, {one, one, one, one, one, one});
    ASSERT_NE(cube, kNoTexture);
    EXPECT_FALSE(renderer->writeTexturePixels(texture, 4, 4, std::span(one))) << "too few bytes";
    // One pixel of 4 bytes is the right amount for 1 x 1, so only the kind of texture can cause
    // the refusal. The same holds for the unknown id below.
    EXPECT_FALSE(renderer->writeTexturePixels(cube, 1, 1, one)) << "a cube map";
    EXPECT_FALSE(renderer->writeTexturePixels(999, 1, 1, one)) << "no such texture";
    EXPECT_EQ(renderer->createCubemap(2, {one, one, one, one, one, one}), kNoTexture) << "faces too small";
}

TEST_F(SceneImageTest, ACubeMapSkyShowsEachFaceUprightInItsDirection) {
    // Each face: its colour in the top-left quarter, black elsewhere.
    const struct {
        const char* name;
        Color color;
        Quat look;
    } faces[] = {
        {"+x", {1, 0, 0, 1}, Quat::euler(0, 90, 0)},  {"-x", {0, 1, 0, 1}, Quat::euler(0, -90, 0)},
        {"+y", {0, 0, 1, 1}, Quat::euler(-90, 0, 0)}, {"-y", {1, 1, 0, 1}, Quat::euler(90, 0, 0)},
        {"+z", {1, 0, 1, 1}, Quat::euler(0, 0, 0)},   {"-z", {0, 1, 1, 1}, Quat::euler(0, 180, 0)},
    };
    std::array<std::vector<std::uint8_t>, 6> pixels;
    std::array<std::span<const std::uint8_t>, 6> spans;
    // Index order is +x, -x, +y, -y, +z, -z, the order in which the cube map takes its faces.
    for (std::size_t i = 0; i < 6; ++i) {
        const Color c = faces[i].color;
        pixels[i] = {static_cast<std::uint8_t>(c.r * 255), static_cast<std::uint8_t>(c.g * 255),
                     static_cast<std::uint8_t>(c.b * 255), 255};
        // Leaves the first texel coloured and fills the other three with zeros. The span is taken
        // afterwards, since growing the vector may move its storage.
        pixels[i].resize(16, 0);
        spans[i] = pixels[i];
    }
    RenderFrame frame = blackStage();
    frame.camera.clearMode = ClearMode::Skybox;
    frame.camera.fieldOfView = 90.0f;  // one face fills the square view
    frame.skyBox.cubemap = renderer->createCubemap(2, spans);
    ASSERT_NE(frame.skyBox.cubemap, kNoTexture);
    for (const auto& face : faces) {
        frame.camera.rotation = face.look;
        const Image image = draw(frame);
        // Column and row 16 of 64 fall at a quarter of the face, the middle of a texel in a 2 x 2
        // picture, where filtering mixes in least of its neighbours. Checking two more corners
        // catches a mirrored or turned face.
        expectColor(image.pixel(16, 16), face.color, 0.1f, std::string(face.name) + " top left");
        expectColor(image.pixel(48, 16), kBlack, 0.1f, std::string(face.name) + " top right");
        expectColor(image.pixel(16, 48), kBlack, 0.1f, std::string(face.name) + " bottom left");
    }
}

TEST_F(SceneImageTest, PicturesOnTheFarPlaneLieBehindGeometryAndOnTheNearPlaneOverIt) {
    const MeshId cube = renderer->loadMesh("cube");
    const std::vector<std::uint8_t> blue{0, 0, 255, 255};
    const TextureId picture = renderer->createTexture(1, 1, blue);
    RenderFrame frame = blackStage();
    frame.meshes.push_back(drawAt(cube, {0, 0, 0}, unlit({1, 0, 0, 1})));
    // The centre pixel lies on the cube and the corner on the background. Half-opaque blue over
    // red gives (0.5, 0, 0.5), and over black (0, 0, 0.5).
    const struct {
        const char* name;
        ViewPicture picture;
        Color centre;
        Color corner;
    } cases[] = {
        {"far, opaque", {picture, 1.0f, false}, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"far, half", {picture, 0.5f, false}, {1, 0, 0, 1}, {0, 0, 0.5f, 1}},
        {"near, half", {picture, 0.5f, true}, {0.5f, 0, 0.5f, 1}, {0, 0, 0.5f, 1}},
        {"near, opaque", {picture, 1.0f, true}, {0, 0, 1, 1}, {0, 0, 1, 1}},
        {"near, invisible", {picture, 0.0f, true}, {1, 0, 0, 1}, kBlack},
    };
    for (const auto& c : cases) {
        frame.camera.pictures = {c.picture};
        const Image image = draw(frame);
        expectColor(image.pixel(32, 32), c.centre, 0.03f, std::string(c.name) + ", over the cube");
        expectColor(image.pixel(2, 2), c.corner, 0.03f, std::string(c.name) + ", over the background");
    }

    // The far plane covers the sky too.
    frame.camera.clearMode = ClearMode::Skybox;
    frame.camera.pictures = {{picture, 1.0f, false}};
    expectColor(draw(frame).pixel(2, 2), {0, 0, 1, 1}, 0.03f, "over the sky");
}

// glTF fixtures are written into a scratch asset folder per test.
class GltfImageTest : public OffscreenRendererTest {
protected:
    std::string assetDirectory() const override { return folder.string(); }
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvalis-gltf-test";
    // The folder has to exist before the base class sets up the renderer that takes it as its
    // asset directory.
    void SetUp() override {
        std::filesystem::create_directories(folder);
        OffscreenRendererTest::SetUp();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
};

// Packs 3 bytes into 24 bits and writes them as four 6-bit characters. Missing bytes count as 0
// and are marked with '=': the single byte 255 becomes "/w==". Empty input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | ((i + 1 < bytes.size() ? bytes[i + 1] : 0) << 8) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

TEST_F(GltfImageTest, ModelsLoadWithTheirFrontTowardsPlusZAndTheirLeftOnTheLeft) {
    // One triangle on the model's left (+x in glTF), wound to face the model's back (-z),
    // which is what a camera behind it looking along +z sees.
    const float positions[] = {0.5f, -1.0f, 0.0f, 1.5f, 1.0f, 0.0f, 2.5f, -1.0f, 0.0f};
    std::vector<std::uint8_t> bytes(sizeof(positions));
    std::memcpy(bytes.data(), positions, sizeof(positions));
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. Nine floats make the 36 bytes stated twice, and min and max must match the
    // positions above.
    std::ofstream(folder / "tri.gltf") << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
        "nodes":[{"mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
        "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0.5,-1,0],"max":[2.5,1,0]}],
        "bufferViews":[{"buffer":0,"byteLength":36}],
        "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,)" << base64(bytes) << R"("}]})";
    const MeshId model = renderer->loadMesh("tri.gltf");
    ASSERT_NE(model, kNoMesh);
    // Loading the same name again must return the same id and not a second copy.
    EXPECT_EQ(renderer->loadMesh("tri.gltf"), model);
    RenderFrame frame = blackStage();
    frame.meshes.push_back(drawAt(model, {0, 0, 0}, unlit({1, 1, 1, 1})));
    const Image image = draw(frame);
    // The triangle has positive x in the file but must appear left of centre. A lit pixel here
    // shows both that x was turned around and that the side facing the camera still counts as the
    // front.
    EXPECT_GT(brightness(image.pixel(17, 36)), 0.9f);
    EXPECT_LT(brightness(image.pixel(42, 36)), 0.01f);

    std::ofstream(folder / "broken.gltf") << "{ not json";
    EXPECT_EQ(renderer->loadMesh("broken.gltf"), kNoMesh);
    EXPECT_EQ(renderer->loadMesh("missing.glb"), kNoMesh);
}

} // namespace
} // namespace platform::gfx::test
