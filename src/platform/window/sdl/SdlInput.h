#pragma once

#include <SDL.h>

#include <optional>

#include "platform/window/WindowInput.h"

namespace platform {

// Folds SDL events into WindowInputs. Touch and mouse both drive the one pointer; the mouse
// events SDL synthesises from touches are dropped so a tap counts once.
class SdlInput {
public:
    // Clears the per-frame flags; the pointer's position and held state carry over.
    void beginFrame();
    // `pointScale` turns window points into drawable pixels; touches come normalised.
    void handle(const SDL_Event& event, float pointScaleX, float pointScaleY, int drawableWidth, int drawableHeight);
    const WindowInput& frame() const { return frame_; }

private:
    void press(float x, float y);
    void release(float x, float y);

    WindowInput frame_;
    std::optional<SDL_FingerID> finger_;
};

} // namespace platform
