#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/WorldSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Vec2.h"

namespace platform {

class Canvas;
class GameObject;
class Selectable;
class World;

// Delivers the pointer and keys to the user interface once a frame, early in the animation
// phase (before tweens, so what a click starts runs from the next frame like any tween).
//
// A pointer press (InputFrame pointerPressed with pointerHasPosition) hits the topmost
// element under it: of the active objects below every active canvas, in draw order
// (canvases by sortingOrder, then depth first in child order; later is on top), those with
// a raycast-target Graphic or a Selectable whose rectangle holds the point and whose canvas
// groups let the pointer through. The press goes to the nearest Selectable on that element
// or above it and clicks it if it is interactable; an element with none swallows the press.
//
// Pointer positions are in screen units, x right and y down from the top-left. The screen
// is kHeadlessScreenWidth x kHeadlessScreenHeight until the window reports its size, so
// headless runs and input scripts place presses against a 1280x720 screen.
class UiSystem : public WorldSystem {
public:
    static constexpr float kHeadlessScreenWidth = 1280;
    static constexpr float kHeadlessScreenHeight = 720;

    explicit UiSystem(World& world) : world_(world) {}
    int order() const override { return 50; }
    void animate(double deltaSeconds) override;

    Vec2 screenSize() const { return screenSize_; }
    void setScreenSize(Vec2 size) { screenSize_ = size; }

    // A screen point in canvas units of CANVAS (origin bottom-left, y up).
    Vec2 screenToCanvas(const Canvas& canvas, Vec2 screenPoint) const;
    // The screen point at the centre of ELEMENT's rectangle; null when it has no rectangle on
    // a canvas. Scripts press there to reach an element by name, whatever the layout.
    std::optional<Vec2> screenCentreOf(const GameObject& element) const;
    // The object at PATH: a root object's name, then child names, separated by '/'
    // ("Canvas/Home/Play"). The first root of that name that holds the rest wins.
    GameObject* findByPath(std::string_view path) const;
    // Every object under an active canvas, in draw order.
    std::vector<GameObject*> drawOrder() const;
    // The topmost element under SCREEN_POINT; null when none.
    GameObject* raycast(Vec2 screenPoint) const;
    // What a pointer press at SCREEN_POINT does; true when it clicked something.
    bool pressAt(Vec2 screenPoint);

    InputField* focusedInput() const { return focused_.get(); }
    // Ends the edit of the focused field (if another) and focuses FIELD; null unfocuses.
    void focus(InputField* field);

private:
    void deliverKeys();

    World& world_;
    Vec2 screenSize_{kHeadlessScreenWidth, kHeadlessScreenHeight};
    Ref<InputField> focused_;
};

} // namespace platform
