#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/Mixer.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/FieldCodec.h"
#include "platform/scene3d/Camera.h"
#include "platform/scene3d/MeshRenderer.h"
#include "platform/scene3d/Texture.h"
#include "platform/video/VideoClip.h"

namespace platform {

enum class VideoRenderMode { CameraFarPlane, CameraNearPlane, RenderTexture, MaterialOverride };

std::span<const EnumName<VideoRenderMode>> enumNames(VideoRenderMode);

class VideoDecoder;

// Plays a video clip into one place: a full-view plane behind or in front of everything
// `targetCamera` sees (at opacity `targetCameraAlpha`), `targetTexture`, or the texture
// property `targetMaterialProperty` of `targetMaterialRenderer`'s own material. The
// VideoSystem keeps time once a frame and has its decoder present each frame reached; the
// picture goes to outputTexture(), and the clip's sound (when the decoder gives one) plays
// through a streaming voice of the world's mixer, paused with the picture. Registered as "VideoPlayback" in scene files.
class VideoPlayback : public Component {
public:
    Asset<VideoClip> clip;
    VideoRenderMode renderMode = VideoRenderMode::RenderTexture;
    Ref<Camera> targetCamera;
    float targetCameraAlpha = 1.0f;
    Asset<Texture> targetTexture;
    Ref<MeshRenderer> targetMaterialRenderer;
    std::string targetMaterialProperty = "_MainTex";
    bool playOnAwake = true;  // plays each time the object becomes active, when it has a clip
    bool isLooping = false;

    // Starts, or resumes after pause(); logs and does nothing without a clip, and logs a
    // render mode that lacks its target (the clip still keeps time).
    void play();
    void pause();
    // Back to the start: the next play() begins at frame 0.
    void stop();

    bool isPlaying() const { return playing_; }
    // The frame shown last; -1 before the first.
    std::int64_t frame() const { return frame_; }
    double time() const { return time_; }
    // Where the picture goes for this render mode; null without a clip (or a render-texture
    // mode without its texture).
    std::shared_ptr<const Texture> outputTexture() const;

    // Advances by DT seconds and returns the frame to present, or -1 when none is new;
    // called by the VideoSystem.
    std::int64_t advance(double dt);
    // Hands the output texture to the target material (material override mode).
    void bindMaterialTarget();
    // Plays the sound DECODER gives for the output texture, held while the picture is;
    // called by the VideoSystem after each advance().
    void followSound(VideoDecoder& decoder);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(Describer<VideoPlayback>& d);

private:
    bool checkTarget() const;
    // Silences the sound and lets the decoder drop what it holds for this player.
    void release();
    void stopSound();
    void holdSound(bool playing);

    bool playing_ = false;
    double time_ = 0;
    std::int64_t frame_ = -1;
    mutable std::shared_ptr<const Texture> ownTexture_;
    mutable const VideoClip* ownTextureClip_ = nullptr;

    std::shared_ptr<AudioStream> sound_; // what voice_ plays
    VoiceId voice_;
    bool soundPlaying_ = false;
};

} // namespace platform
