#pragma once

#include <span>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Texture.h"

namespace platform {

class World;

enum class CameraClearMode { Skybox, SolidColor };
enum class CameraProjection { Perspective, Orthographic };

std::span<const EnumName<CameraClearMode>> enumNames(CameraClearMode);
std::span<const EnumName<CameraProjection>> enumNames(CameraProjection);

// A view into the scene from the object's world pose, looking along its local +z. Plain
// values: any value is the caller's to choose; the renderer clamps what it cannot draw.
class Camera : public Component {
public:
    CameraClearMode clearFlags = CameraClearMode::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraProjection projection = CameraProjection::Perspective;
    float fieldOfView = 60.0f;      // vertical, degrees; perspective only
    float orthographicSize = 5.0f;  // half the view height in world units; orthographic only
    bool postProcessing = false;    // bloom and colour grade, when the quality level allows
    // A render target the camera draws into, each frame before the screen, instead of the
    // screen; materials showing that texture show its view.
    Asset<Texture> targetTexture;

    bool orthographic() const { return projection == CameraProjection::Orthographic; }
    bool drawsIntoTexture() const { return targetTexture.resource != nullptr; }

    // The scene's main camera, the one drawing to the screen: the first active, enabled
    // camera on an object tagged "MainCamera", else the first active, enabled camera;
    // cameras drawing into a texture never count. Null when there is none.
    static Camera* main(const World& world);

    static void describe(Describer<Camera>& d);
};

} // namespace platform
