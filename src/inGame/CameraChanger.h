#pragma once

#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/Material.h"

namespace Tessaro::inGame {

// Changes a camera's own settings, and optionally the sky box, when the running line enters
// its volume. Values fade over Time; the clear mode, the projection and the sky box switch at
// once. Its tweens run by themselves: nothing stops them, not even a later changer's.
class CameraChanger : public platform::Component {
public:
    // The engine's enums carry the same names and numbers level data uses for these.
    using ClearFlags = platform::CameraClearMode;
    using Projection = platform::CameraProjection;

    // Taken from the scene (its first camera) at the first entry when left empty.
    platform::Ref<platform::Camera> Camera;
    ClearFlags clearFlags = ClearFlags::SolidColor;
    platform::Color BackgroundColor{1, 1, 1, 1};
    float NearPlane = 1;
    float FarPlane = 100;
    Projection projection = Projection::Perspective;
    platform::MaterialRef SkyBoxMaterial;
    float FieldOfView = 60;
    float CameraSize = 17.5f;
    int Ease = 4;
    float Time = 0;

    void onTriggerEnter(const platform::Contact& other) override;

    // Authoring ("GetDataFromCamera"): reads the camera's current look into the fields, all
    // but the clip planes and the sky box; logs an error and changes nothing without a camera.
    void Get();

    static void describe(platform::Describer<CameraChanger>& d);
};

} // namespace Tessaro::inGame
