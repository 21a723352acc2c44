#pragma once

#include <bitset>

namespace platform {

enum class Key { Space, Escape, LeftAlt, RightAlt, Return, Backspace, Count };

// One frame's worth of input, as the window backend or an input script reports it.
// Touches count as the primary pointer.
struct InputFrame {
    bool pointerHeld = false;     // the primary button is down at the end of the frame
    bool pointerPressed = false;  // it went down during the frame
    bool pointerReleased = false; // it went up during the frame
    float pointerX = 0;           // in canvas units of the screen: x right, y down
    float pointerY = 0;
    bool pointerHasPosition = false;
    std::bitset<static_cast<int>(Key::Count)> keysPressed;
    bool quitRequested = false;

    void pressKey(Key key) { keysPressed.set(static_cast<int>(key)); }
};

// The input a component reads during a frame.
class Input {
public:
    void setFrame(const InputFrame& frame) { frame_ = frame; }
    const InputFrame& frame() const { return frame_; }

    // A press that began and ended within the frame still counts as held for it, so a quick
    // tap reaches code that only asks whether the pointer is down.
    bool pointerHeld() const { return frame_.pointerHeld || frame_.pointerPressed; }
    bool pointerPressed() const { return frame_.pointerPressed; }
    bool pointerReleased() const { return frame_.pointerReleased; }
    bool keyPressed(Key key) const { return frame_.keysPressed.test(static_cast<int>(key)); }
    // A tap: a press of the primary pointer or of Space.
    bool tapped() const { return pointerPressed() || keyPressed(Key::Space); }

private:
    InputFrame frame_;
};

} // namespace platform
