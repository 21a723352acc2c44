#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

namespace platform::gfx::gl {

// The directional light's depth map, sampled with hardware comparison.
class ShadowMap {
public:
    ShadowMap();
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Reallocates when the size changes; binds the map for drawing and clears it.
    void begin(int size);
    GLuint texture() const { return texture_; }
    int size() const { return size_; }

private:
    void allocate(int size);

    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int size_ = 0;
};

struct ShadowProjection {
    glm::mat4 viewProjection{1.0f};
    float texelUv = 0.0f;     // one shadow texel in map coordinates
    float depthBias = 0.0f;   // about one texel of world depth, in map depth
    float texelWorld = 0.0f;  // one shadow texel in world units
};

// Covers a sphere of `distance` / 2 around the point that far ahead of the camera, as seen
// along `lightDirection`, snapped to whole texels so the shadows hold still as the camera moves.
ShadowProjection fitShadowProjection(const glm::vec3& lightDirection, const glm::vec3& cameraPosition,
                                     const glm::vec3& cameraForward, float distance, int mapSize);

} // namespace platform::gfx::gl
