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
    bool vsync = true;  // never offscreen, where there is no display to wait for
    bool hidden = false;
    // Render without a display through SDL's offscreen driver (EGL).
    bool offscreen = false;
    // When no display can be opened: render offscreen after a log line, or (false) fail
    // with the reason, for callers that must tell the player there is nothing to see.
    bool offscreenWhenNoDisplay = true;
};

struct PixelSize {
    int width = 0;
    int height = 0;
};

// The game's window with its OpenGL 3.3 core context, current on the creating thread.
// One at a time per process.
class Window {
public:
    // Null, with the reason in `error`, when neither a display nor (where allowed) the
    // offscreen driver gives a window with an OpenGL 3.3 core context.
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
    bool isMinimized() const;
    bool isOffscreen() const;
    // Whether the swap interval is set, so that each swap may wait for the display's refresh.
    bool vsyncEnabled() const;
    // Swaps return at once from now on (the pacing is left to the caller).
    void disableVsync();
    // The refresh rate of the window's display in Hz; 0 when unknown or offscreen.
    int refreshRate() const;
    // Between these, typed characters arrive in WindowInput::text (on-screen keyboards open).
    void beginTextInput();
    void endTextInput();
    // Opens URL in the system's web browser; false when the system refused. An offscreen
    // window opens nothing (nobody would see it) and says so in the log.
    bool openLink(const std::string& url);

private:
    struct Impl;
    // One attempt on the current video driver; null with the reason on failure, which
    // includes ending up offscreen when ON_DISPLAY asks for a display.
    static std::unique_ptr<Impl> tryOpen(const WindowOptions& options, bool onDisplay, std::string& error);
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
