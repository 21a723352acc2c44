#pragma once

#include <span>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentType.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/Texture.h"
#include "platform/video/VideoClip.h"
#include "platform/video/VideoPlayback.h"

namespace Tessaro::inGame {

// Sets up the platform's video player at creation (clip, where the picture goes, whether it
// starts by itself) and starts it when the running line enters its volume. Not undone by a
// revival.
class VideoPlayer : public platform::Component {
public:
    enum class renderMode { CameraFarPlane = 0, CameraNearPlane = 1, RenderTexture = 2, MaterialOverride = 3 };

    platform::Asset<platform::VideoClip> PlayVideo;
    platform::Ref<platform::VideoPlayback> MainVideoPlayer;
    renderMode RenderMode = renderMode::RenderTexture;
    platform::Ref<platform::Camera> TargetCamera;
    float Alpha = 0;
    platform::Asset<platform::Texture> TargetTexture;
    platform::Ref<platform::MeshRenderer> MainRenderer;
    bool PlayOnAwake = false;

    // MaterialOverride without a MainRenderer: the video would show nowhere.
    void checkLevelData(platform::LevelDataCheck& check) const;
    // A scene made by code escapes the loader's check: the same fault is logged here.
    void onCreate() override;
    void onTriggerEnter(const platform::Contact& other) override;

    static void describe(platform::Describer<VideoPlayer>& d);

private:
    bool lacksRenderer() const { return RenderMode == renderMode::MaterialOverride && !MainRenderer; }
    void aim(platform::VideoPlayback& player) const;
};

std::span<const platform::EnumName<VideoPlayer::renderMode>> enumNames(VideoPlayer::renderMode);

} // namespace Tessaro::inGame
