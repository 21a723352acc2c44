#pragma once

#include <deque>

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/scene3d/Material.h"

namespace platform {

// A ribbon left behind the object as it moves. The TrailSystem samples the object's world
// position once a frame (after late frame ticks) while `emitting`, whenever it has moved at
// least `minVertexDistance` from the last point; points older than `time` seconds drop off.
// Width and colour run linearly from the newest point (start) to the oldest (end).
class TrailRenderer : public Component {
public:
    struct Point {
        Vec3 position;
        double time = 0;  // world time when it was laid down
    };

    bool emitting = true;
    float time = 5.0f;
    float startWidth = 1.0f;
    float endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float minVertexDistance = 0.1f;
    MaterialRef material;

    // Newest first.
    const std::deque<Point>& points() const { return points_; }
    // Forgets every point (after a teleport, so no ribbon spans the jump).
    void clear() { points_.clear(); }
    // One sample at world time NOW; called by the TrailSystem.
    void sample(double now);

    void onCreate() override;

    static void describe(Describer<TrailRenderer>& d);

private:
    std::deque<Point> points_;
};

} // namespace platform
