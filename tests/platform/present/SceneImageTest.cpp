// The 3D side of the bridge, judged by the pictures it makes.
#include <gtest/gtest.h>

#include "BridgeStage.h"
#include "platform/physics/Rigidbody.h"

namespace platform::present::test {
namespace {

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};

using SceneImageTest = BridgeStage;

TEST_F(SceneImageTest, CubeShowsItsMaterialColourOnlyWhileActiveAndEnabled) {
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
    renderSettings(world).ambientLight = {0, 0, 0, 1};
    MeshRenderer& cube = addCube("cube", {0, 0, 0}, kRed);
    const MaterialRef& material = cube.material();
    material->setColor(Material::kEmissionColor, {0, 0.5f, 0, 1});
    expectColor(draw().pixel(32, 32), kBlack, 0.02f, "emission colour without the keyword");
    material->enableKeyword(Material::kEmissionKeyword);
    expectColor(draw().pixel(32, 32), {0, 0.5f, 0, 1}, 0.02f, "emission keyword on");

    renderSettings(world).ambientLight = Color::white();
    material->disableKeyword(Material::kEmissionKeyword);
    material->setColor({1, 0, 0, 0.5f});
    expectColor(draw().pixel(32, 32), {1, 0, 0, 1}, 0.02f, "alpha ignored while opaque");
    material->setTransparent(true);
    expectColor(draw().pixel(32, 32), {0.5f, 0, 0, 1}, 0.03f, "half transparent over black");
}

TEST_F(SceneImageTest, FogFromRenderSettingsTintsFarObjectsMoreThanNearOnes) {
    addCube("near", {-1.5f, 0, 0}, kRed);
    addCube("far", {7.5f, 0, 20}, kRed).transform().setLocalScale({3, 3, 3});
    FogSettings& fog = renderSettings(world).fog;
    fog = {true, SceneFogMode::Linear, {0, 0, 1, 1}, 0.0f, 30.0f, 0.01f};
    const gfx::Image image = draw();
    const Color nearPixel = image.pixel(15, 32);
    const Color farPixel = image.pixel(48, 32);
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
    constexpr float kPixelsPerUnit = kPicture / 110.0f;
    camera->transform().setPosition({49, 20, 39});
    camera->transform().setRotation(Quat::euler(90, 0, 0));
    camera->projection = CameraProjection::Orthographic;
    camera->orthographicSize = 55.0f;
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
            blocks.back()->setSharedMaterial(road);
        }
    }
    MeshRenderer& body = addCube("body", {49, 0, 82}, {});
    body.setSharedMaterial(road);
    body.gameObject().addComponent<Rigidbody>().setKinematic(true);

    draw(kPicture, kPicture);
    EXPECT_EQ(bridge().staticObjectCount(), 2000u) << "the body is left out";
    EXPECT_EQ(bridge().frame().meshes.size(), 1u);
    EXPECT_LT(renderer->lastFrameStats().drawCalls, 20u) << "merged, not 2,000 draws";

    // Block (0, 0) moves out past the grid's corner; (2, 0) stays.
    blocks.front()->transform().setPosition({-4, 0, -4});
    const gfx::Image moved = draw(kPicture, kPicture);
    EXPECT_EQ(bridge().staticObjectCount(), 1999u);
    expectColor(at(moved, -4, -4), kYellow, 0.03f, "where it went");
    expectColor(at(moved, 0, 0), kBlack, 0.02f, "where it was");
    expectColor(at(moved, 2, 0), kYellow, 0.03f, "its neighbour stays");
    EXPECT_LT(renderer->lastFrameStats().drawCalls, 20u);

    // Recolouring the shared material recolours the merged blocks.
    road->setColor({0.2f, 0.3f, 0.9f, 1});
    expectColor(at(draw(kPicture, kPicture), 50, 40), {0.2f, 0.3f, 0.9f, 1}, 0.03f, "recoloured");
}

} // namespace
} // namespace platform::present::test
