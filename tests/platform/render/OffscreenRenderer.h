/*
 * Gives render tests a GL renderer on a 64 x 64 hidden window. SetUp() opens the window, then
 * builds the renderer on it, and a test passes its frames to draw() to get pictures back.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

namespace platform::gfx::test {

// A hidden offscreen window (EGL, no display) with the GL renderer. A missing context is
// a failure, never a skip: CI must render.
class OffscreenRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.offscreen = true;
        options.hidden = true;
        options.width = 64;
        options.height = 64;
        std::string error;
        window = Window::open(options, &error);
        ASSERT_NE(window, nullptr) << "offscreen EGL window failed: " << error;
        RendererOptions rendererOptions;
        rendererOptions.assetDirectory = assetDirectory();
        renderer = createGlRenderer(*window, rendererOptions, &error);
        ASSERT_NE(renderer, nullptr) << "GL renderer failed: " << error;
    }

    // Called from SetUp(), not a constructor, so a derived fixture's override takes effect.
    virtual std::string assetDirectory() const { return CORVALIS_ASSET_DIR; }

    Image draw(const RenderFrame& frame, int width = 64, int height = 64) {
        std::optional<Image> image = renderer->renderToImage(frame, width, height);
        EXPECT_TRUE(image.has_value());
        // A failed render is recorded above, and the test goes on with an empty image.
        return image.value_or(Image{});
    }

    std::unique_ptr<Window> window;
    // Declared after the window, so it is destroyed first, while its window still exists.
    std::unique_ptr<Renderer> renderer;
};

// The plain mean of the three channels; alpha is left out.
inline float brightness(const Color& c) { return (c.r + c.g + c.b) / 3.0f; }

} // namespace platform::gfx::test
