/*
 * Flattens the UI object trees into lists of images and texts, one list per root canvas. build()
 * opens a canvas and addBranch() walks it depth first, so a parent's elements come before its
 * children's and siblings keep their order. Opacity and text scale are passed down by value, so
 * one branch cannot affect its siblings. The canvas size is the exception: it is kept in
 * canvasSize_, set for each root before its walk and read when addGraphics() places elements.
 */
#include "platform/present/UiFrameBuilder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/present/Conversions.h"
#include "platform/present/RenderResources.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform::present {

namespace {

// Sprites count their size in pixels per world unit; the canvas draws 100 of those per unit.
constexpr float kReferencePixelsPerUnit = 100.0f;

// Values not listed fall back to Simple.
gfx::ImageType imageTypeOf(ImageDrawType type) {
    switch (type) {
    case ImageDrawType::Sliced: return gfx::ImageType::Sliced;
    case ImageDrawType::Tiled: return gfx::ImageType::Tiled;
    case ImageDrawType::Filled: return gfx::ImageType::Filled;
    case ImageDrawType::Simple: break;
    }
    return gfx::ImageType::Simple;
}

gfx::FillMethod fillMethodOf(ImageFillMethod method) {
    switch (method) {
    case ImageFillMethod::Horizontal: return gfx::FillMethod::Horizontal;
    case ImageFillMethod::Vertical: return gfx::FillMethod::Vertical;
    case ImageFillMethod::Radial360: break;
    }
    return gfx::FillMethod::Radial360;
}

// Reads the anchor as row * 3 + column, rows from the top. Index 5 gives column 2 and row 1:
// right, middle. The clamps keep an out-of-range value inside the tables.
void align(TextAnchor anchor, gfx::UiText& text) {
    const int index = static_cast<int>(anchor);
    static constexpr gfx::TextAlignX kX[3] = {gfx::TextAlignX::Left, gfx::TextAlignX::Center, gfx::TextAlignX::Right};
    static constexpr gfx::TextAlignY kY[3] = {gfx::TextAlignY::Top, gfx::TextAlignY::Middle, gfx::TextAlignY::Bottom};
    text.alignX = kX[std::clamp(index % 3, 0, 2)];
    text.alignY = kY[std::clamp(index / 3, 0, 2)];
}

Color withAlpha(const Color& color, float alpha) {
    Color drawn = color;
    drawn.a *= alpha;
    return drawn;
}

// Multiplies the enabled groups on this object alone; ancestors are already in the alpha that
// addBranch() carries. Without a group the result is 1, and clamping keeps a group from raising
// opacity above its parent's.
float groupAlpha(const GameObject& object) {
    float alpha = 1.0f;
    for (const CanvasGroup* group : object.getComponents<CanvasGroup>()) {
        if (group->enabled()) {
            alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        }
    }
    return alpha;
}


} // namespace

// Appends to OUT without clearing it. The reference to the new canvas stays valid during the walk,
// which adds elements to that canvas but no further canvases.
void UiFrameBuilder::build(const World& world, Vec2 outputSize, gfx::UiLayer& out) {
    for (const Canvas* canvas : Canvas::roots(world)) {
        gfx::UiCanvas& drawn = out.canvases.emplace_back();
        drawn.referenceSize = {canvas->referenceResolution.x, canvas->referenceResolution.y};
        drawn.matchWidthOrHeight = canvas->matchWidthOrHeight;
        canvasSize_ = canvas->canvasSize(outputSize);
        const GameObject& root = canvas->gameObject();
        // Groups above the canvas count too.
        const GameObject* above = root.transform().parent();
        // Starts from the parent because addBranch() applies the root's own groups; starting at
        // the root would count them twice.
        addBranch(root, above ? CanvasGroup::effectiveAlpha(*above) : 1.0f, 1.0f, drawn);
    }
}

void UiFrameBuilder::addBranch(const GameObject& object, float alpha, float textScale, gfx::UiCanvas& canvas) {
    // Ends the whole branch, so children of an inactive or dying object are not visited.
    if (!object.activeInHierarchy() || object.destroyRequested()) {
        return;
    }
    // Opacity multiplies down the tree: 0.5 on a panel and 0.4 on a child draw the child at 0.2.
    alpha *= groupAlpha(object);
    if (alpha <= 0.0f) {
        return;  // nothing below can show
    }
    // Layout scales elements about their pivots, text with them; a canvas starts afresh.
    if (object.getComponent<Canvas>()) {
        // Applies to nested canvases as well as the root, and the canvas object's own scale is
        // left out.
        textScale = 1.0f;
    } else if (object.getComponent<RectTransform>()) {
        // Only the vertical scale counts, and its sign is dropped so a mirrored element keeps a
        // positive font size. Scales of 0.5 and then 3 give 1.5. Objects without a RectTransform
        // pass the scale on unchanged.
        textScale *= std::abs(object.transform().localScale().y);
    }
    addGraphics(object, alpha, textScale, canvas);
    for (const GameObject* child : object.transform().children()) {
        addBranch(*child, alpha, textScale, canvas);
    }
}

void UiFrameBuilder::addGraphics(const GameObject& object, float alpha, float textScale, gfx::UiCanvas& canvas) {
    const auto* layout = object.getComponent<RectTransform>();
    // Without a layout there is no rectangle to draw in, but addBranch() still visits the
    // children.
    if (!layout) {
        return;
    }
    const InputField* field = object.getComponent<InputField>();
    bool placed = false;
    gfx::UiRect rect;
    // Component order decides element order within an object. Graphics of kinds other than the
    // three below add nothing.
    for (const auto& component : object.components()) {
        const auto* graphic = dynamic_cast<const Graphic*>(component.get());
        if (!graphic || !graphic->enabled()) {
            continue;
        }
        // The rectangle is worked out at the first enabled graphic and shared by the rest, so
        // objects that draw nothing skip the layout work.
        if (!placed) {
            const CanvasRect inCanvas = layout->rectInCanvas(canvasSize_);
            rect = {inCanvas.x, inCanvas.y, inCanvas.width, inCanvas.height};
            placed = true;
        }
        if (const auto* picture = dynamic_cast<const Image*>(graphic)) {
            canvas.elements.emplace_back(image(*picture, rect, alpha));
        } else if (const auto* raw = dynamic_cast<const RawImage*>(graphic)) {
            canvas.elements.emplace_back(rawImage(*raw, rect, alpha));
        } else if (const auto* label = dynamic_cast<const Text*>(graphic)) {
            canvas.elements.emplace_back(text(*label, field, rect, alpha, textScale));
        }
    }
}

// The fill settings are copied whatever the image type.
gfx::UiImage UiFrameBuilder::image(const Image& image, const gfx::UiRect& rect, float alpha) {
    gfx::UiImage drawn;
    drawn.rect = rect;
    drawn.color = withAlpha(image.color, alpha);
    drawn.type = imageTypeOf(image.type);
    drawn.fillMethod = fillMethodOf(image.fillMethod);
    drawn.fillOrigin = image.fillOrigin;
    drawn.fillClockwise = image.fillClockwise;
    drawn.fillAmount = image.fillAmount();
    const Sprite* sprite = image.sprite.get();
    // An image without a picture is still drawn, as its colour alone; texture, uv and border keep
    // their defaults.
    if (!sprite || !sprite->texture) {
        return drawn;
    }
    const Texture& texture = *sprite->texture;
    drawn.texture = resources_.texture(sprite->texture);
    const float width = static_cast<float>(texture.width());
    const float height = static_cast<float>(texture.height());
    const auto& [x, y, w, h] = sprite->rect;
    // Guards the divisions, leaving the default uv for an empty rect or texture. In a 256 by 128
    // texture, a 64 by 32 sprite at x = 64, y = 0 gets u = 0.25, v = 1 - 32 / 128 = 0.75 and a
    // size of 0.25 by 0.25.
    if (w > 0.0f && h > 0.0f && width > 0.0f && height > 0.0f) {
        // Sprite rects count from the top-left, texture coordinates from the bottom-left.
        drawn.uv = {x / width, 1.0f - (y + h) / height, w / width, h / height};
    }
    std::copy(sprite->border.begin(), sprite->border.end(), drawn.border);
    // A ratio to the canvas density: a sprite with 200 pixels per unit gives 2.
    drawn.pixelsPerUnit = sprite->pixelsPerUnit / kReferencePixelsPerUnit;
    return drawn;
}

// Takes no sprite, so uv and border keep their defaults. A null picture gets kNoTexture from
// texture().
gfx::UiImage UiFrameBuilder::rawImage(const RawImage& image, const gfx::UiRect& rect, float alpha) {
    gfx::UiImage drawn;
    drawn.rect = rect;
    drawn.color = withAlpha(image.color, alpha);
    drawn.texture = resources_.texture(image.texture.resource);
    return drawn;
}

gfx::UiText UiFrameBuilder::text(const Text& text, const InputField* field, const gfx::UiRect& rect, float alpha,
                                 float textScale) const {
    gfx::UiText drawn;
    // An input field on the same object decides what is shown, in place of the label's own string.
    drawn.text = field ? field->displayText() : text.text;
    drawn.rect = rect;
    // Scaled here because RECT already includes the layout's scaling while the font size does not:
    // size 24 under a scale of 0.5 draws at 12.
    drawn.fontSize = static_cast<float>(text.fontSize) * textScale;
    drawn.color = withAlpha(text.color, alpha);
    align(text.alignment, drawn);
    drawn.face = face_;
    return drawn;
}

} // namespace platform::present
