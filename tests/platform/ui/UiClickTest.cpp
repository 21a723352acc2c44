/*
 * Sends simulated pointer presses through world steps and counts which buttons fire. The fixture
 * supplies one canvas, helpers that place elements on it and a helper that makes each press a
 * single frame. Elements at offset zero all overlap at screen point (640, 360), so the tests
 * decide which one wins by creation order, active state, raycast flags, groups, parentage and
 * canvas order.
 */
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

using namespace platform;

namespace {

// A 1920x1080 canvas on the 1280x720 headless screen: one canvas unit is 2/3 of a screen unit.
class UiClick : public testing::Test {
protected:
    UiClick() : canvas(world.createObject("canvas")) {
        canvas.addComponent<Canvas>().referenceResolution = {1920, 1080};
    }

    // A 300x150 element centred at canvas point (centre + offset), y up.
    GameObject& element(const char* name, Vec2 offset, GameObject* parent = nullptr) {
        GameObject& object = world.createObject(name, parent ? parent : &canvas);
        auto& rect = object.addComponent<RectTransform>();
        rect.sizeDelta = {300, 150};
        rect.anchoredPosition = offset;
        return object;
    }

    // The listener keeps a reference to the counter, so the counter must outlive every press sent
    // while the button exists.
    Button& button(const char* name, Vec2 offset, int& clicks, GameObject* parent = nullptr) {
        auto& made = element(name, offset, parent).addComponent<Button>();
        made.onClick.addListener([&clicks] { ++clicks; });
        return made;
    }

    // A press at a screen point, x right and y down.
    void pressAt(float x, float y) {
        InputFrame input;
        input.pointerPressed = input.pointerHeld = true;
        input.pointerHasPosition = true;
        input.pointerX = x;
        input.pointerY = y;
        world.step(1.0 / 60, input);
    }

    // Must stay declared before the canvas reference, whose initialiser calls createObject on it.
    World world;
    GameObject& canvas;
};

} // namespace

TEST_F(UiClick, PressOnAButtonClicksIt) {
    int clicks = 0;
    button("play", {450, 0}, clicks);  // canvas centre 960,540 + 450 → screen x 940, y 360
    pressAt(940, 360);
    EXPECT_EQ(clicks, 1);
    // On screen the button measures 200 by 100, spanning x 840 to 1040 and y 310 to 410. The
    // points at x 1050 and y 300 each miss by 10.
    pressAt(940 + 110, 360);  // beyond its right edge at screen x 1040
    pressAt(940, 360 - 60);   // above its top edge at screen y 310
    EXPECT_EQ(clicks, 1);

    InputFrame held;  // a held pointer is no new press
    held.pointerHeld = held.pointerHasPosition = true;
    held.pointerX = 940;
    held.pointerY = 360;
    world.step(1.0 / 60, held);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiClick, TheTopmostElementTakesThePress) {
    int below = 0;
    int above = 0;
    button("below", {0, 0}, below);
    // Same parent and same place, so the later sibling lies on top.
    Button& top = button("above", {0, 0}, above);
    pressAt(640, 360);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);

    top.interactable = false;
    pressAt(640, 360);
    EXPECT_EQ(above + below, 1) << "a button that cannot be pressed still covers the one below";

    // Unlike a button that is merely not interactable, an inactive one no longer covers what lies
    // beneath it.
    top.gameObject().setActive(false);
    pressAt(640, 360);
    EXPECT_EQ(below, 1);
}

TEST_F(UiClick, PanelsAndGroupsDecideWhatThePointerReaches) {
    int clicks = 0;
    button("button", {0, 0}, clicks);
    GameObject& panel = element("panel", {0, 0});
    auto& image = panel.addComponent<Image>();
    pressAt(640, 360);
    EXPECT_EQ(clicks, 0) << "a panel drawn over the button swallows the press";

    // The panel stays where it is but lets presses through to the button.
    image.raycastTarget = false;
    pressAt(640, 360);
    EXPECT_EQ(clicks, 1);

    // The group sits on the canvas, an ancestor of the button, so its setting has to reach down
    // the hierarchy.
    auto& group = canvas.addComponent<CanvasGroup>();
    group.interactable = false;
    pressAt(640, 360);
    EXPECT_EQ(clicks, 1) << "a group that is not interactable disables the buttons below it";
}

TEST_F(UiClick, PressGoesToTheButtonAnElementBelongsTo) {
    int clicks = 0;
    Button& parent = button("button", {0, 0}, clicks);
    GameObject& label = element("label", {0, 0}, &parent.gameObject());
    // The image covers the whole button, but as a descendant it passes the press up to it. The
    // sibling panel in the previous test swallowed the press instead.
    label.addComponent<Image>();
    pressAt(640, 360);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiClick, CanvasesDrawBySortingOrder) {
    int back = 0;
    int front = 0;
    GameObject& overlay = world.createObject("overlay");
    auto& overlayCanvas = overlay.addComponent<Canvas>();
    overlayCanvas.referenceResolution = {1920, 1080};
    overlayCanvas.sortingOrder = -1;  // created later, drawn first
    button("front", {0, 0}, front);
    button("back", {0, 0}, back, &overlay);
    pressAt(640, 360);
    EXPECT_EQ(front, 1);
    EXPECT_EQ(back, 0);
}
