/*
 * Opens an SDL window with an OpenGL 3.3 core context, on the display or through SDL's offscreen
 * driver, and feeds its events to the input state. Opening first looks for a reason why no display
 * can be reached, then tries the display and, where allowed, falls back to an offscreen attempt.
 * An attempt builds an Impl that owns the SDL objects and releases them if a later step fails.
 */
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/window/sdl/SdlInput.h"

namespace platform {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool offscreen = false;
    bool vsync = false;
    SdlInput input;

    ~Impl() {
        // Runs for half-built windows too, when tryOpen gives up midway, hence the null tests. The
        // context goes before its window, and the video subsystem last.
        if (context != nullptr) {
            SDL_GL_DeleteContext(context);
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Why no display can be reached, without asking SDL; empty when one may be.
std::string whyNoDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && std::string_view(driver) == "offscreen") {
        return "SDL_VIDEODRIVER is offscreen";
    }
    // A variable set to an empty string counts as unset, so DISPLAY="" alone does not pass for a
    // display.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        return "DISPLAY and WAYLAND_DISPLAY are not set";
    }
    return {};
}

} // namespace

std::unique_ptr<Window::Impl> Window::tryOpen(const WindowOptions& options, bool onDisplay,
                                              std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // From here the Impl owns the subsystem reference, so each early return below also quits
    // video; a failed init above leaves nothing to undo.
    auto impl = std::make_unique<Window::Impl>();
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string_view driver = current != nullptr ? current : "";
    impl->offscreen = driver == "offscreen";
    // When no driver reaches the display, SDL's own probing ends on its displayless drivers.
    if (onDisplay && (driver == "offscreen" || driver == "dummy")) {
        error = "SDL video: no driver reached the display, only its " + std::string(driver) + " driver";
        return nullptr;
    }
    // These must be set before the window is created, because they decide its pixel format as well
    // as the context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.resizable ? SDL_WINDOW_RESIZABLE : 0;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
    if (impl->window == nullptr) {
        error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (impl->context == nullptr) {
        error = std::string("OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // Adaptive vsync first; plain vsync when the driver lacks it.
    if (options.vsync && !impl->offscreen) {
        // Interval 1 is tried only when -1 is refused. Both calls act on the current context,
        // which SDL_GL_CreateContext has just made current.
        impl->vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    }
    // A driver may start with a nonzero interval, so having no vsync must be asked for.
    if (!impl->vsync) {
        SDL_GL_SetSwapInterval(0);
    }
    return impl;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here rather than in the header, because unique_ptr needs the complete Impl to delete
// it.
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string* error) {
    // Touches arrive as finger events; SDL's mouse copies of them would count each tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    std::string reason;
    std::unique_ptr<Impl> impl;
    if (!options.offscreen) {
        reason = whyNoDisplay();
        if (reason.empty()) {
            impl = tryOpen(options, true, reason);
        }
        if (!impl && !options.offscreenWhenNoDisplay) {
            if (error != nullptr) {
                *error = reason;
            }
            return nullptr;
        }
        if (!impl) {
            logLine("window: no display (" + reason + "), rendering offscreen");
        }
    }
    // Reached when offscreen was asked for or the display could not be opened. A failed display
    // attempt has already released its Impl, and with it its hold on SDL video, so this one
    // initialises video anew.
    if (!impl) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        impl = tryOpen(options, false, reason);
    }
    if (!impl) {
        if (error != nullptr) {
            *error = reason;
        }
        logLine("window: " + reason);
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

WindowInput Window::pollInput() {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(impl_->window, &windowWidth, &windowHeight);
    const PixelSize drawable = drawableSize();
    // SDL gives mouse positions in window units, while the drawable is in pixels: a window 1280
    // wide with a drawable of 2560 gives sx = 2. A zero window size falls back to 1 rather than
    // being divided by.
    const float sx = windowWidth > 0 ? static_cast<float>(drawable.width) / static_cast<float>(windowWidth) : 1.0f;
    const float sy = windowHeight > 0 ? static_cast<float>(drawable.height) / static_cast<float>(windowHeight) : 1.0f;
    impl_->input.beginFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        impl_->input.handle(event, sx, sy, drawable.width, drawable.height);
    }
    return impl_->input.frame();
}

// Tells what the last pollInput left in the input state; it drains no events itself.
bool Window::closeRequested() const { return impl_->input.frame().closeRequested; }

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

void Window::makeContextCurrent() { SDL_GL_MakeCurrent(impl_->window, impl_->context); }

PixelSize Window::drawableSize() const {
    PixelSize size;
    SDL_GL_GetDrawableSize(impl_->window, &size.width, &size.height);
    return size;
}

bool Window::isMinimized() const {
    // A hidden window counts as minimised, so one opened with options.hidden reports true until it
    // is shown.
    return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

bool Window::isOffscreen() const { return impl_->offscreen; }

bool Window::vsyncEnabled() const { return impl_->vsync; }

void Window::disableVsync() {
    // The interval belongs to the current context, so this window's context must be current on the
    // calling thread.
    SDL_GL_SetSwapInterval(0);
    impl_->vsync = false;
}

int Window::refreshRate() const {
    SDL_DisplayMode mode{};
    // SDL itself gives a rate of 0 when it does not know it, so 0 means unknown on both paths.
    if (impl_->offscreen || SDL_GetWindowDisplayMode(impl_->window, &mode) != 0) {
        return 0;
    }
    return mode.refresh_rate;
}

void Window::beginTextInput() { SDL_StartTextInput(); }
void Window::endTextInput() { SDL_StopTextInput(); }

bool Window::openLink(const std::string& url) {
    if (impl_->offscreen) {
        Log::write("window: offscreen, the link is not opened");
        // Counts as success, since false is kept for a refusal by the system.
        return true;
    }
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::write(std::string("window: SDL_OpenURL failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

} // namespace platform
