/*
 * Opens the window first and then creates the renderer on it, handing out a Display only when both
 * exist.
 */
#include "platform/present/Display.h"

#include <cstdlib>

#include "platform/core/Asset.h"

namespace platform::present {

std::optional<Display> Display::open(const WindowOptions& options, std::string& error) {
    std::unique_ptr<Window> window = Window::open(options, &error);
    if (!window) {
        return std::nullopt;
    }
    return open(std::move(window), error);
}

// Owns the window from the call on: when the renderer fails, the local Display is destroyed and
// the window with it, so the caller cannot retry with the same one.
std::optional<Display> Display::open(std::unique_ptr<Window> window, std::string& error) {
    Display display;
    display.window = std::move(window);
    gfx::RendererOptions rendererOptions;
    if (!AssetPaths::roots().empty()) {
        rendererOptions.assetDirectory = AssetPaths::roots().front().string();
    }
    display.renderer = gfx::createGlRenderer(*display.window, rendererOptions, &error);
    if (!display.renderer) {
        return std::nullopt;
    }
    return display;
}

// A variable set to an empty string counts as unset.
bool Display::displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name); value && *value) {
            return true;
        }
    }
    return false;
}

} // namespace platform::present
