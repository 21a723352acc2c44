/*
 * Checks the state that UI components store and derive: clamped fill, inherited opacity, layout
 * rectangles, toggle notices, edited text and tweened properties. Most tests set fields and read
 * the result at once. The input field and tween tests step a world, because focus, key handling
 * and tweening move on with its frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/World.h"
#include "platform/scene3d/AssetFileReader.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiTweens.h"
#include "platform/tween/TweenSystem.h"

using namespace platform;

namespace {

// Sets a field by name through the component's type description, the way level data does, so any
// conversion in the field's reader runs too. A failed assertion leaves only this helper, not the
// test that called it.
template <class T>
void applyField(T& component, const char* field, const Json& value) {
    AssetFileReader context("scene.json");
    const ComponentType& type = componentTypeOf<T>();
    ASSERT_NE(type.findField(field), nullptr) << field;
    type.findField(field)->read(type.toObject(&component), value, context);
    // Also means that an out-of-range number is not reported as an error; it is merely clamped.
    ASSERT_EQ(context.errorText(), "");
}

} // namespace

TEST(Image, FillAmountStaysWithinZeroToOne) {
    World world;
    auto& image = world.createObject("bar").addComponent<Image>();
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through. Its row requires 0.
    const struct {
        float requested;
        float stored;
    } cases[] = {{-0.5f, 0.0f}, {0.45f, 0.45f}, {1.5f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases) {
        image.setFillAmount(c.requested);
        EXPECT_EQ(image.fillAmount(), c.stored) << c.requested;
    }
    applyField(image, "fillAmount", Json(2.5));
    EXPECT_EQ(image.fillAmount(), 1.0f) << "level data reads clamped too";
}

TEST(CanvasGroup, OpacityMultipliesDownTheHierarchy) {
    World world;
    GameObject& screen = world.createObject("screen");
    GameObject& panel = world.createObject("panel", &screen);
    GameObject& label = world.createObject("label", &panel);
    screen.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& panelGroup = panel.addComponent<CanvasGroup>();
    panelGroup.alpha = 0.5f;
    auto& text = label.addComponent<Text>();
    text.color = {1, 1, 1, 0.8f};

    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(label), 0.25f);
    // The text's own alpha multiplies the two groups above it: 0.8 * 0.5 * 0.5 = 0.2.
    EXPECT_FLOAT_EQ(text.effectiveColor().a, 0.2f);
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(screen), 0.5f) << "groups below do not count";

    panelGroup.setEnabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(label), 0.5f) << "a disabled group does not count";
}

TEST(RectTransform, LaysOutAgainstTheParentRectangle) {
    World world;
    GameObject& root = world.createObject("canvas");
    root.addComponent<Canvas>();
    const Vec2 canvas{1000, 500};

    GameObject& bar = world.createObject("bar", &root);
    auto& barRect = bar.addComponent<RectTransform>();
    barRect.anchorMin = {0, 0};  // stretched along the bottom, 20 in from each side, 50 high
    barRect.anchorMax = {1, 0};
    barRect.pivot = {0.5f, 0};
    barRect.sizeDelta = {-40, 50};
    barRect.anchoredPosition = {0, 10};
    // The anchors span 1000, so the width is 1000 - 40 = 960, centred on x 500 and starting at 20.
    // The bottom pivot puts the lower edge at the anchored height, 10.
    EXPECT_EQ(barRect.rectInCanvas(canvas), (CanvasRect{20, 10, 960, 50}));

    GameObject& holder = world.createObject("holder", &bar);  // no rectangle: passes the bar's on
    GameObject& knob = world.createObject("knob", &holder);
    auto& knobRect = knob.addComponent<RectTransform>();
    knobRect.anchorMin = knobRect.anchorMax = {1, 1};
    knobRect.sizeDelta = {10, 10};
    // Anchored to the bar's top right corner at (980, 60) and centred on it, which puts its lower
    // left corner 5 below and 5 to the left.
    EXPECT_EQ(knobRect.rectInCanvas(canvas), (CanvasRect{975, 55, 10, 10}));

    bar.transform().setLocalScale({0.5f, 2, 1});  // about the bar's pivot, bottom centre (500, 10)
    EXPECT_EQ(barRect.rectInCanvas(canvas), (CanvasRect{260, 10, 480, 100}));
    // The scaled bar's corner is at (260 + 480, 10 + 100) = (740, 110). The knob inherits the
    // scale, becomes 5 by 20 and stays centred there.
    EXPECT_EQ(knobRect.rectInCanvas(canvas), (CanvasRect{737.5f, 100, 5, 20}));
}

TEST(Toggle, NotifiesOnlyRealChanges) {
    World world;
    auto& toggle = world.createObject("guides").addComponent<Toggle>();
    int changes = 0;
    toggle.onValueChanged.addListener([&changes] { ++changes; });
    // The toggle already starts on, so this changes nothing and must not notify.
    toggle.setIsOn(true);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(toggle.click());
    EXPECT_FALSE(toggle.isOn());
    // Turns the toggle back on, yet the count stays at the one notice from the click.
    toggle.setIsOnWithoutNotify(true);
    EXPECT_EQ(changes, 1);
}

TEST(InputField, LimitsAndMasksCharactersNotBytes) {
    World world;
    auto& field = world.createObject("password").addComponent<InputField>();
    // Each of the two Chinese characters takes three bytes in UTF-8, so a limit counted in bytes
    // would keep just the first.
    field.characterLimit = 3;
    field.setText("密码abc");
    EXPECT_EQ(field.text(), "密码a");
    field.contentType = InputContentType::Password;
    EXPECT_EQ(field.displayText(), "***");
}

TEST(InputField, EditsWhileFocusedAndEndsOnReturnOrAPressElsewhere) {
    World world;
    GameObject& canvas = world.createObject("canvas");
    canvas.addComponent<Canvas>().referenceResolution = {1280, 720};
    GameObject& object = world.createObject("name", &canvas);
    object.addComponent<RectTransform>().sizeDelta = {400, 60};
    auto& field = object.addComponent<InputField>();
    int endEdits = 0;
    field.onEndEdit.addListener([&endEdits] { ++endEdits; });

    field.insertText("ignored");
    EXPECT_EQ(field.text(), "") << "typing reaches only a focused field";

    InputFrame press;
    press.pointerPressed = press.pointerHasPosition = true;
    // The centre of the canvas, where the field lies because it has no offset.
    press.pointerX = 640;
    press.pointerY = 360;
    world.step(1.0 / 60, press);
    ASSERT_TRUE(field.isFocused());
    field.insertText("名字");
    InputFrame backspace;
    // Must remove the whole last character, not just the last of its three bytes.
    backspace.pressKey(Key::Backspace);
    world.step(1.0 / 60, backspace);
    EXPECT_EQ(field.text(), "名");

    InputFrame enter;
    enter.pressKey(Key::Return);
    world.step(1.0 / 60, enter);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(endEdits, 1);

    // Focuses the field again, so that the following press can end the edit by landing elsewhere.
    world.step(1.0 / 60, press);
    press.pointerX = 10;  // outside the field
    // The field spans x 440 to 840, so a press at 10 misses it and counts as the second end of
    // editing.
    world.step(1.0 / 60, press);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(endEdits, 2);
    EXPECT_EQ(world.system<UiSystem>().focusedInput(), nullptr);
}

TEST(UiTweens, FadeAGroupAndTintAGraphic) {
    World world;
    auto& tweens = world.system<TweenSystem>();
    GameObject& page = world.createObject("LoadingPage");
    auto& group = page.addComponent<CanvasGroup>();
    group.alpha = 0;
    auto& image = page.addComponent<Image>();
    tweens.play(tweenGroupAlpha(group, 1.0f, 0.5f).withEase(Ease::Linear));
    tweens.play(tweenGraphicColor(image, Color{0, 1, 0, 1}, 0.5f).withEase(Ease::Linear));
    world.step(0.25);
    // The group is at 0.5 and the image's own alpha stays 1, so the product shows the group's fade
    // alone.
    EXPECT_FLOAT_EQ(image.effectiveColor().a, 0.5f);
    EXPECT_FLOAT_EQ(image.color.r, 0.5f);
    world.step(0.25);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_EQ(image.color, (Color{0, 1, 0, 1}));
}
