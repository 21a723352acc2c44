/*
 * Configures the VideoPlayback in MainVideoPlayer once, at creation, and afterwards only calls
 * play on it. onCreate sets the clip, lets aim choose the picture's destination from RenderMode,
 * then starts or stops playback. Without a MainVideoPlayer both onCreate and onTriggerEnter do
 * nothing.
 */
#include "inGame/VideoPlayer.h"

#include <array>
#include <string>

#include "inGame/LineEntry.h"
#include "platform/core/Log.h"
#include "platform/core/Registration.h"

namespace Tessaro::inGame {

namespace {

using Mode = VideoPlayer::renderMode;

constexpr std::array<platform::EnumName<Mode>, 4> kRenderModes{{
    {"CameraFarPlane", Mode::CameraFarPlane},
    {"CameraNearPlane", Mode::CameraNearPlane},
    {"RenderTexture", Mode::RenderTexture},
    {"MaterialOverride", Mode::MaterialOverride},
}};

const platform::RegisterComponent<VideoPlayer> registration{"VideoPlayer"};

// The texture property of the renderer's material that shows the video.
constexpr const char* kMaterialProperty = "_MainTex";

// Shared by the level data check and the log line in onCreate, so both report the problem in the
// same words.
constexpr const char* kLacksRenderer = "RenderMode MaterialOverride needs a MainRenderer; the video shows nowhere";

} // namespace

std::span<const platform::EnumName<Mode>> enumNames(Mode) { return kRenderModes; }

void VideoPlayer::describe(platform::Describer<VideoPlayer>& d) {
    d.field("PlayVideo", &VideoPlayer::PlayVideo)
        .field("MainVideoPlayer", &VideoPlayer::MainVideoPlayer)
        .field("RenderMode", &VideoPlayer::RenderMode)
        .field("TargetCamera", &VideoPlayer::TargetCamera)
        .field("Alpha", &VideoPlayer::Alpha)
        .field("TargetTexture", &VideoPlayer::TargetTexture)
        .field("MainRenderer", &VideoPlayer::MainRenderer)
        .field("PlayOnAwake", &VideoPlayer::PlayOnAwake);
}

void VideoPlayer::checkLevelData(platform::LevelDataCheck& check) const {
    if (lacksRenderer()) {
        check.error("MainRenderer", kLacksRenderer);
    }
}

// Fills in only the target fields that belong to the chosen mode; the player's other target fields
// keep what they had.
void VideoPlayer::aim(platform::VideoPlayback& player) const {
    switch (RenderMode) {
    case Mode::CameraFarPlane:
    case Mode::CameraNearPlane:
        // The two camera modes differ only in the plane; camera and alpha are set alike. Alpha
        // defaults to 0, so level data has to raise it for a visible picture.
        player.renderMode = RenderMode == Mode::CameraFarPlane ? platform::VideoRenderMode::CameraFarPlane
                                                               : platform::VideoRenderMode::CameraNearPlane;
        player.targetCamera = TargetCamera;
        player.targetCameraAlpha = Alpha;
        return;
    case Mode::RenderTexture:
        player.renderMode = platform::VideoRenderMode::RenderTexture;
        player.targetTexture = TargetTexture;
        return;
    case Mode::MaterialOverride:
        break;
    }
    // Reached by MaterialOverride through the break, and also by a value outside the enum, because
    // the switch has no default.
    player.renderMode = platform::VideoRenderMode::MaterialOverride;
    player.targetMaterialRenderer = MainRenderer;
    player.targetMaterialProperty = kMaterialProperty;
}

void VideoPlayer::onCreate() {
    platform::VideoPlayback* player = MainVideoPlayer.get();
    if (player == nullptr) {
        return;
    }
    // Only reports: the setup below still runs, with an empty MainRenderer.
    if (lacksRenderer()) {
        platform::Log::write("VideoPlayer on '" + gameObject().name() + "': " + kLacksRenderer);
    }
    player->clip = PlayVideo;
    aim(*player);
    // The flag is stored on the player and also acted on at once, so the outcome here does not
    // depend on when the player reads it. Clip and target are set before play is called.
    player->playOnAwake = PlayOnAwake;
    if (PlayOnAwake) {
        player->play();
    } else {
        player->stop();
    }
}

void VideoPlayer::onTriggerEnter(const platform::Contact& other) {
    platform::VideoPlayback* player = MainVideoPlayer.get();
    if (runningLine(other) != nullptr && player != nullptr) {
        player->play();
    }
}

} // namespace Tessaro::inGame
