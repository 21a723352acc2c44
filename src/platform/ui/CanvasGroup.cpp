/*
 * Folds the canvas groups on an object and its ancestors into one opacity and two yes/no answers.
 * The queries share one upward walk, forEachGroupAbove, and differ in the visitor they hand it:
 * the opacity visits every enabled group, while the switches stop at the first group that refuses.
 * No result is stored, so each call walks the hierarchy again.
 */
#include "platform/ui/CanvasGroup.h"

#include <algorithm>

#include "platform/core/World.h"

namespace platform {

namespace {

const RegisterComponent<CanvasGroup> registration{"CanvasGroup"};

// Calls VISIT for every enabled group from OBJECT up to the root; stops when it returns false.
template <class Visit>
void forEachGroupAbove(const GameObject& object, Visit visit) {
    for (const GameObject* at = &object; at; at = at->transform().parent()) {
        for (const CanvasGroup* group : at->getComponents<CanvasGroup>()) {
            if (group->enabled() && !visit(*group)) {
                return;
            }
        }
    }
}

} // namespace

float CanvasGroup::effectiveAlpha(const GameObject& object) {
    float alpha = 1.0f;
    forEachGroupAbove(object, [&alpha](const CanvasGroup& group) {
        // Each factor is clamped first, so a group with alpha 2 counts as 1. Two nested groups at
        // 0.5 give 0.25.
        alpha *= std::clamp(group.alpha, 0.0f, 1.0f);
        return true;
    });
    return alpha;
}

bool CanvasGroup::effectiveInteractable(const GameObject& object) {
    bool allowed = true;
    // The assigned value is also the visitor's answer, so a false flag ends the walk with
    // `allowed` false. Without enabled groups it stays true.
    forEachGroupAbove(object, [&allowed](const CanvasGroup& group) { return allowed = group.interactable; });
    return allowed;
}

bool CanvasGroup::effectiveBlocksRaycasts(const GameObject& object) {
    bool allowed = true;
    forEachGroupAbove(object, [&allowed](const CanvasGroup& group) { return allowed = group.blocksRaycasts; });
    return allowed;
}

void CanvasGroup::describe(Describer<CanvasGroup>& d) {
    d.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

} // namespace platform
