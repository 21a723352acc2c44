/*
 * Gathers SDL events into one frame's input snapshot. beginFrame has to run before a frame's
 * events go to handle, because the press flags, the typed text and the backspace count add up
 * until the next reset. Mouse and touch both end in press and release, which set the pointer state
 * that survives from frame to frame, and finger_ remembers which touch owns the pointer.
 */
#include "platform/window/sdl/SdlInput.h"

namespace platform {

void SdlInput::beginFrame() {
    const bool held = frame_.pointerHeld;
    const float x = frame_.pointerX;
    const float y = frame_.pointerY;
    const bool closed = frame_.closeRequested;
    // Assigning a fresh WindowInput clears every field, so whatever must outlive the frame is
    // saved above and written back below. A close request therefore stays set once made.
    frame_ = WindowInput{};
    frame_.pointerHeld = held;
    frame_.pointerX = x;
    frame_.pointerY = y;
    frame_.closeRequested = closed;
}

void SdlInput::press(float x, float y) {
    frame_.pointerPressed = true;
    frame_.pointerHeld = true;
    frame_.pointerX = x;
    frame_.pointerY = y;
}

void SdlInput::release(float x, float y) {
    // pointerPressed is left alone, so a press and a release within one frame report both edges
    // while pointerHeld ends up false.
    frame_.pointerReleased = true;
    frame_.pointerHeld = false;
    frame_.pointerX = x;
    frame_.pointerY = y;
}

void SdlInput::handle(const SDL_Event& event, float sx, float sy, int drawableWidth, int drawableHeight) {
    switch (event.type) {
    case SDL_QUIT:
        frame_.closeRequested = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            frame_.closeRequested = true;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
            break;
        }
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            press(static_cast<float>(event.button.x) * sx, static_cast<float>(event.button.y) * sy);
        } else {
            release(static_cast<float>(event.button.x) * sx, static_cast<float>(event.button.y) * sy);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            frame_.pointerX = static_cast<float>(event.motion.x) * sx;
            frame_.pointerY = static_cast<float>(event.motion.y) * sy;
        }
        break;
    case SDL_FINGERDOWN:
        // The first finger down owns the pointer until it lifts, and further fingers are ignored.
        // Touch positions are fractions of the window: 0.25 on a drawable 800 pixels wide gives x
        // = 200.
        if (!finger_) {
            finger_ = event.tfinger.fingerId;
            press(event.tfinger.x * static_cast<float>(drawableWidth), event.tfinger.y * static_cast<float>(drawableHeight));
        }
        break;
    case SDL_FINGERMOTION:
        // An empty finger_ equals no id, so motion without an owning finger is dropped.
        if (finger_ == event.tfinger.fingerId) {
            frame_.pointerX = event.tfinger.x * static_cast<float>(drawableWidth);
            frame_.pointerY = event.tfinger.y * static_cast<float>(drawableHeight);
        }
        break;
    case SDL_FINGERUP:
        if (finger_ == event.tfinger.fingerId) {
            finger_.reset();
            release(event.tfinger.x * static_cast<float>(drawableWidth), event.tfinger.y * static_cast<float>(drawableHeight));
        }
        break;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            ++frame_.backspaces;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            // Keeps an earlier real press when an auto-repeat event follows in the same frame.
            frame_.enterPressed = frame_.enterPressed || event.key.repeat == 0;
            break;
        default:
            if (event.key.repeat != 0) {
                break;
            }
            frame_.spacePressed |= event.key.keysym.sym == SDLK_SPACE;
            frame_.escapePressed |= event.key.keysym.sym == SDLK_ESCAPE;
            frame_.leftAltPressed |= event.key.keysym.sym == SDLK_LALT;
            frame_.rightAltPressed |= event.key.keysym.sym == SDLK_RALT;
        }
        break;
    case SDL_TEXTINPUT:
        frame_.text += event.text.text;
        break;
    default:
        break;
    }
}

} // namespace platform
