/*
 * Samples the enabled trails with one shared clock reading; a disabled trail neither grows nor
 * ages until enabled again.
 */
#include "platform/scene3d/TrailSystem.h"

#include "platform/core/World.h"
#include "platform/scene3d/TrailRenderer.h"

namespace platform {

void TrailSystem::render() {
    const double now = world_.time().time;
    for (TrailRenderer* trail : world_.findComponents<TrailRenderer>()) {
        if (trail->enabled()) {
            trail->sample(now);
        }
    }
}

} // namespace platform
