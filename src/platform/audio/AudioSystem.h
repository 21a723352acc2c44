#pragma once

#include <vector>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/SpectrumWindow.h"
#include "platform/core/WorldSystem.h"

namespace platform {

class World;

// The World's audio: one mixer and device for the world's whole life, across scene changes
// (a source kept across a scene change plays on). Each frame, after routines, it advances the
// headless device by the frame time, so with the deterministic clock music positions are exact.
// Made by world.system<AudioSystem>() the first time a source plays.
class AudioSystem final : public WorldSystem {
public:
    explicit AudioSystem(World& world);

    // Which output worlds made from now on use. Headless unless the game's play mode asks for
    // the sound card, so tests, tools and headless runs never open a device.
    static void setOutput(AudioEngine::Output output);

    int order() const override { return 300; }
    void animate(double deltaSeconds) override;

    AudioEngine& engine() { return engine_; }
    // What is being heard, across every source (see AudioEngine::spectrum).
    std::vector<float> spectrum(int channel, int bins, SpectrumWindow window) {
        return engine_.spectrum(channel, bins, window);
    }

private:
    AudioEngine engine_;
};

} // namespace platform
