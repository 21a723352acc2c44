#pragma once

#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SpectrumWindow.h"
#include "platform/core/Asset.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSystem;
template <class T>
class Describer;

// Plays a clip on its object. Level data sets "clip" (a path under assets/, e.g.
// "music/demo.ogg"), "volume", "loop" and "playOnAwake"; code plays, pauses, stops, reads
// and sets the position, and fires one-shots. The sound stops when the component is
// disabled or its object is destroyed; an object kept across a scene change plays on.
class AudioSource : public Component {
public:
    const Asset<AudioClip>& clip() const { return clip_; }
    // A new clip stops the source and puts its position back to 0.
    void setClip(Asset<AudioClip> clip);
    float volume() const { return volume_; }
    void setVolume(float volume);
    bool loop() const { return loop_; }
    void setLoop(bool loop);
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool play) { playOnAwake_ = play; }

    // Plays the clip from the current position (0 after stop() or a new clip; the start
    // again once it has played to its end). Does nothing while already playing or with no clip.
    void play();
    // Holds the position; play() or unPause() goes on from it.
    void pause();
    void unPause();
    // Silences the clip and its one-shots; the position goes back to 0.
    void stop();
    bool isPlaying();

    // The position being heard, in seconds; its length once the clip has played out.
    double time();
    // Moves the position (clamped to the clip), playing or not; it takes effect at the next
    // audio period, to the sample.
    void setTime(double seconds);
    // Where the position last set off from (play, unpause) or was set to, and the world's
    // time then: from there on the music's own time runs with the frame time.
    struct Cue {
        double seconds = 0;
        double worldTime = 0;
    };
    const Cue& cue() const { return cue_; }

    // Plays CLIP once at volume() * VOLUMESCALE beside the clip, without touching it.
    void PlayOneShot(const Asset<AudioClip>& clip, float volumeScale = 1.0f);

    // Magnitudes of BINS bins of this source's clip as it sounds now (zeros when not
    // playing); see AudioEngine::spectrum.
    std::vector<float> spectrumData(int bins, int channel, SpectrumWindow window);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(Describer<AudioSource>& d);

private:
    AudioSystem& system();
    // The system when it exists: silencing must not make one (the world may be shutting down).
    AudioSystem* existingSystem();
    VoiceStatus mainStatus();
    void setCue(std::int64_t frame);

    Asset<AudioClip> clip_;
    float volume_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;

    VoiceId voice_;
    std::int64_t startFrame_ = 0; // the position while there is no voice
    Cue cue_;
    std::vector<VoiceId> oneShots_;
};

} // namespace platform
