/*
 * Works out how many output pixels one canvas unit covers, and divides the output size by that to
 * get the canvas size in canvas units.
 */
#include "platform/render/UiLayer.h"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

float canvasScale(const UiCanvas& canvas, int outputWidth, int outputHeight) {
    if (canvas.referenceSize.x <= 0.0f || canvas.referenceSize.y <= 0.0f || outputWidth <= 0 || outputHeight <= 0) {
        // A scale of 1 keeps the division in canvasSize valid.
        return 1.0f;
    }
    const float match = std::clamp(canvas.matchWidthOrHeight, 0.0f, 1.0f);
    const float byWidth = std::log2(static_cast<float>(outputWidth) / canvas.referenceSize.x);
    const float byHeight = std::log2(static_cast<float>(outputHeight) / canvas.referenceSize.y);
    // A 3840x1080 output on a 1920x1080 reference with match 0.5 blends logs 1 and 0 to 0.5, a
    // scale of about 1.41.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

Vec2 canvasSize(const UiCanvas& canvas, int outputWidth, int outputHeight) {
    const float scale = canvasScale(canvas, outputWidth, outputHeight);
    return {static_cast<float>(outputWidth) / scale, static_cast<float>(outputHeight) / scale};
}

} // namespace platform::gfx
