/*
 * Chains an offscreen draw to the PNG writer; without an image it returns false and writes
 * nothing.
 */
#include "platform/render/Renderer.h"

namespace platform::gfx {

bool Renderer::renderToPng(const RenderFrame& frame, int width, int height, const std::string& path) {
    const std::optional<Image> image = renderToImage(frame, width, height);
    return image && writePng(*image, path);
}

} // namespace platform::gfx
