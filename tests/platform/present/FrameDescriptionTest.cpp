// What the bridge puts in the frame, checked on a renderer that draws nothing (as in
// headless runs).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "LogCapture.h"
#include "RecordingRenderer.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"
#include "platform/present/RenderBridge.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Light.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/ParticleSystem.h"
#include "platform/scene3d/QualitySettings.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/TrailRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/video/VideoPlayback.h"

namespace platform::present::test {
namespace {

constexpr double kStep = 1.0 / 60.0;

// Keeps a recording renderer attached to the bridge for the length of a test. A test changes the
// World, calls step(), and then reads frame() or the renderer's records; changes to components
// reach the frame with the next step.
class FrameDescriptionTest : public ::testing::Test {
protected:
    FrameDescriptionTest() { bridge().attach(renderer, {1280, 720}); }
    ~FrameDescriptionTest() override { bridge().detach(); }

    RenderBridge& bridge() { return world.system<RenderBridge>(); }
    // Being const, this looks the system up with findSystem(). The result can be dereferenced
    // because the constructor has already called system<RenderBridge>().
    const gfx::RenderFrame& frame() const { return world.findSystem<RenderBridge>()->frame(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            world.step(kStep);
        }
    }

    MeshRenderer& addCube(const std::string& name, Vec3 position) {
        GameObject& object = world.createObject(name);
        object.transform().setPosition(position);
        auto& renderer = object.addComponent<MeshRenderer>();
        renderer.mesh.name = "cube";
        return renderer;
    }

    // Declared before the World so that it is destroyed after it; the fixture's destructor
    // detaches the bridge before either goes.
    RecordingRenderer renderer;
    World world;
};

TEST_F(FrameDescriptionTest, TakesTheMainCameraTheSceneLookAndEnabledLights) {
    // An untagged camera at the origin is created first, so a bridge that simply took the first
    // camera would report y 0 where the test expects 2.
    world.createObject("first").addComponent<Camera>();
    GameObject& eye = world.createObject("eye");
    eye.setTag("MainCamera");
    eye.transform().setPosition({1, 2, 3});
    Camera& main = eye.addComponent<Camera>();
    main.projection = CameraProjection::Orthographic;
    main.orthographicSize = 7;
    main.nearClipPlane = 0.5f;
    main.farClipPlane = 50;
    main.clearFlags = CameraClearMode::SolidColor;
    main.backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    main.postProcessing = true;

    RenderSettings& look = renderSettings(world);
    look.fog = {true, SceneFogMode::Exponential, {0, 1, 0, 1}, 5, 60, 0.03f};
    look.ambientLight = {0.4f, 0.3f, 0.2f, 1};
    look.skybox = std::make_shared<Material>("Sky");
    // The sky material has no cube faces, so its _TopColor is expected as the top of the frame's
    // sky colours.
    look.skybox->setColor("_TopColor", {0, 0, 1, 1});

    GameObject& lamp = world.createObject("lamp");
    lamp.transform().setPosition({4, 5, 6});
    Light& spot = lamp.addComponent<Light>();
    spot.type = LightType::Spot;
    spot.spotAngle = 40;
    spot.range = 12;
    spot.shadows = LightShadows::Soft;
    world.createObject("off").addComponent<Light>().setEnabled(false);
    step();

    const gfx::Camera& camera = frame().camera;
    EXPECT_EQ(camera.position.y, 2.0f) << "the tagged camera, though created second";
    EXPECT_EQ(camera.projection, gfx::ProjectionKind::Orthographic);
    EXPECT_EQ(camera.orthographicSize, 7.0f);
    EXPECT_EQ(camera.nearClip, 0.5f);
    EXPECT_EQ(camera.farClip, 50.0f);
    EXPECT_EQ(camera.clearMode, gfx::ClearMode::SolidColor);
    EXPECT_EQ(camera.backgroundColor.b, 0.3f);
    EXPECT_TRUE(camera.postProcessing.enabled);
    EXPECT_TRUE(frame().fog.enabled);
    EXPECT_EQ(frame().fog.mode, gfx::FogMode::Exponential);
    EXPECT_EQ(frame().fog.density, 0.03f);
    EXPECT_EQ(frame().fog.color.g, 1.0f);
    EXPECT_EQ(frame().ambient.r, 0.4f);
    EXPECT_EQ(frame().skyBox.top.b, 1.0f);
    EXPECT_EQ(frame().skyBox.top.r, 0.0f);
    ASSERT_EQ(frame().lights.size(), 1u) << "the disabled light is left out";
    EXPECT_EQ(frame().lights[0].kind, gfx::LightKind::Spot);
    EXPECT_EQ(frame().lights[0].position.z, 6.0f);
    EXPECT_EQ(frame().lights[0].spotAngle, 40.0f);
    EXPECT_EQ(frame().lights[0].range, 12.0f);
    EXPECT_EQ(frame().lights[0].shadows, gfx::ShadowKind::Soft);

    // With the tagged camera disabled, the one made first takes over, recognisable by its y of 0
    // and its untouched perspective projection.
    main.setEnabled(false);
    step();
    EXPECT_EQ(frame().camera.position.y, 0.0f) << "the first enabled camera stands in";
    EXPECT_EQ(frame().camera.projection, gfx::ProjectionKind::Perspective);
}

// A scratch scene file per test.
std::string writeScene(const std::string& name, const std::string& objects) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("corvalis-present-" + std::to_string(::getpid()) + "-" + name + ".json");
    std::ofstream(path) << R"({"objects": [)" << objects << "]}";
    return path.string();
}

// The JSON is joined from plain strings, so the name must not contain quotes or backslashes. For
// example, ("b", 40) gives an object named "b" at position [40, 0, 0] with one cube MeshRenderer.
std::string cubeObject(const std::string& name, int x) {
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"mesh": "cube"}}]})";
}

TEST_F(FrameDescriptionTest, SceneGeometryIsRegisteredOnceAndWhatChangesIsDrawnEachFrame) {
    auto& scenes = world.system<SceneManager>();
    // Cube a at x 0 lies in one cell, while b at 40 and c at 41 share the cell from 32 to 63, so
    // three instances make two groups.
    const std::string first = writeScene("first", cubeObject("a", 0) + "," + cubeObject("b", 40) + "," +
                                                      cubeObject("c", 41));
    ASSERT_TRUE(scenes.loadSceneFileNow(first, "first").empty());
    // Three steps are run so that geometry registered again on each frame would show up in the
    // counts.
    step(3);
    EXPECT_EQ(renderer.staticInstances(), 3u);
    EXPECT_EQ(renderer.groups.size(), 2u) << "cells at x 0 and 32..63";
    EXPECT_TRUE(frame().meshes.empty());

    // Made after the load: drawn each frame, never merged.
    addCube("spawned", {5, 0, 0});
    // A material of its own leaves the set; only its cell is merged again.
    const gfx::StaticGroupId cellOfA = renderer.groups.begin()->first;
    world.findObject("c")->getComponent<MeshRenderer>()->material()->setColor({1, 0, 0, 1});
    step();
    // Only a and b are still merged. Cube c, now with its own material, and the spawned cube make
    // up the two meshes checked below, in that order.
    EXPECT_EQ(renderer.staticInstances(), 2u);
    EXPECT_TRUE(renderer.groups.count(cellOfA)) << "the other cell is left alone";
    ASSERT_EQ(frame().meshes.size(), 2u);
    EXPECT_EQ(frame().meshes[0].material.color.g, 0.0f) << "c in its own red";
    // Element 12 of the matrix is the x translation, here the 5 passed to addCube().
    EXPECT_EQ(frame().meshes[1].world.m[12], 5.0f);

    const std::string second = writeScene("second", cubeObject("d", 0));
    ASSERT_TRUE(scenes.loadSceneFileNow(second, "second").empty());
    step();
    EXPECT_EQ(renderer.staticInstances(), 1u) << "the old scene's geometry is gone";
    // The recoloured c and the spawned cube are gone with the old scene too, not just the merged
    // geometry.
    EXPECT_TRUE(frame().meshes.empty());
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

TEST_F(FrameDescriptionTest, TrailsCarryTheirPointsNewestFirstTintedByTheirMaterial) {
    GameObject& runner = world.createObject("runner");
    TrailRenderer& trail = runner.addComponent<TrailRenderer>();
    trail.startColor = {1, 1, 1, 1};
    trail.endColor = {1, 1, 1, 0};
    trail.startWidth = 0.4f;
    trail.material = std::make_shared<Material>("Glow");
    trail.material->setColor({0.5f, 1, 1, 1});
    // This step records the starting point at x 0, which later becomes the oldest point of the
    // trail.
    step();
    EXPECT_TRUE(frame().trails.empty()) << "one point makes no ribbon";

    // Moving and stepping three times adds points at x 1, 2 and 3. With the start that makes four,
    // listed as 3, 2, 1, 0.
    for (int x = 1; x <= 3; ++x) {
        runner.transform().setPosition({static_cast<float>(x), 0, 0});
        step();
    }
    ASSERT_EQ(frame().trails.size(), 1u);
    const gfx::Trail& drawn = frame().trails[0];
    ASSERT_EQ(drawn.points.size(), 4u);
    EXPECT_EQ(drawn.points.front().x, 3.0f);
    EXPECT_EQ(drawn.points.back().x, 0.0f);
    EXPECT_EQ(drawn.headWidth, 0.4f);
    // The start colour is multiplied by the material's: red 1 times 0.5 gives 0.5. The tail keeps
    // its alpha of 0, since 0 times 1 is 0.
    EXPECT_EQ(drawn.headColor.r, 0.5f);
    EXPECT_EQ(drawn.tailColor.a, 0.0f);

    trail.setEnabled(false);
    step();
    EXPECT_TRUE(frame().trails.empty());
}

TEST_F(FrameDescriptionTest, ParticlesFollowTheirComponentsPlayStateWithinTheQualityBudget) {
    GameObject& effect = world.createObject("effect");
    ParticleSystem& sparks = effect.addComponent<ParticleSystem>();
    // At 1000 particles a second living 0.5 seconds, about 500 would be alive without a cap, well
    // above the 64 allowed at quality 0. The 30 steps that follow last half a second, enough to
    // reach the cap.
    sparks.emissionRate = 1000;
    sparks.startLifetime = 0.5f;
    step(30);
    ASSERT_EQ(frame().particles.size(), 1u);
    EXPECT_LE(frame().particles[0]->particles().size(), 64u) << "quality 0 budget";

    // The level is static state shared with other tests, so it is put back to 0 below. A step is
    // needed before the renderer and the particle count reflect it.
    QualitySettings::setLevel(4);
    step(30);
    EXPECT_EQ(renderer.qualityLevel(), 4);
    EXPECT_GT(frame().particles[0]->particles().size(), 64u);
    QualitySettings::setLevel(0);

    // stop() ends emission but leaves living particles alone. Ten steps are about 0.17 seconds,
    // less than the 0.5 second lifetime, so some remain; after 30 more, about 0.67 seconds have
    // passed and the last have expired.
    sparks.stop();
    step(10);
    ASSERT_EQ(frame().particles.size(), 1u) << "particles already out live on";
    EXPECT_FALSE(frame().particles[0]->isPlaying());
    step(30);
    EXPECT_TRUE(frame().particles.empty()) << "and die out";

    sparks.play();
    // Particles have to be out before the object is deactivated, otherwise the empty list below
    // would prove nothing.
    step(2);
    ASSERT_EQ(frame().particles.size(), 1u);
    effect.setActive(false);
    step();
    EXPECT_TRUE(frame().particles.empty()) << "an inactive effect shows nothing";
}

TEST_F(FrameDescriptionTest, UiCanvasesDrawBySortingOrderWithTextStyledForTheLanguage) {
    auto addCanvas = [this](const std::string& name, int order) -> GameObject& {
        GameObject& root = world.createObject(name);
        root.addComponent<Canvas>().sortingOrder = order;
        return root;
    };
    auto addText = [this](GameObject& parent, const std::string& content) -> Text& {
        GameObject& object = world.createObject(content, &parent);
        object.addComponent<RectTransform>();
        Text& text = object.addComponent<Text>();
        text.text = content;
        text.fontSize = 20;
        text.alignment = TextAnchor::LowerRight;
        return text;
    };
    // The canvas with the higher order is created first, so drawing in creation order would fail
    // the checks below.
    GameObject& top = addCanvas("top", 5);
    addText(top, "over");
    GameObject& bottom = addCanvas("bottom", -1);
    Text& label = addText(bottom, "under");
    // The element's scale of 2 turns the font size of 20 into the 40 expected in the frame.
    label.gameObject().transform().setLocalScale({2, 2, 1});
    Text& password = addText(bottom, "field");
    // The field shares its object with the Text and supplies what is drawn: the three letters of
    // "abc" appear as "***" in place of the original "field".
    InputField& field = password.gameObject().addComponent<InputField>();
    field.contentType = InputContentType::Password;
    field.setText("abc");

    // Languages 0 and 2 are expected to share a face, so the number cannot be used directly as a
    // face index.
    const struct {
        int language;
        gfx::FontFace face;
    } languages[] = {{0, gfx::FontFace::SimplifiedChinese},
                     {1, gfx::FontFace::TraditionalChinese},
                     {2, gfx::FontFace::SimplifiedChinese},
                     {3, gfx::FontFace::Japanese}};
    for (const auto& c : languages) {
        // The language is changed while the texts already exist, so the face has to be chosen anew
        // when the frame is built rather than fixed when a Text is created.
        Preferences::store().setInt("Language", c.language);
        step();
        const auto& canvases = frame().ui.canvases;
        ASSERT_EQ(canvases.size(), 2u);
        ASSERT_EQ(canvases[0].elements.size(), 2u);
        const auto& under = std::get<gfx::UiText>(canvases[0].elements[0]);
        EXPECT_EQ(under.text, "under") << "the lower sorting order first";
        EXPECT_EQ(under.face, c.face) << c.language;
        EXPECT_EQ(under.fontSize, 40.0f) << "text scales with its element";
        EXPECT_EQ(under.alignX, gfx::TextAlignX::Right);
        EXPECT_EQ(under.alignY, gfx::TextAlignY::Bottom);
        EXPECT_EQ(std::get<gfx::UiText>(canvases[0].elements[1]).text, "***") << "the field masks its text";
        EXPECT_EQ(std::get<gfx::UiText>(canvases[1].elements[0]).text, "over");
    }
    // The store is reached through a static call and outlives this test, so the key is removed to
    // keep the last language from affecting others.
    Preferences::store().deleteKey("Language");
}

// The clip is described by its frame count and size alone, without picture data. The asset pairs a
// path with this ready-made object.
Asset<VideoClip> videoClip() {
    auto clip = std::make_shared<VideoClip>();
    clip->frameCount = 90;
    clip->width = 16;
    clip->height = 8;
    return {"videos/test.json", clip};
}

TEST_F(FrameDescriptionTest, CamerasIntoRenderTargetsAreTextureViewsCarryingTheirVideoPictures) {
    GameObject& eye = world.createObject("eye");
    Camera& screenCamera = eye.addComponent<Camera>();
    // Drawing into a texture, it is no main camera even when tagged as one.
    GameObject& mirrorEye = world.createObject("mirror eye");
    mirrorEye.setTag("MainCamera");
    mirrorEye.transform().setPosition({0, 9, 0});
    Camera& mirror = mirrorEye.addComponent<Camera>();
    // One texture is both the mirror camera's target and the cube's picture, which lets the test
    // check below that both uses get the same texture id.
    const auto target = Texture::renderTarget("mirror", 32, 32);
    mirror.targetTexture = {"textures/mirror.json", target};
    MeshRenderer& screen = addCube("screen", {0, 0, 0});
    screen.material()->setMainTexture(target);

    VideoPlayback* planes[2] = {};
    // The first pass puts a far-plane video on the screen camera at full opacity, in planes[0].
    // The second puts a near-plane video on the mirror camera at 0.5, in planes[1].
    for (const bool nearPlane : {false, true}) {
        VideoPlayback& video = world.createObject("video").addComponent<VideoPlayback>();
        video.clip = videoClip();
        video.renderMode = nearPlane ? VideoRenderMode::CameraNearPlane : VideoRenderMode::CameraFarPlane;
        video.targetCamera.reset(nearPlane ? &mirror : &screenCamera);
        video.targetCameraAlpha = nearPlane ? 0.5f : 1.0f;
        planes[nearPlane ? 1 : 0] = &video;
    }
    // This video writes into the mirror's texture instead of onto a camera plane, so it must not
    // add to either camera's pictures.
    VideoPlayback& intoTexture = world.createObject("into texture").addComponent<VideoPlayback>();
    intoTexture.clip = videoClip();
    intoTexture.targetTexture = mirror.targetTexture;
    // Stepping before play() gives a baseline in which cameras and textures are in place but no
    // video has a frame to show.
    step();
    EXPECT_EQ(frame().camera.position.y, 0.0f) << "the screen camera";
    ASSERT_EQ(frame().textureViews.size(), 1u);
    const gfx::TextureView& view = frame().textureViews[0];
    EXPECT_EQ(view.camera.position.y, 9.0f);
    ASSERT_EQ(frame().staticMaterials.size(), 1u) << "the unmoving screen";
    EXPECT_EQ(view.target, frame().staticMaterials[0].material.texture) << "one render texture, drawn into and shown";
    EXPECT_TRUE(frame().camera.pictures.empty() && view.camera.pictures.empty()) << "no frame shown yet";

    for (VideoPlayback* video : {planes[0], planes[1], &intoTexture}) {
        video->play();
    }
    step();
    ASSERT_EQ(frame().camera.pictures.size(), 1u);
    EXPECT_FALSE(frame().camera.pictures[0].nearPlane);
    EXPECT_EQ(frame().camera.pictures[0].opacity, 1.0f);
    ASSERT_EQ(frame().textureViews[0].camera.pictures.size(), 1u) << "the render-texture video draws no picture";
    const gfx::ViewPicture& picture = frame().textureViews[0].camera.pictures[0];
    EXPECT_TRUE(picture.nearPlane);
    EXPECT_EQ(picture.opacity, 0.5f);
    EXPECT_NE(picture.texture, frame().camera.pictures[0].texture) << "each player its own picture";

    // The two are switched off by different means: stopping the video removes its picture, while
    // disabling the camera removes its whole texture view.
    planes[0]->stop();
    mirror.setEnabled(false);
    step();
    EXPECT_TRUE(frame().camera.pictures.empty()) << "a stopped video shows nothing";
    EXPECT_TRUE(frame().textureViews.empty());
}

std::shared_ptr<const Texture> solidPicture(std::uint8_t red, int size = 2) {
    std::vector<std::uint8_t> rgba;
    // Each pass adds one opaque RGBA pixel, so the default size of 2 gives 4 pixels and 16 bytes.
    for (int i = 0; i < size * size; ++i) {
        rgba.insert(rgba.end(), {red, 0, 0, 255});
    }
    return Texture::fromPixels("face", size, size, std::move(rgba));
}

// Faces are assigned by position in kSkyFaces; the tests below show position 2 as _UpTex, 3 as
// _DownTex and 5 as _BackTex. A shorter list leaves the remaining faces unset, and a list must not
// be longer than kSkyFaces.
MaterialRef skyOf(const std::vector<std::shared_ptr<const Texture>>& faces) {
    auto sky = std::make_shared<Material>("Sky");
    for (std::size_t i = 0; i < faces.size(); ++i) {
        sky->setTexture(RenderResources::kSkyFaces[i], faces[i]);
    }
    return sky;
}

TEST_F(FrameDescriptionTest, ASkyMaterialWithSixFacesIsACubeMapMadeOncePerSetOfFaces) {
    corvalis_test::LogCapture log;
    const auto face = solidPicture(10);
    // All six faces may be the same picture; repeats within a set are valid.
    const std::vector<std::shared_ptr<const Texture>> six(6, face);
    RenderSettings& look = renderSettings(world);
    look.skybox = skyOf(six);
    step(2);
    const gfx::TextureId first = frame().skyBox.cubemap;
    EXPECT_NE(first, gfx::kNoTexture);
    // A cube map keyed by the material would be made a second time here. The count of one shows
    // that the pictures decide.
    look.skybox = skyOf(six);  // another material, the same pictures
    step();
    EXPECT_EQ(frame().skyBox.cubemap, first);
    EXPECT_EQ(renderer.cubemaps.size(), 1u);

    std::vector<std::shared_ptr<const Texture>> other = six;
    // Changing one face out of six is enough to call for a new cube map.
    other[4] = solidPicture(200);
    look.skybox = skyOf(other);
    step();
    EXPECT_NE(frame().skyBox.cubemap, first) << "a swapped sky box draws its own faces";

    // Each bad set falls back to no cube map. The log names the offending face: with five faces
    // the missing sixth is _BackTex, and a 4 by 4 picture among 2 by 2 ones is reported as _UpTex.
    // The render target has the right size, so its size is not what rules it out.
    const struct {
        const char* name;
        std::vector<std::shared_ptr<const Texture>> faces;
        const char* logged;
    } bad[] = {
        {"no faces: the gradient", {}, nullptr},
        {"five faces", {face, face, face, face, face}, "_BackTex must be a square picture"},
        {"one face larger", {face, face, solidPicture(10, 4), face, face, face}, "_UpTex must be a square picture"},
        {"a render target face", {face, face, face, Texture::renderTarget("rt", 2, 2), face, face}, "_DownTex"},
    };
    for (const auto& c : bad) {
        // Clearing the log makes the count below apply to this row alone, and the two steps would
        // give two lines if the problem were logged on each frame.
        log.clear();
        look.skybox = skyOf(c.faces);
        step(2);
        EXPECT_EQ(frame().skyBox.cubemap, gfx::kNoTexture) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.name;
            EXPECT_EQ(log.lines().size(), 1u) << c.name << ": logged once, not every frame";
        }
    }
}

TEST_F(FrameDescriptionTest, TheFrameSinkWritesPicturesIntoRenderTargetsWhileAttached) {
    const auto target = Texture::renderTarget("video", 16, 8);
    addCube("screen", {0, 0, 0}).material()->setMainTexture(target);
    // A picture of 4 by 2 pixels at 4 bytes each comes to 32 bytes.
    const std::vector<std::uint8_t> pixels(4 * 2 * 4, 255);
    bridge().frameSink().showFrame(*target, 4, 2, pixels);  // before the bridge saw it
    step();
    ASSERT_EQ(renderer.pixelWrites.size(), 1u);
    ASSERT_EQ(frame().staticMaterials.size(), 1u);
    // The write was made before the first step, yet it must carry the id the cube's material uses,
    // or the cube would show a different texture.
    EXPECT_EQ(renderer.pixelWrites[0].texture, frame().staticMaterials[0].material.texture);
    // The picture keeps its own width of 4 although the target is 16 wide; the sink does not scale
    // it up.
    EXPECT_EQ(renderer.pixelWrites[0].width, 4);
    EXPECT_EQ(renderer.pixelWrites[0].bytes, pixels.size());

    const auto loaded = solidPicture(1);
    // A 2 by 2 picture needs 16 bytes, so the span is cut to match and the size cannot be the
    // reason for ignoring the call.
    bridge().frameSink().showFrame(*loaded, 2, 2, std::span(pixels).first(16));
    EXPECT_EQ(renderer.pixelWrites.size(), 1u) << "a loaded picture is not overwritten";
    // The fixture's destructor detaches again after this, so detach() has to accept a second call.
    bridge().detach();
    // The sink must stay callable without a renderer, since a video may go on delivering frames
    // after the bridge is detached.
    bridge().frameSink().showFrame(*target, 4, 2, pixels);
    EXPECT_EQ(renderer.pixelWrites.size(), 1u) << "dropped while detached";
}

} // namespace
} // namespace platform::present::test
