// The user interface through the bridge, judged by the pictures it makes.
#include <gtest/gtest.h>

#include "BridgeStage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace platform::present::test {
namespace {

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

class UiImageTest : public BridgeStage {
protected:
    void SetUp() override {
        BridgeStage::SetUp();
        GameObject& root = world.createObject("Canvas");
        canvas = &root.addComponent<Canvas>();
        canvas->referenceResolution = {kSize, kSize};
    }

    // An element filling its parent, inset by INSET canvas units on every side.
    Image& addImage(GameObject& parent, float inset = 0) {
        GameObject& object = world.createObject("Image", &parent);
        auto& rect = object.addComponent<RectTransform>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {-2 * inset, -2 * inset};
        return object.addComponent<Image>();
    }

    Canvas* canvas = nullptr;
};

TEST_F(UiImageTest, HorizontalFillOfHalfCoversTheLeftHalfOfItsRectangle) {
    Image& bar = addImage(canvas->gameObject(), 8);
    bar.type = ImageDrawType::Filled;
    bar.fillMethod = ImageFillMethod::Horizontal;
    bar.setFillAmount(0.5f);
    const gfx::Image image = draw();
    // The rectangle spans pixels 8..55: filled 8..31, empty 32..55.
    expectColor(image.pixel(10, 32), kWhite, 0.02f, "left part");
    expectColor(image.pixel(29, 32), kWhite, 0.02f, "just left of the middle");
    expectColor(image.pixel(34, 32), kBlack, 0.02f, "just right of the middle");
    expectColor(image.pixel(53, 32), kBlack, 0.02f, "right part");
    expectColor(image.pixel(10, 4), kBlack, 0.02f, "outside the rectangle");
}

TEST_F(UiImageTest, CanvasGroupOpacityMultipliesDownTheHierarchy) {
    GameObject& panel = world.createObject("Panel", &canvas->gameObject());
    panel.addComponent<RectTransform>();
    CanvasGroup& outer = panel.addComponent<CanvasGroup>();
    GameObject& inner = addImage(panel).gameObject();
    CanvasGroup& innerGroup = inner.addComponent<CanvasGroup>();
    // The panel's own rect is 100 units, centred: the image fills it.
    const struct {
        float outer;
        float inner;
        float brightness;
    } cases[] = {{1, 1, 1}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 0.25f}, {0, 1, 0}, {1, 0, 0}};
    for (const auto& c : cases) {
        outer.alpha = c.outer;
        innerGroup.alpha = c.inner;
        const Color centre = draw().pixel(32, 32);
        expectColor(centre, {c.brightness, c.brightness, c.brightness, 1}, 0.02f,
                    "groups " + std::to_string(c.outer) + " x " + std::to_string(c.inner));
    }
    // Alpha 0 leaves nothing in the frame at all, not an invisible quad.
    outer.alpha = 0;
    draw();
    EXPECT_TRUE(bridge().frame().ui.canvases.at(0).elements.empty());
}

} // namespace
} // namespace platform::present::test
