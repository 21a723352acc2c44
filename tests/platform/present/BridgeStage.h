/*
 * Renders a World to an image through the RenderBridge so tests can look at real pixels. SetUp
 * opens the window, builds the renderer on it, attaches that to the bridge and adds the main
 * camera. Tests then add objects and call draw(), which steps the World to bring the bridge's
 * frame up to date and passes that frame to the renderer.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/World.h"
#include "platform/present/RenderBridge.h"
#include "platform/render/Renderer.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/window/Window.h"

namespace platform::present::test {

// A small scene drawn through the bridge by the GL renderer on a hidden offscreen window.
// The camera sits 5 units behind the origin looking along +z over black, and a white
// ambient light with no other lights shows materials at exactly their colour.
class BridgeStage : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        options.hidden = true;
        options.width = kSize;
        options.height = kSize;
        std::string error;
        window = Window::open(options, &error);
        // A failed assertion here leaves SetUp and skips the test body, but TearDown still runs,
        // so detach() can be reached without an attach().
        ASSERT_NE(window, nullptr) << "offscreen EGL window failed: " << error;
        renderer = gfx::createGlRenderer(*window, {CORVALIS_ASSET_DIR}, &error);
        ASSERT_NE(renderer, nullptr) << "GL renderer failed: " << error;
        bridge().attach(*renderer, {kSize, kSize});
        renderSettings(world).ambientLight = Color::white();

        GameObject& eye = world.createObject("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0, 0, -5});
        camera = &eye.addComponent<Camera>();
        camera->clearFlags = CameraClearMode::SolidColor;
        camera->backgroundColor = {0, 0, 0, 1};
        camera->nearClipPlane = 0.1f;
        camera->farClipPlane = 100.0f;
    }

    void TearDown() override { bridge().detach(); }

    RenderBridge& bridge() { return world.system<RenderBridge>(); }

    MeshRenderer& addCube(const std::string& name, Vec3 position, Color color, GameObject* parent = nullptr) {
        GameObject& object = world.createObject(name, parent);
        object.transform().setPosition(position);
        // This local hides the fixture's graphics renderer of the same name.
        auto& renderer = object.addComponent<MeshRenderer>();
        renderer.mesh.name = "cube";
        renderer.material()->setColor(color);
        return renderer;
    }

    // One frame of the World, drawn offscreen.
    gfx::Image draw(int width = kSize, int height = kSize) {
        // The size is set before the step so that the frame is built for the dimensions it is then
        // rendered at.
        bridge().setOutputSize({static_cast<float>(width), static_cast<float>(height)});
        world.step(1.0 / 60.0);
        std::optional<gfx::Image> image = renderer->renderToImage(bridge().frame(), width, height);
        EXPECT_TRUE(image.has_value());
        // A failed render is reported above and yields an empty image, so the optional is never
        // dereferenced while empty.
        return image.value_or(gfx::Image{});
    }

    World world;
    // Members are destroyed in reverse order, so the renderer goes before the window it was
    // created on.
    std::unique_ptr<Window> window;
    std::unique_ptr<gfx::Renderer> renderer;
    Camera* camera = nullptr;
};

// Alpha is not compared.
inline void expectColor(const Color& actual, const Color& expected, float tolerance, const std::string& where) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

} // namespace platform::present::test
