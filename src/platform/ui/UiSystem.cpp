/*
 * Turns a frame's pointer press and keys into actions on interface elements. animate handles the
 * press first and then sends keys to the focused field. A press goes through raycast, which scans
 * the canvases in draw order, and on to the nearest Selectable at or above the hit. Focus moves
 * through focus(), which updates the shared focused_ reference and tells the old and new fields.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace platform {

namespace {

// Adds a parent before its children, so later entries lie on top. An inactive object, or one due
// for destruction, cuts off its whole subtree.
void collectActive(GameObject& object, std::vector<GameObject*>& out) {
    if (!object.activeInHierarchy() || object.destroyRequested()) {
        return;
    }
    out.push_back(&object);
    for (GameObject* child : object.transform().children()) {
        collectActive(*child, out);
    }
}

bool catchesPointer(const GameObject& object) {
    for (const Graphic* graphic : object.getComponents<Graphic>()) {
        if (graphic->enabled() && graphic->raycastTarget) {
            return true;
        }
    }
    // Neither enabled nor interactable is checked here, so a button that refuses clicks still
    // catches the press instead of letting it fall through.
    return object.getComponent<Selectable>() != nullptr;
}


} // namespace

void UiSystem::animate(double) {
    const Input& input = world_.input();
    if (input.pointerPressed() && input.frame().pointerHasPosition) {
        pressAt({input.frame().pointerX, input.frame().pointerY});
    }
    // Runs after the press, so keys of the same frame reach a field that the press has just
    // focused.
    deliverKeys();
}

void UiSystem::deliverKeys() {
    InputField* field = focused_.get();
    if (!field) {
        return;
    }
    // A field disabled or deactivated during an edit loses the focus, and this frame's keys are
    // dropped.
    if (!field->isActiveAndEnabled()) {
        focus(nullptr);
        return;
    }
    if (world_.input().keyPressed(Key::Backspace)) {
        field->deleteLastCharacter();
    }
    // Checked after Backspace, so when both arrive in one frame the deletion still counts before
    // the edit ends.
    if (world_.input().keyPressed(Key::Return)) {
        focus(nullptr);
    }
}

Vec2 UiSystem::screenToCanvas(const Canvas& canvas, Vec2 screenPoint) const {
    const float scale = canvas.scaleFactor(screenSize_);
    // Screen y runs down and canvas y up, hence the flip. On a screen 720 high at scale 0.5,
    // screen y 180 becomes (720 - 180) / 0.5 = 1080.
    return {screenPoint.x / scale, (screenSize_.y - screenPoint.y) / scale};
}

std::optional<Vec2> UiSystem::screenCentreOf(const GameObject& element) const {
    const auto* rect = element.getComponent<RectTransform>();
    const Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (canvas == nullptr) {
        return std::nullopt;
    }
    const float scale = canvas->scaleFactor(screenSize_);
    const CanvasRect area = rect->rectInCanvas(canvas->canvasSize(screenSize_));
    const Vec2 centre{area.x + area.width / 2, area.y + area.height / 2};
    // The inverse of screenToCanvas: canvas y 1080 at scale 0.5 gives 720 - 540 = 180.
    return Vec2{centre.x * scale, screenSize_.y - centre.y * scale};
}

GameObject* UiSystem::findByPath(std::string_view path) const {
    const std::size_t slash = path.find('/');
    // Without a slash the count is npos, so the root name is the whole path.
    const std::string_view rootName = path.substr(0, slash);
    for (GameObject* root : world_.rootObjects()) {
        if (root->name() != rootName) {
            continue;
        }
        if (slash == std::string_view::npos) {
            return root;
        }
        // A root with the right name but without the rest of the path does not end the search,
        // since several roots may share a name.
        if (GameObject* found = root->transform().find(path.substr(slash + 1))) {
            return found;
        }
    }
    return nullptr;
}

std::vector<GameObject*> UiSystem::drawOrder() const {
    std::vector<GameObject*> order;
    for (Canvas* canvas : Canvas::roots(world_)) {
        collectActive(canvas->gameObject(), order);
    }
    return order;
}

GameObject* UiSystem::raycast(Vec2 screenPoint) const {
    GameObject* topmost = nullptr;
    for (Canvas* canvas : Canvas::roots(world_)) {
        const Vec2 point = screenToCanvas(*canvas, screenPoint);
        const Vec2 canvasSize = canvas->canvasSize(screenSize_);
        std::vector<GameObject*> objects;
        collectActive(canvas->gameObject(), objects);
        for (GameObject* object : objects) {
            const auto* rect = object->getComponent<RectTransform>();
            if (rect && catchesPointer(*object) && CanvasGroup::effectiveBlocksRaycasts(*object) &&
                rect->rectInCanvas(canvasSize).contains(point)) {
                // There is no early exit: each later match lies above the earlier ones, so the
                // last one wins.
                topmost = object;
            }
        }
    }
    return topmost;
}

bool UiSystem::pressAt(Vec2 screenPoint) {
    GameObject* hit = raycast(screenPoint);
    Selectable* target = hit ? hit->getComponentInParent<Selectable>() : nullptr;
    // The old edit ends before the click, so onEndEdit listeners run before the new target acts.
    // Pressing the focused field again keeps its edit going; pressing empty space ends it.
    if (focused_ && focused_.get() != target) {
        focus(nullptr);
    }
    return target && target->click();
}

void UiSystem::focus(InputField* field) {
    InputField* previous = focused_.get();
    if (previous == field) {
        return;
    }
    // Updated before endEdit, so an onEndEdit listener that asks for focusedInput() already gets
    // the new field or null.
    focused_.reset(field);
    if (previous) {
        previous->endEdit();
    }
    if (field) {
        field->setFocused(true);
    }
}

} // namespace platform
