// The 3D side of the bridge, judged by the pictures it makes.
#include <gtest/gtest.h>

#include "BridgeStage.h"
#include "platform/physics/Rigidbody.h"
#include "platform/video/VideoPlayback.h"

namespace platform::present::test {
namespace {

// What these tests expect of a pixel that nothing is drawn on, unless they set another background.
constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};

using SceneImageTest = BridgeStage;

TEST_F(SceneImageTest, CubeShowsItsMaterialColourOnlyWhileActiveAndEnabled) {
    // Each hidden row turns off exactly one of the three switches, so a failure names the switch
    // that was ignored. The loop sets all three every time, so no row depends on the one before.
    const struct {
        const char* name;
        bool objectActive;
        bool parentActive;
        bool rendererEnabled;
        bool shows;
    } cases[] = {
        {"active and enabled", true, true, true, true},
        {"inactive object", false, true, true, false},
        {"inactive parent", true, false, true, false},
        {"disabled renderer", true, true, false, false},
    };
    GameObject& parent = world.createObject("parent");
    MeshRenderer& cube = addCube("cube", {0, 0, 0}, {0.2f, 0.6f, 0.9f, 1}, &parent);
    for (const auto& c : cases) {
        cube.gameObject().setActive(c.objectActive);
        parent.setActive(c.parentActive);
        cube.setEnabled(c.rendererEnabled);
        const Color centre = draw().pixel(32, 32);
        expectColor(centre, c.shows ? Color{0.2f, 0.6f, 0.9f, 1} : kBlack, 0.02f, c.name);
    }
}

TEST_F(SceneImageTest, MaterialEmissionAndTransparencyReachThePicture) {
    // With the ambient light black the cube's own red does not show, so what appears below can
    // only be emission.
    renderSettings(world).ambientLight = {0, 0, 0, 1};
    MeshRenderer& cube = addCube("cube", {0, 0, 0}, kRed);
    const MaterialRef& material = cube.material();
    // The colour alone must not glow: emission takes part only once the keyword is enabled too.
    material->setColor(Material::kEmissionColor, {0, 0.5f, 0, 1});
    expectColor(draw().pixel(32, 32), kBlack, 0.02f, "emission colour without the keyword");
    material->enableKeyword(Material::kEmissionKeyword);
    expectColor(draw().pixel(32, 32), {0, 0.5f, 0, 1}, 0.02f, "emission keyword on");

    // Full ambient light brings the surface colour back, and emission goes off so that only colour
    // and alpha decide the next two pixels.
    renderSettings(world).ambientLight = Color::white();
    material->disableKeyword(Material::kEmissionKeyword);
    material->setColor({1, 0, 0, 0.5f});
    expectColor(draw().pixel(32, 32), {1, 0, 0, 1}, 0.02f, "alpha ignored while opaque");
    material->setTransparent(true);
    // Half of red plus half of the black behind it: 1 * 0.5 + 0 * 0.5 = 0.5.
    expectColor(draw().pixel(32, 32), {0.5f, 0, 0, 1}, 0.03f, "half transparent over black");
}

TEST_F(SceneImageTest, FogFromRenderSettingsTintsFarObjectsMoreThanNearOnes) {
    addCube("near", {-1.5f, 0, 0}, kRed);
    addCube("far", {7.5f, 0, 20}, kRed).transform().setLocalScale({3, 3, 3});
    // A reference into the scene's settings, so the later fog.enabled = false changes what the
    // next draw sees.
    FogSettings& fog = renderSettings(world).fog;
    fog = {true, SceneFogMode::Linear, {0, 0, 1, 1}, 0.0f, 30.0f, 0.01f};
    const gfx::Image image = draw();
    const Color nearPixel = image.pixel(15, 32);
    const Color farPixel = image.pixel(48, 32);
    // Linear fog from 0 to 30 units keeps (30 - distance) / 30 of the surface. Red above 0.75
    // therefore means a surface nearer than 7.5 units, and the far cube at 24 units keeps 6 / 30 =
    // 0.2, inside the 0.35 limit.
    EXPECT_GT(nearPixel.r, 0.75f);
    EXPECT_LT(nearPixel.b, 0.25f);
    EXPECT_LT(farPixel.r, 0.35f) << "24 of 30 fog units away keeps a fifth of the surface";
    EXPECT_GT(farPixel.b, 0.65f);

    fog.enabled = false;
    expectColor(draw().pixel(48, 32), {1, 0, 0, 1}, 0.02f, "no fog");
}

TEST_F(SceneImageTest, StaticBlocksMergeAndAMovedBlockShowsWhereItWent) {
    // A top-down orthographic view over 2,000 blocks, 50 x 40 on a 2-unit grid, 110 units
    // across 512 pixels, centred on (49, 39) with +z up the picture.
    constexpr int kPicture = 512;
    // 512 / 110 is about 4.65 pixels a unit. It has to agree with orthographicSize below, which is
    // half the height seen: 2 * 55 = 110 units.
    constexpr float kPixelsPerUnit = kPicture / 110.0f;
    camera->transform().setPosition({49, 20, 39});
    camera->transform().setRotation(Quat::euler(90, 0, 0));
    camera->projection = CameraProjection::Orthographic;
    camera->orthographicSize = 55.0f;
    // Turns a world x, z into a pixel. Rows count downwards, hence the minus for z. The moved
    // block at (-4, -4) gives column 256 - 53 * 4.65, about 9, and row 256 + 43 * 4.65, about 456,
    // so it is still inside the picture.
    auto at = [](const gfx::Image& picture, float x, float z) {
        return picture.pixel(static_cast<int>(kPicture / 2 + (x - 49) * kPixelsPerUnit),
                             static_cast<int>(kPicture / 2 - (z - 39) * kPixelsPerUnit));
    };
    constexpr Color kYellow{0.9f, 0.9f, 0.2f, 1};
    // The blocks share one material, as renderers naming one material asset do.
    auto road = std::make_shared<Material>("Road");
    road->setColor({kYellow.r, kYellow.g, kYellow.b, 1});
    std::vector<MeshRenderer*> blocks;
    for (int x = 0; x < 50; ++x) {
        for (int z = 0; z < 40; ++z) {
            blocks.push_back(&addCube("block", {x * 2.0f, 0, z * 2.0f}, {}));
            // Sharing matters here: geometry is merged per material, so a material for each block
            // would spoil the draw call limit below.
            blocks.back()->setSharedMaterial(road);
        }
    }
    // Sits one step beyond the last row at z = 78. Its Rigidbody keeps it out of the static set
    // even though it is kinematic and never moves here, so it is the one mesh the frame lists by
    // itself.
    MeshRenderer& body = addCube("body", {49, 0, 82}, {});
    body.setSharedMaterial(road);
    body.gameObject().addComponent<Rigidbody>().setKinematic(true);

    // The counts below describe the last frame, so a draw has to come before they are read.
    draw(kPicture, kPicture);
    EXPECT_EQ(bridge().staticObjectCount(), 2000u) << "the body is left out";
    EXPECT_EQ(bridge().frame().meshes.size(), 1u);
    EXPECT_LT(renderer->lastFrameStats().drawCalls, 20u) << "merged, not 2,000 draws";

    // Block (0, 0) moves out past the grid's corner; (2, 0) stays.
    blocks.front()->transform().setPosition({-4, 0, -4});
    const gfx::Image moved = draw(kPicture, kPicture);
    // Only the moved block leaves the static set; the other 1,999 stay merged.
    EXPECT_EQ(bridge().staticObjectCount(), 1999u);
    expectColor(at(moved, -4, -4), kYellow, 0.03f, "where it went");
    expectColor(at(moved, 0, 0), kBlack, 0.02f, "where it was");
    expectColor(at(moved, 2, 0), kYellow, 0.03f, "its neighbour stays");
    EXPECT_LT(renderer->lastFrameStats().drawCalls, 20u);

    // Recolouring the shared material recolours the merged blocks.
    road->setColor({0.2f, 0.3f, 0.9f, 1});
    // (50, 40) is the centre of the block with x = 25 and z = 20, one that has stayed in the
    // merged geometry.
    expectColor(at(draw(kPicture, kPicture), 50, 40), {0.2f, 0.3f, 0.9f, 1}, 0.03f, "recoloured");
}

// Makes a quad 4 units wide and high that shows the given texture as its main texture. The
// material is reached through material(), so each quad can carry its own picture.
MeshRenderer& addQuad(World& world, Vec3 position, std::shared_ptr<const Texture> texture) {
    GameObject& object = world.createObject("quad");
    object.transform().setPosition(position);
    object.transform().setLocalScale({4, 4, 1});
    auto& renderer = object.addComponent<MeshRenderer>();
    renderer.mesh.name = "quad";
    renderer.material()->setMainTexture(std::move(texture));
    return renderer;
}

TEST_F(SceneImageTest, ACameraWithATargetTextureDrawsIntoItForTheSurfacesShowingIt) {
    const auto target = Texture::renderTarget("mirror", 32, 32);
    GameObject& mirrorEye = world.createObject("mirror eye");
    mirrorEye.transform().setPosition({100, 0, -5});
    Camera& mirror = mirrorEye.addComponent<Camera>();
    mirror.clearFlags = CameraClearMode::SolidColor;
    mirror.backgroundColor = {0, 1, 0, 1};
    mirror.targetTexture = {"textures/mirror.json", target};
    // Stands 100 units to the side, in front of the mirror eye and out of the screen camera's
    // view. Red at the centre of the picture can then only have come through the texture.
    addCube("seen by the mirror", {100, 0, 0}, kRed);
    addQuad(world, {0, 0, 0}, target);
    const gfx::Image image = draw();
    expectColor(image.pixel(32, 32), kRed, 0.05f, "the cube, through the texture");
    // Column 40 is still on the quad but beside the cube's image; column 60 is past the quad's
    // edge.
    expectColor(image.pixel(40, 32), {0, 1, 0, 1}, 0.05f, "the mirror's background");
    expectColor(image.pixel(60, 32), kBlack, 0.02f, "the screen camera's background");
}

// A square texture of one colour, four bytes a pixel, so size 2 makes 16 bytes. Channels are cut
// down to whole bytes: 0.5 becomes 127, or 0.498 when read back, which the tests' tolerances
// absorb. Alpha is written as 255 whatever the colour says.
std::shared_ptr<const Texture> solid(Color color, int size = 2) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < size * size; ++i) {
        rgba.insert(rgba.end(), {static_cast<std::uint8_t>(color.r * 255), static_cast<std::uint8_t>(color.g * 255),
                                 static_cast<std::uint8_t>(color.b * 255), 255});
    }
    return Texture::fromPixels("solid", size, size, std::move(rgba));
}

TEST_F(SceneImageTest, TheSkyBoxMaterialsFacesSurroundTheCameraAndSwapWithIt) {
    camera->clearFlags = CameraClearMode::Skybox;
    camera->fieldOfView = 90;
    // Six different colours, so two swapped faces cannot pass. They are handed out by index, so
    // the order has to match kSkyFaces: right, left, up, down, front, back, as the views below
    // expect.
    const Color faceColors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
    auto sky = std::make_shared<Material>("Sky");
    for (std::size_t i = 0; i < 6; ++i) {
        sky->setTexture(RenderResources::kSkyFaces[i], solid(faceColors[i]));
    }
    renderSettings(world).skybox = sky;
    const struct {
        const char* face;
        Quat look;
        Color color;
    } views[] = {
        {"_RightTex", Quat::euler(0, 90, 0), faceColors[0]}, {"_LeftTex", Quat::euler(0, -90, 0), faceColors[1]},
        {"_UpTex", Quat::euler(-90, 0, 0), faceColors[2]},   {"_DownTex", Quat::euler(90, 0, 0), faceColors[3]},
        {"_FrontTex", Quat::euler(0, 0, 0), faceColors[4]},  {"_BackTex", Quat::euler(0, 180, 0), faceColors[5]},
    };
    for (const auto& view : views) {
        camera->transform().setRotation(view.look);
        expectColor(draw().pixel(32, 32), view.color, 0.02f, view.face);
    }

    // Another sky box material (as a changer sets it) shows at once.
    auto grey = std::make_shared<Material>("Grey sky");
    for (std::string_view face : RenderResources::kSkyFaces) {
        grey->setTexture(face, solid({0.5f, 0.5f, 0.5f, 1}));
    }
    renderSettings(world).skybox = grey;
    expectColor(draw().pixel(32, 32), {0.5f, 0.5f, 0.5f, 1}, 0.02f, "swapped");
}

// What a decoder does with each frame: hand the picture to the bridge's sink.
void deliverFrame(RenderBridge& bridge, const VideoPlayback& video, Color color) {
    const std::shared_ptr<const Texture> output = video.outputTexture();
    // A fatal failure leaves only this helper, not the calling test, but it keeps the null texture
    // from being dereferenced below.
    ASSERT_NE(output, nullptr);
    // Size 4 matches the 4 x 4 passed to the sink: 64 bytes. The local pointer keeps the pixels
    // alive during the call.
    const auto picture = solid(color, 4);
    bridge.frameSink().showFrame(*output, 4, 4, picture->pixels());
}

TEST_F(SceneImageTest, VideoPicturesShowOnTheCameraPlanesAndInAMaterial) {
    auto clip = std::make_shared<VideoClip>();
    clip->frameCount = 300;
    clip->width = 4;
    clip->height = 4;
    addCube("cube", {0, 0, 0}, kRed);
    VideoPlayback& video = world.createObject("video").addComponent<VideoPlayback>();
    video.clip = {"videos/test.json", clip};
    video.targetCamera.reset(camera);
    // Blue at half strength over black gives 0.5 blue. In front of the red cube it gives (0.5, 0,
    // 0.5), while behind it the cube stays plain red; the centre pixel tells the two planes apart.
    video.targetCameraAlpha = 0.5f;
    const struct {
        VideoRenderMode mode;
        Color centre;
        Color corner;
    } cases[] = {
        {VideoRenderMode::CameraFarPlane, kRed, {0, 0, 0.5f, 1}},
        {VideoRenderMode::CameraNearPlane, {0.5f, 0, 0.5f, 1}, {0, 0, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        video.renderMode = c.mode;
        video.play();
        // This draw lets the bridge take up the playing video before deliverFrame() asks for its
        // output texture. The draw after the delivery is the one that is judged.
        draw();
        deliverFrame(bridge(), video, {0, 0, 1, 1});
        const gfx::Image image = draw();
        const std::string mode = c.mode == VideoRenderMode::CameraFarPlane ? "far plane" : "near plane";
        expectColor(image.pixel(32, 32), c.centre, 0.03f, mode + ", over the cube");
        expectColor(image.pixel(2, 2), c.corner, 0.03f, mode + ", over the background");
        // Ends this run so that the next mode begins with a fresh play().
        video.stop();
    }

    // White, so the material's own colour does not tint the picture. The red cube stands in the
    // same place and has to be switched off.
    MeshRenderer& screen = addCube("screen", {0, 0, 0}, Color::white());
    world.findObject("cube")->setActive(false);
    video.renderMode = VideoRenderMode::MaterialOverride;
    video.targetMaterialRenderer.reset(&screen);
    video.play();
    draw();
    deliverFrame(bridge(), video, {0, 1, 0, 1});
    const gfx::Image image = draw();
    expectColor(image.pixel(32, 32), {0, 1, 0, 1}, 0.03f, "the picture in the screen's material");
    // The target camera and its alpha are still set from the cases above; in this mode they must
    // have no effect.
    expectColor(image.pixel(2, 2), kBlack, 0.02f, "nothing on the camera planes");
}

} // namespace
} // namespace platform::present::test
