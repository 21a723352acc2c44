#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/render/UiLayer.h"

namespace platform::gfx::gl {

struct UiVertex {
    float x, y;        // pixels from the bottom-left of the output
    float u, v;
    float r, g, b, a;
    float localX, localY;  // 0..1 across the image's rect (radial fill)
};

// A radial fill, cut in the fragment shader: the part within `amount` of a turn from
// `startAngle` (radians, counter-clockwise from +x) in `direction` (+1 ccw, -1 cw).
struct RadialFill {
    bool enabled = false;
    float amount = 1.0f;
    float startAngle = 0.0f;
    float direction = -1.0f;
};

struct UiMesh {
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    RadialFill radial;

    // One textured rectangle; pixel corners (x0, y0) bottom-left to (x1, y1).
    void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Color& color,
                 float local0X = 0.0f, float local0Y = 0.0f, float local1X = 1.0f, float local1Y = 1.0f);
};

// The triangles of an image at `scale` pixels per canvas unit, `textureSize` in pixels.
UiMesh buildImageMesh(const UiImage& image, float scale, std::array<int, 2> textureSize);

} // namespace platform::gfx::gl
