/*
 * Joins the mixer, the device that pulls from it and the spectrum analysis. In advance() the
 * device moves first and the mixer then collects voices. Both spectrum calls share samples_ as
 * scratch space: prepareWindow() sizes it, the mixer fills it and the analyzer reads it, so two
 * calls must not overlap.
 */
#include "platform/audio/AudioEngine.h"

#include <string>

#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/SystemAudioDevice.h"
#include "platform/core/Log.h"

namespace platform {

AudioEngine::AudioEngine(Output output)
    : device_(output == Output::System ? openSystemAudioDevice(mixer_) : std::make_unique<NullAudioDevice>(mixer_)) {}

AudioDevice& AudioEngine::replaceDevice(const std::function<std::unique_ptr<AudioDevice>(Mixer&)>& open) {
    device_.reset(); // a device pulling on its own thread stops before the next one starts
    device_ = open(mixer_);
    return *device_;
}

void AudioEngine::advance(double seconds) {
    device_->advance(seconds);
    mixer_.collect();
}

bool AudioEngine::prepareWindow(int channel, int bins) {
    samples_.clear();
    if (channel != 0 && channel != 1) {
        Log::write("audio: spectrum of channel " + std::to_string(channel) + " asked for; there are channels 0 and 1");
        return false;
    }
    // The window holds two samples per bin, so 64 bins take 128. A bad bin count leaves the buffer
    // empty, which turns the result false without a log line here.
    if (SpectrumAnalyzer::validBins(bins)) {
        samples_.resize(static_cast<std::size_t>(bins) * 2);
    }
    return !samples_.empty();
}

std::vector<float> AudioEngine::spectrum(int channel, int bins, SpectrumWindow window) {
    // When the window is refused the mixer is not asked, but the analyzer still runs on the empty
    // buffer, so the result comes from one place.
    if (prepareWindow(channel, bins)) {
        mixer_.heardOutput(channel, nowNanos(), samples_);
    }
    return analyzer_.analyze(samples_, bins, window); // all zeros, and logged, for bad bins
}

std::vector<float> AudioEngine::voiceSpectrum(VoiceId voice, int channel, int bins, SpectrumWindow window) {
    if (prepareWindow(channel, bins)) {
        mixer_.voiceOutput(voice, channel, nowNanos(), samples_);
    }
    return analyzer_.analyze(samples_, bins, window);
}

} // namespace platform
