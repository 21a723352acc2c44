#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/render/Renderer.h"
#include "platform/window/Window.h"

namespace platform::present {

// The game's window with the OpenGL renderer on it. The renderer goes before the window.
struct Display {
    std::unique_ptr<Window> window;
    std::unique_ptr<gfx::Renderer> renderer;

    // The renderer loads meshes and pictures from the first asset folder (AssetPaths).
    // Nothing, with the reason in ERROR, when no window or renderer opens.
    static std::optional<Display> open(const WindowOptions& options, std::string& error);
    // The renderer on a WINDOW already open; nothing, with the reason in ERROR, when it fails.
    static std::optional<Display> open(std::unique_ptr<Window> window, std::string& error);
    // Whether the process can reach a display (else windows open offscreen).
    static bool displayAvailable();
};

} // namespace platform::present
