/*
 * Registers the camera component, maps its enum values to the text used in level data, and picks
 * the camera that draws to the screen. The lookup walks the world's cameras on each call and
 * caches nothing, so a change of tag, enabled flag or target texture counts from the next call.
 */
#include "platform/scene3d/Camera.h"

#include <array>

#include "platform/core/World.h"

namespace platform {

namespace {

constexpr std::array<EnumName<CameraClearMode>, 2> kClearModes{{
    {"Skybox", CameraClearMode::Skybox},
    {"SolidColor", CameraClearMode::SolidColor},
}};
constexpr std::array<EnumName<CameraProjection>, 2> kProjections{{
    {"Perspective", CameraProjection::Perspective},
    {"Orthographic", CameraProjection::Orthographic},
}};

const RegisterComponent<Camera> registration{"Camera", Multiplicity::OnePerObject};

} // namespace

std::span<const EnumName<CameraClearMode>> enumNames(CameraClearMode) { return kClearModes; }
std::span<const EnumName<CameraProjection>> enumNames(CameraProjection) { return kProjections; }

// An untagged candidate is kept as a fallback while the search goes on, because a tagged camera
// may come later. With an untagged A before a tagged B, `first` becomes A, yet B is returned;
// without B the result is A.
Camera* Camera::main(const World& world) {
    Camera* first = nullptr;
    for (Camera* camera : world.findComponents<Camera>()) {
        if (!camera->enabled() || camera->drawsIntoTexture()) {
            continue;
        }
        if (camera->gameObject().compareTag("MainCamera")) {
            return camera;
        }
        if (!first) {
            first = camera;
        }
    }
    return first;
}

void Camera::describe(Describer<Camera>& d) {
    d.field("clearFlags", &Camera::clearFlags)
        .field("backgroundColor", &Camera::backgroundColor)
        .field("nearClipPlane", &Camera::nearClipPlane)
        .field("farClipPlane", &Camera::farClipPlane)
        .field("projection", &Camera::projection)
        .field("fieldOfView", &Camera::fieldOfView)
        .field("orthographicSize", &Camera::orthographicSize)
        .field("postProcessing", &Camera::postProcessing)
        .field("targetTexture", &Camera::targetTexture);
}

} // namespace platform
