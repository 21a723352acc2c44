#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SpectrumAnalyzer.h"
#include "platform/audio/SpectrumWindow.h"

namespace platform {

// The mixer with its device and the spectrum analysis: what the audio system owns.
// Frame thread only (the device's own thread talks to the mixer alone).
class AudioEngine {
public:
    enum class Output {
        System,   // the sound card, else SDL's dummy driver
        Headless, // the null device, advanced by advance()
    };

    explicit AudioEngine(Output output);
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    Mixer& mixer() { return mixer_; }
    AudioDevice& device() { return *device_; }
    // Closes the device and opens the one OPEN makes on the mixer (a simulated card for tests
    // and benchmarks). Before anything plays: voices keep their frames, not their timing.
    AudioDevice& replaceDevice(const std::function<std::unique_ptr<AudioDevice>(Mixer&)>& open);
    std::int64_t nowNanos() const { return device_->nowNanos(); }

    // Frame time passed: a headless engine pulls exactly that much audio. Also frees voices
    // the callback is done with.
    void advance(double seconds);

    // Magnitudes of BINS bins (a power of two, 64 to 8192) of channel CHANNEL of the output
    // being heard now. Bad arguments give zeros and a log line.
    std::vector<float> spectrum(int channel, int bins, SpectrumWindow window);
    // The same for one voice's own output; zeros when it is not playing.
    std::vector<float> voiceSpectrum(VoiceId voice, int channel, int bins, SpectrumWindow window);

private:
    // Sizes samples_ for the request; false (and logged) when it cannot be served.
    bool prepareWindow(int channel, int bins);

    Mixer mixer_; // before device_: the device stops pulling before the mixer goes
    std::unique_ptr<AudioDevice> device_;
    SpectrumAnalyzer analyzer_;
    std::vector<float> samples_;
};

} // namespace platform
