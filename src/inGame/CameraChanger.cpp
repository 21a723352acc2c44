/*
 * Applies a stored look to a camera on a trigger entry, and can fill most of that look from a
 * camera through Get. An entry settles the camera reference first, then the sky box, then the
 * camera's own values, with one tween per faded value, all sharing Time and Ease.
 */
#include "inGame/CameraChanger.h"

#include "inGame/EnteringLine.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"
#include "platform/core/World.h"
#include "platform/scene3d/RenderSettings.h"
#include "platform/scene3d/RenderTweens.h"
#include "platform/tween/TweenSystem.h"

namespace Tessaro::inGame {

namespace {

const platform::RegisterComponent<CameraChanger> registration{"CameraChanger"};

} // namespace

void CameraChanger::onTriggerEnter(const platform::Contact& other) {
    if (enteringRunningLine(other) == nullptr) {
        return;
    }
    // The camera found is stored in the field, so later entries and Get work on the same one
    // without another search.
    if (!Camera) {
        Camera = world().findComponent<platform::Camera>();
    }
    // The sky box belongs to the world's render settings, not to the camera, so it changes even
    // when no camera is found. An empty material keeps the current one.
    if (SkyBoxMaterial) {
        platform::renderSettings(world()).skybox = SkyBoxMaterial;
    }
    platform::Camera* camera = Camera.get();
    if (camera == nullptr) {
        return;
    }
    auto& tweens = world().system<platform::TweenSystem>();
    camera->clearFlags = clearFlags;
    tweens.play(platform::tweenBackgroundColor(*camera, BackgroundColor, Time).withEase(Ease));
    tweens.play(platform::tweenNearClip(*camera, NearPlane, Time).withEase(Ease));
    tweens.play(platform::tweenFarClip(*camera, FarPlane, Time).withEase(Ease));
    camera->projection = projection;
    // The field of view and the orthographic size are both tweened whatever the projection, so
    // each reaches this changer's value even if the current projection makes no use of it.
    tweens.play(platform::tweenFieldOfView(*camera, FieldOfView, Time).withEase(Ease));
    tweens.play(platform::tweenOrthographicSize(*camera, CameraSize, Time).withEase(Ease));
}

void CameraChanger::Get() {
    const platform::Camera* camera = Camera.get();
    // Unlike an entry, this does not search the scene: the reference has to be set beforehand.
    if (camera == nullptr) {
        platform::Log::write("未选择摄像机！");
        return;
    }
    clearFlags = camera->clearFlags;
    BackgroundColor = camera->backgroundColor;
    projection = camera->projection;
    FieldOfView = camera->fieldOfView;
    CameraSize = camera->orthographicSize;
}

void CameraChanger::describe(platform::Describer<CameraChanger>& d) {
    d.field("Camera", &CameraChanger::Camera)
        .field("clearFlags", &CameraChanger::clearFlags)
        .field("BackgroundColor", &CameraChanger::BackgroundColor)
        .field("NearPlane", &CameraChanger::NearPlane)
        .field("FarPlane", &CameraChanger::FarPlane)
        .field("projection", &CameraChanger::projection)
        .field("SkyBoxMaterial", &CameraChanger::SkyBoxMaterial)
        .field("FieldOfView", &CameraChanger::FieldOfView)
        .field("CameraSize", &CameraChanger::CameraSize)
        .field("Ease", &CameraChanger::Ease)
        .field("Time", &CameraChanger::Time)
        .method("Get", &CameraChanger::Get);
}

} // namespace Tessaro::inGame
