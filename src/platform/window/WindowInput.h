#pragma once

#include <string>

namespace platform {

// What the player did since the previous frame. The primary pointer is the mouse's left
// button or the first finger on a touch screen; positions are in window pixels (drawable
// pixels on high-DPI screens), origin top-left.
struct WindowInput {
    bool pointerHeld = false;
    bool pointerPressed = false;   // went down this frame
    bool pointerReleased = false;  // went up this frame
    float pointerX = 0.0f;
    float pointerY = 0.0f;

    // Keys pressed this frame (auto-repeat ignored).
    bool spacePressed = false;
    bool escapePressed = false;
    bool leftAltPressed = false;
    bool rightAltPressed = false;

    // Text fields: typed UTF-8 text, backspaces (with auto-repeat), enter.
    std::string text;
    int backspaces = 0;
    bool enterPressed = false;

    bool closeRequested = false;
};

} // namespace platform
