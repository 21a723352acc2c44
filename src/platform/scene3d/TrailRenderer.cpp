/*
 * Keeps a trail's point history as a queue with the newest point in front. Creating a trail asks
 * the world for its TrailSystem, which then drives sample().
 */
#include "platform/scene3d/TrailRenderer.h"

#include "platform/core/World.h"
#include "platform/scene3d/TrailSystem.h"

namespace platform {

namespace {
const RegisterComponent<TrailRenderer> registration{"TrailRenderer"};
} // namespace

void TrailRenderer::onCreate() { world().system<TrailSystem>(); }

void TrailRenderer::sample(double now) {
    // Ageing comes before the emitting test, so a trail that has stopped emitting still shrinks
    // away. Times fall towards the back, so the loop can stop at the first point young enough.
    while (!points_.empty() && now - points_.back().time > static_cast<double>(time)) {
        points_.pop_back();
    }
    if (!emitting) {
        return;
    }
    const Vec3 position = transform().position();
    if (points_.empty() || distance(points_.front().position, position) >= minVertexDistance) {
        points_.push_front(Point{position, now});
    }
}

void TrailRenderer::describe(Describer<TrailRenderer>& d) {
    d.field("emitting", &TrailRenderer::emitting)
        .field("time", &TrailRenderer::time)
        .field("startWidth", &TrailRenderer::startWidth)
        .field("endWidth", &TrailRenderer::endWidth)
        .field("startColor", &TrailRenderer::startColor)
        .field("endColor", &TrailRenderer::endColor)
        .field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .field("material", &TrailRenderer::material);
}

} // namespace platform
