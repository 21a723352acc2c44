#pragma once

#include "platform/render/UiLayer.h"
#include "platform/ui/Vec2.h"

namespace platform {
class Canvas;
class GameObject;
class Graphic;
class Image;
class InputField;
class RawImage;
class Text;
class World;
} // namespace platform

namespace platform::present {

class RenderResources;

// Lays the World's user interface out for one output size and lists what it draws:
// root canvases by sorting order (ties in creation order), each depth first in child order,
// so later elements lie on top, as the pointer sees them (UiSystem). Canvas group opacity
// multiplies down the hierarchy; a branch at opacity 0 is skipped whole. An InputField
// shows its display text (masked for passwords) in the style of a Text on its object.
class UiFrameBuilder {
public:
    UiFrameBuilder(RenderResources& resources, gfx::FontFace face) : resources_(resources), face_(face) {}

    void build(const World& world, Vec2 outputSize, gfx::UiLayer& out);

private:
    void addBranch(const GameObject& object, float alpha, float textScale, gfx::UiCanvas& canvas);
    void addGraphics(const GameObject& object, float alpha, float textScale, gfx::UiCanvas& canvas);
    gfx::UiImage image(const Image& image, const gfx::UiRect& rect, float alpha);
    gfx::UiImage rawImage(const RawImage& image, const gfx::UiRect& rect, float alpha);
    gfx::UiText text(const Text& text, const InputField* field, const gfx::UiRect& rect, float alpha,
                     float textScale) const;

    RenderResources& resources_;
    gfx::FontFace face_;
    Vec2 canvasSize_;
};

} // namespace platform::present
