/*
 * Keeps a depth-only framebuffer for the shadow pass and works out the light matrix to go with it.
 * begin() must run before the casters are drawn: it resizes the map if needed and leaves its
 * framebuffer and viewport set, so the caller has to restore its own afterwards.
 * fitShadowProjection() touches no GL state, but it needs the size given to begin() for its texel
 * snapping to match the texture.
 */
#include "platform/render/gl/ShadowMap.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace platform::gfx::gl {

namespace {

// Casters this far behind the covered sphere (towards the light) still throw shadows into it.
constexpr float kCasterReach = 100.0f;

} // namespace

ShadowMap::ShadowMap() {
    glGenFramebuffers(1, &framebuffer_);
    allocate(1);
}

ShadowMap::~ShadowMap() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

void ShadowMap::allocate(int size) {
    // GL ignores name 0, so the first call needs no special case.
    glDeleteTextures(1, &texture_);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    size_ = size;
}

void ShadowMap::begin(int size) {
    if (size != size_) {
        allocate(size);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    // glClear obeys the depth mask; if an earlier pass left it off, the old depths would stay.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
}

ShadowProjection fitShadowProjection(const glm::vec3& lightDirection, const glm::vec3& cameraPosition,
                                     const glm::vec3& cameraForward, float distance, int mapSize) {
    const glm::vec3 dir = glm::normalize(lightDirection);
    // An up vector parallel to the light would make the lookAt cross product collapse, so a nearly
    // vertical light uses z instead.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const float radius = std::max(distance * 0.5f, 1.0f);
    const glm::vec3 centre = cameraPosition + cameraForward * radius;
    const glm::mat4 rotation = glm::lookAtLH(glm::vec3(0.0f), dir, up);
    // Distance 100 and a 2048 map give radius 50 and a texel of 100 / 2048, about 0.049 units.
    const float texelWorld = 2.0f * radius / static_cast<float>(mapSize);
    glm::vec3 centreInLight = glm::vec3(rotation * glm::vec4(centre, 1.0f));
    centreInLight.x = std::floor(centreInLight.x / texelWorld) * texelWorld;
    centreInLight.y = std::floor(centreInLight.y / texelWorld) * texelWorld;
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), -centreInLight) * rotation;
    const float depthRange = 2.0f * radius + kCasterReach;
    // For radius 50 the planes lie at -150 and 50, which is the 200 units of depthRange.
    const glm::mat4 projection = glm::orthoLH_NO(-radius, radius, -radius, radius, -radius - kCasterReach, radius);
    return {projection * view, 1.0f / static_cast<float>(mapSize), texelWorld / depthRange, texelWorld};
}

} // namespace platform::gfx::gl
