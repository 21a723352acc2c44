#include "platform/animation/AnimationSystem.h"

#include "platform/animation/Animator.h"
#include "platform/core/World.h"

namespace platform {

void AnimationSystem::animate(double deltaSeconds) {
    // A clip may switch objects off (and so other animators): check each one as it comes.
    for (Animator* animator : world_.findComponents<Animator>()) {
        if (animator->isActiveAndEnabled()) {
            animator->advance(deltaSeconds);
        }
    }
}

} // namespace platform
