#pragma once

#include <memory>
#include <string>

#include "platform/window/WindowInput.h"

namespace platform {

struct WindowOptions {
    std::string title = "Corvalis";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;
    // Render without a display through SDL's offscreen driver (EGL). Also taken, after a
    // log line, when no display can be opened.
    bool offscreen = false;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The game's window with its OpenGL 3.3 core context, current on the creating thread.
// One at a time per process.
class Window {
public:
    // Null, with the reason in `error`, when neither a display nor the offscreen driver
    // gives a window with an OpenGL 3.3 core context.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drains the pending events into this frame's input; the pointer state carries over.
    WindowInput pollInput();
    bool closeRequested() const;

    void present();
    void makeContextCurrent();
    PixelSize drawableSize() const;
    bool isOffscreen() const;
    // Between these, typed characters arrive in WindowInput::text (on-screen keyboards open).
    void beginTextInput();
    void endTextInput();

private:
    struct Impl;
    // One attempt on the current video driver; null with the reason on failure.
    static std::unique_ptr<Impl> tryOpen(const WindowOptions& options, std::string& error);
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
