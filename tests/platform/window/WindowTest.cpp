/*
 * Feeds hand-made SDL events to SdlInput and checks the input state it gathers for a frame, then
 * does the same through SDL's own queue with a real offscreen window. A beginFrame call starts the
 * next frame: presses and text are dropped, while a held pointer carries over. The handle calls
 * take two scale factors and a pixel size. Mouse positions are multiplied by the scale, and finger
 * positions, which SDL gives as fractions of the window, by the size.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "platform/window/Window.h"
#include "platform/window/sdl/SdlInput.h"

namespace platform {
namespace {

SDL_Event key(SDL_Keycode code, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = code;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// The which value tells a real mouse from the copies SDL makes of touches, which carry
// SDL_TOUCH_MOUSEID.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.which = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

TEST(SdlInputTest, KeysCountOncePerPressAndTextFieldsGetTheirKeys) {
    SdlInput input;
    input.beginFrame();
    // Repeats are treated by key: the repeated space adds no press, while the repeated backspace
    // counts, giving 2, so that holding it keeps deleting.
    for (const SDL_Event& event : {key(SDLK_SPACE), key(SDLK_SPACE, true), key(SDLK_LALT), key(SDLK_BACKSPACE),
                                   key(SDLK_BACKSPACE, true), key(SDLK_RETURN)}) {
        input.handle(event, 1, 1, 100, 100);
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Three UTF-8 bytes and the terminator fit easily in SDL's 32-byte text buffer.
    std::strcpy(text.text.text, "中");
    input.handle(text, 1, 1, 100, 100);
    EXPECT_TRUE(input.frame().spacePressed);
    EXPECT_TRUE(input.frame().leftAltPressed);
    EXPECT_FALSE(input.frame().rightAltPressed);
    EXPECT_FALSE(input.frame().escapePressed);
    EXPECT_EQ(input.frame().backspaces, 2);
    EXPECT_TRUE(input.frame().enterPressed);
    EXPECT_EQ(input.frame().text, "中");

    input.beginFrame();
    input.handle(key(SDLK_SPACE, true), 1, 1, 100, 100);  // still held: no new press
    EXPECT_FALSE(input.frame().spacePressed);
    EXPECT_TRUE(input.frame().text.empty());
}

TEST(SdlInputTest, MouseAndTouchDriveOnePointerAndATapCountsOnce) {
    SdlInput input;
    input.beginFrame();
    input.handle(mouseButton(true, 10, 20), 2, 2, 200, 200);  // high-DPI: points to pixels
    EXPECT_TRUE(input.frame().pointerPressed);
    EXPECT_TRUE(input.frame().pointerHeld);
    EXPECT_FLOAT_EQ(input.frame().pointerX, 20.0f);
    EXPECT_FLOAT_EQ(input.frame().pointerY, 40.0f);

    input.beginFrame();
    EXPECT_TRUE(input.frame().pointerHeld);  // carried over
    EXPECT_FALSE(input.frame().pointerPressed);
    input.handle(mouseButton(false, 10, 20), 2, 2, 200, 200);
    EXPECT_TRUE(input.frame().pointerReleased);
    EXPECT_FALSE(input.frame().pointerHeld);

    // A touch, with the mouse copy SDL makes of it: one press, at the finger.
    input.beginFrame();
    // The pointer lands at 0.5 * 200 = 100 and 0.25 * 100 = 25.
    input.handle(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), 1, 1, 200, 100);
    // Were this copy not ignored, it would drag the pointer to (1, 1).
    input.handle(mouseButton(true, 1, 1, SDL_TOUCH_MOUSEID), 1, 1, 200, 100);
    input.handle(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), 1, 1, 200, 100);  // a second finger is ignored
    EXPECT_TRUE(input.frame().pointerPressed);
    EXPECT_FLOAT_EQ(input.frame().pointerX, 100.0f);
    EXPECT_FLOAT_EQ(input.frame().pointerY, 25.0f);
    // Finger 8 never owned the pointer, so lifting it must not release what finger 7 holds.
    input.handle(finger(SDL_FINGERUP, 8, 0.9f, 0.9f), 1, 1, 200, 100);
    EXPECT_TRUE(input.frame().pointerHeld);
    input.handle(finger(SDL_FINGERUP, 7, 0.5f, 0.5f), 1, 1, 200, 100);
    EXPECT_TRUE(input.frame().pointerReleased);  // pressed and released in one frame: both seen
    EXPECT_TRUE(input.frame().pointerPressed);
    EXPECT_FALSE(input.frame().pointerHeld);
}

// The offscreen driver must give a window with a GL 3.3 core context here, as root, with
// no display; a failure fails the test.
TEST(WindowTest, OffscreenWindowOpensReportsItsSizeAndTheCloseRequest) {
    WindowOptions options;
    options.offscreen = true;
    options.width = 96;
    options.height = 48;
    std::string error;
    const std::unique_ptr<Window> window = Window::open(options, &error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_TRUE(window->isOffscreen());
    EXPECT_EQ(window->drawableSize().width, 96);
    EXPECT_EQ(window->drawableSize().height, 48);
    // Polled before anything is pushed, so the close request seen later comes from the quit event.
    EXPECT_FALSE(window->pollInput().closeRequested);

    SDL_Event space = key(SDLK_SPACE);
    // SDL copies the event into its queue. Both events wait there together, so the single poll
    // below has to drain more than one.
    SDL_PushEvent(&space);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    const WindowInput input = window->pollInput();
    EXPECT_TRUE(input.spacePressed);
    EXPECT_TRUE(input.closeRequested);
    EXPECT_TRUE(window->closeRequested());
    window->present();
}

} // namespace
} // namespace platform
